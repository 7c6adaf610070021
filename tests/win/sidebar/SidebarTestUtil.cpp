/*
 * Runs reg.exe as a child process with its output and errors sent to a temporary file, then
 * returns the exit code and the cleaned lines. The file is written first and read only after the
 * child has ended and the handle is closed.
 */
#include "SidebarTestUtil.h"

#include <sstream>

#include "WinTestUtil.h"
#include "platform/Handles.h"

namespace sidebartest {

RegOutput RunReg(const std::string& args) {
    RegOutput out;
    char tmpDir[MAX_PATH], tmpFile[MAX_PATH];
    GetTempPathA(MAX_PATH, tmpDir);
    GetTempFileNameA(tmpDir, "reg", 0, tmpFile);
    {
        // The TRUE makes the file handle inheritable; the child can write to it only because
        // CreateProcessA below also asks for inheritance.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        const HANDLE opened = CreateFileA(tmpFile, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE) {
            // Marks that reg.exe never ran, here and when the process cannot be created.
            out.exitCode = 0xFFFF;
            return out;
        }
        const platform::TKernelHandle file(opened);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = file.Get();
        si.hStdError = file.Get();
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION pi{};
        std::string cmd = "reg.exe " + args;
        if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
            const platform::TKernelHandle process(pi.hProcess), thread(pi.hThread);
            WaitForSingleObject(process.Get(), 30000);
            // If the wait timed out, this gives STILL_ACTIVE (259), which is not zero either.
            GetExitCodeProcess(process.Get(), &out.exitCode);
        } else {
            out.exitCode = 0xFFFF;
        }
    }  // the file is closed before it is read
    std::istringstream text(testutil::ReadFileText(tmpFile));
    DeleteFileA(tmpFile);
    for (std::string line; std::getline(text, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) out.lines.push_back(line);
    }
    return out;
}

}  // namespace sidebartest
