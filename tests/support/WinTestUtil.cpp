#include "WinTestUtil.h"

#include <stdexcept>

#include "platform/Registry.h"

namespace testutil {

std::string BinDir() {
    char buf[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    std::string s(buf, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs,
                         const std::string& workDir) {
    ProcessResult r;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = commandLine;  // CreateProcessA may write into it
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &si, &pi))
        return r;
    r.started = true;
    CloseHandle(pi.hThread);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        r.finished = true;
        GetExitCodeProcess(pi.hProcess, &r.exitCode);
    } else {
        TerminateProcess(pi.hProcess, 255);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    return r;
}

namespace {
struct EnumState {
    DWORD pid;
    std::vector<HWND>* out;
};
BOOL CALLBACK CollectWindow(HWND h, LPARAM lp) {
    auto* st = reinterpret_cast<EnumState*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == st->pid) st->out->push_back(h);
    return TRUE;
}
}  // namespace

std::vector<HWND> TopLevelWindowsOf(DWORD pid) {
    std::vector<HWND> out;
    EnumState st{pid, &out};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&st));
    return out;
}

namespace {
void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = dir + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full + "\\");
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}
}  // namespace

TempDir::TempDir(const std::string& nameHint) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    for (unsigned i = GetCurrentProcessId();; ++i) {
        path_ = std::string(tmp) + nameHint + " " + std::to_string(i) + "\\";
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create " + path_);
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

void CopyFileOrThrow(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        throw std::runtime_error("cannot copy " + from + " to " + to);
}

std::vector<std::string> StoredSidebarTabs() {
    using platform::TRegKey;
    std::vector<std::string> out;
    TRegKey tabs = TRegKey::OpenRead(HKEY_CURRENT_USER, kSidebarTabsKey);
    if (!tabs) return out;
    for (const std::string& name : tabs.SubkeyNames()) {
        TRegKey t = TRegKey::OpenRead(HKEY_CURRENT_USER, std::string(kSidebarTabsKey) + "\\" + name);
        out.push_back(name + ":" + t.ReadString("") + "|" + t.ReadString("URL") + "|" +
                      t.ReadString("CustomizeURL") + "|" + std::to_string(t.ReadInteger("XML")));
    }
    return out;
}

}  // namespace testutil
