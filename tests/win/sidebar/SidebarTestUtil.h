#pragma once
// The system's reg.exe as a second reader and writer of the registry, for the
// sidebar's Windows tests.
#include <windows.h>

#include <string>
#include <vector>

namespace sidebartest {

struct RegOutput {
    DWORD exitCode = 0;
    std::vector<std::string> lines;  // without empty lines and carriage returns
};

// Runs "reg.exe <args>" with its output in a file, and returns that output.
RegOutput RunReg(const std::string& args);

}  // namespace sidebartest
