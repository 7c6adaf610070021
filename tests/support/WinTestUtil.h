#pragma once
// Helpers for Windows tests under Wine: running the real programs as processes,
// locating them, scratch directories.
#include <windows.h>

#include <string>
#include <vector>

namespace testutil {

// Directory of the running test program, with trailing backslash. The
// programs under test are built into the same bin directory.
std::string BinDir();

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false: timed out (the process was killed)
    DWORD exitCode = 0;
};

// Starts `commandLine` (application resolved by CreateProcess) in `workDir`
// (empty: inherit) and waits up to timeoutMs.
ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 30000,
                         const std::string& workDir = {});

// Top-level windows that belong to process `pid`.
std::vector<HWND> TopLevelWindowsOf(DWORD pid);

// A fresh scratch directory under %TEMP% (its name may contain spaces);
// removed with its content when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& nameHint);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }  // trailing backslash

private:
    std::string path_;
};

void CopyFileOrThrow(const std::string& from, const std::string& to);

// The sidebar's tab list key under HKEY_CURRENT_USER.
inline constexpr char kSidebarTabsKey[] = "Software\\Vellomark\\Tallyrail\\Tabs";

// Every stored tab as "key:title|URL|CustomizeURL|XML", in the registry's
// enumeration order; empty when there is no Tabs key.
std::vector<std::string> StoredSidebarTabs();

}  // namespace testutil
