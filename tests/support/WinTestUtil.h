#pragma once
// Helpers for Windows tests under Wine: running the real programs as processes,
// locating them, scratch directories and files, the sidebar's stored tabs.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace testutil {

// Directory of the running test program, with trailing backslash. The
// programs under test are built into the same bin directory.
std::string BinDir();

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false: timed out (the process was killed)
    DWORD exitCode = 0;
};

// The command line that runs `program` (a file in BinDir()) with `arguments`.
std::string ProgramCommand(const std::string& program, const std::string& arguments = {});

// Starts `commandLine` (application resolved by CreateProcess) in `workDir`
// (empty: inherit) and waits up to timeoutMs.
ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 30000,
                         const std::string& workDir = {});

// Top-level windows that belong to process `pid`.
std::vector<HWND> TopLevelWindowsOf(DWORD pid);

// A program started and left running while the test talks to it; ended (if
// it still runs) when the object goes, so a failing test leaves nothing
// behind.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& commandLine);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const noexcept { return static_cast<bool>(process_); }
    DWORD Id() const noexcept { return id_; }
    HANDLE Handle() const noexcept { return process_.Get(); }

    // A visible top-level window of the process with this caption (and this
    // class, when given), or null after the time-out or when the process
    // ended first. This thread's messages are handled meanwhile (the child
    // may be sending to a window of ours).
    HWND WaitForWindow(const std::string& caption, DWORD timeoutMs = 20000,
                       const char* className = nullptr);
    // The same for a dialog-class window (forms and message boxes).
    HWND WaitForDialog(const std::string& caption, DWORD timeoutMs = 20000) {
        return WaitForWindow(caption, timeoutMs, "#32770");
    }
    // Waits for the end, handling this thread's messages meanwhile (the child
    // may be sending to a window of ours); false on time-out. The captions
    // of the visible windows the process shows meanwhile are noted.
    bool WaitForExit(DWORD timeoutMs = 20000);
    DWORD ExitCode() const;
    // Captions of the visible top-level windows seen while WaitForExit waited.
    const std::set<std::string>& SeenWhileExiting() const noexcept { return seen_; }

private:
    platform::TKernelHandle process_;
    DWORD id_ = 0;
    std::set<std::string> seen_;
};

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

// The whole content of a file; "" when it cannot be read.
std::string ReadFileText(const std::string& path);

// The sidebar's keys under HKEY_CURRENT_USER.
inline constexpr char kTallyrailKey[] = "Software\\Vellomark\\Tallyrail";
inline constexpr char kSidebarTabsKey[] = "Software\\Vellomark\\Tallyrail\\Tabs";

// Writes one stored tab the way the sidebar keeps it: key `key` under the
// Tabs key with its title, URL, customisation page and XML flag.
void PutSidebarTab(const std::string& key, const std::string& title, const std::string& url,
                   const std::string& customizeUrl, bool xml);

// Every stored tab as "key:title|URL|CustomizeURL|XML", in the registry's
// enumeration order; empty when there is no Tabs key.
std::vector<std::string> StoredSidebarTabs();

// The stand-in sidebar's listener rewrites its file whole after every
// reading; waits (handling this thread's messages, which the listener's
// broadcast may need) until the file reports `notices` notices, and returns
// that reading, or a text that starts "timed out" after the time-out.
std::string WaitForListenerReading(const std::string& file, int notices, DWORD timeoutMs = 30000);

}  // namespace testutil
