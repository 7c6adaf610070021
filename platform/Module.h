#pragma once
// The running module: its file name and its string resources.
#include <windows.h>

#include <string>

namespace platform {

// Full file name of the running program (any length).
std::string ModuleFileName(HMODULE module = nullptr);

// String resource `id` of `module` (nullptr: the program); "" when missing.
std::string LoadResString(unsigned id, HMODULE module = nullptr);

}  // namespace platform
