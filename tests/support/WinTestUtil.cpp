/*
 * Launches programs for tests, follows their windows and exit codes, and supplies scratch
 * directories, file helpers and access to the stored sidebar tabs. RunProcess and ChildProcess
 * both launch through Start, which returns just the process handle. RunProcess then blocks without
 * handling messages, whereas ChildProcess waits through PumpUntil, so a child that sends to a
 * window of this thread gets its answer. Directory paths here end in a backslash, because names
 * are appended to them directly.
 */
#include "WinTestUtil.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "WindowDriver.h"
#include "platform/FilePath.h"
#include "platform/Module.h"
#include "platform/Registry.h"

namespace testutil {

std::string BinDir() { return platform::ExtractFilePath(platform::ModuleFileName()); }

std::string ProgramCommand(const std::string& program, const std::string& arguments) {
    return "\"" + BinDir() + program + "\"" + (arguments.empty() ? "" : " " + arguments);
}

namespace {

// Starts `commandLine`; an empty owner when it cannot be started.
platform::TKernelHandle Start(const std::string& commandLine, const std::string& workDir, DWORD* id) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = commandLine;  // CreateProcessA may write into it
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &si, &pi))
        return {};
    // Owned only so that the thread handle is closed on return; closing it does not end the
    // thread.
    const platform::TKernelHandle thread(pi.hThread);
    if (id) *id = pi.dwProcessId;
    return platform::TKernelHandle(pi.hProcess);
}

}  // namespace

ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs, const std::string& workDir) {
    ProcessResult r;
    const platform::TKernelHandle process = Start(commandLine, workDir, nullptr);
    if (!process) return r;
    r.started = true;
    if (WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0) {
        r.finished = true;
        GetExitCodeProcess(process.Get(), &r.exitCode);
    } else {
        // Termination is asynchronous, so the wait gives the process up to 5 seconds to be really
        // gone. The result keeps finished false and exitCode 0.
        TerminateProcess(process.Get(), 255);
        WaitForSingleObject(process.Get(), 5000);
    }
    return r;
}

namespace {
struct EnumState {
    DWORD pid;
    std::vector<HWND>* out;
};
// EnumWindows hands over just one LPARAM, hence the struct with both the process id and the
// output. Returning TRUE keeps the enumeration going after a match.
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

ChildProcess::ChildProcess(const std::string& commandLine) { process_ = Start(commandLine, {}, &id_); }

ChildProcess::~ChildProcess() {
    // A wait of zero only polls: WAIT_TIMEOUT means that the process still runs. One that has
    // ended is left alone and keeps its own exit code.
    if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.Get(), 255);
        WaitForSingleObject(process_.Get(), 5000);
    }
}

HWND ChildProcess::WaitForWindow(const std::string& caption, DWORD timeoutMs, const char* className) {
    if (!process_) return nullptr;
    HWND h = nullptr;
    PumpUntil(
        [&] {
            // The window is looked for before the process is checked, and the process's end also
            // stops the wait, so a program that dies early does not cost the whole time-out.
            h = FindVisibleWindow(id_, caption, className);
            return h || WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
        },
        timeoutMs);
    return h;
}

bool ChildProcess::WaitForExit(DWORD timeoutMs) {
    if (!process_) return false;
    return PumpUntil(
        [this] {
            // Captions are sampled once per round of PumpUntil, so a window that comes and goes
            // between two rounds is not noted. The set is not cleared between calls.
            for (HWND h : TopLevelWindowsOf(id_))
                if (IsWindowVisible(h)) seen_.insert(TextOf(h));
            return WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
        },
        timeoutMs);
}

DWORD ChildProcess::ExitCode() const {
    // Stays as the result when the exit code cannot be read. A process still running reports
    // STILL_ACTIVE (259) instead.
    DWORD code = 1234;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
}

namespace {
void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    {
        // The inner block closes the search handle before RemoveDirectoryA below, since an open
        // search can keep the directory from being removed.
        const platform::TFindHandle find(FindFirstFileA((dir + "*").c_str(), &fd));
        if (find) {
            do {
                const std::string name = fd.cFileName;
                // Following ".." would climb into the parent and delete there. In a do-while,
                // continue still evaluates the condition, so the search moves on.
                if (name == "." || name == "..") continue;
                const std::string full = dir + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(full + "\\");
                else
                    DeleteFileA(full.c_str());
            } while (FindNextFileA(find.Get(), &fd));
        }
    }
    RemoveDirectoryA(dir.c_str());
}
}  // namespace

TempDir::TempDir(const std::string& nameHint) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // Counts up from the process id until a name is free: hint "a b" in process 4120 tries "a b
    // 4120", then "a b 4121". An existing directory is never adopted, which matters because the
    // destructor deletes the content.
    for (unsigned i = GetCurrentProcessId();; ++i) {
        path_ = std::string(tmp) + nameHint + " " + std::to_string(i) + "\\";
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        // Any other error would come back for each number and the loop would not end.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create " + path_);
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

void CopyFileOrThrow(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        throw std::runtime_error("cannot copy " + from + " to " + to);
}

std::string ReadFileText(const std::string& path) {
    // Binary mode keeps CR LF pairs as they are in the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void PutSidebarTab(const std::string& key, const std::string& title, const std::string& url,
                   const std::string& customizeUrl, bool xml) {
    platform::TRegKey t =
        platform::TRegKey::Open(HKEY_CURRENT_USER, std::string(kSidebarTabsKey) + "\\" + key, true);
    t.WriteString("", title);
    t.WriteString("URL", url);
    t.WriteString("CustomizeURL", customizeUrl);
    t.WriteInteger("XML", xml ? 1 : 0);
}

std::vector<std::string> StoredSidebarTabs() {
    using platform::TRegKey;
    std::vector<std::string> out;
    TRegKey tabs = TRegKey::OpenRead(HKEY_CURRENT_USER, kSidebarTabsKey);
    if (!tabs) return out;
    for (const std::string& name : tabs.SubkeyNames()) {
        TRegKey t = TRegKey::OpenRead(HKEY_CURRENT_USER, std::string(kSidebarTabsKey) + "\\" + name);
        // For example, key Tab0 with title T, URL U, no customisation page and the flag set gives
        // "Tab0:T|U||1".
        out.push_back(name + ":" + t.ReadString("") + "|" + t.ReadString("URL") + "|" +
                      t.ReadString("CustomizeURL") + "|" + std::to_string(t.ReadInteger("XML")));
    }
    return out;
}

std::string WaitForListenerReading(const std::string& file, int notices, DWORD timeoutMs) {
    // The line end belongs to the match: without it, waiting for notice 1 would also accept
    // "notice 12".
    const std::string head = "notice " + std::to_string(notices) + "\n";
    std::string text;
    const bool read = PumpUntil(
        [&] {
            text = ReadFileText(file);
            // The first test accepts the heading only at the start of the file; the second rejects
            // a file caught half written.
            return text.rfind(head, 0) == 0 && text.find("end\n") != std::string::npos;
        },
        timeoutMs);
    return read ? text : "timed out; last: " + text;
}

}  // namespace testutil
