#pragma once
// Small helpers of the sidebar's Windows tests: the system's reg.exe as a
// second reader of the registry, programs left running, message pumping.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace sidebartest {

struct RegOutput {
    DWORD exitCode = 0;
    std::vector<std::string> lines;  // without empty lines and carriage returns
};

// Runs "reg.exe <args>" with its output in a file, and returns that output.
RegOutput RunReg(const std::string& args);

// A program started and left running; ended (if still running) on scope exit.
class RunningProcess {
public:
    explicit RunningProcess(const std::string& commandLine);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    bool Started() const { return process_ != nullptr; }
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    // Waits for the end, handling this thread's messages meanwhile; false on time-out.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode);

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Handles this thread's messages until done() is true; false on time-out.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

std::string ReadFileText(const std::string& path);

}  // namespace sidebartest
