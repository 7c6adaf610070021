#pragma once
// The running module: its file name and its string resources.
#include <windows.h>

#include <string>

namespace platform {

// Full file name of the running program (any length).
std::string ModuleFileName(HMODULE module = nullptr);

// Directory of a file name, with its trailing separator kept ("C:\A\x.exe" -> "C:\A\").
std::string ExtractFilePath(const std::string& fileName);

// String resource `id` of `module` (nullptr: the program); "" when missing.
std::string LoadResString(unsigned id, HMODULE module = nullptr);

}  // namespace platform
