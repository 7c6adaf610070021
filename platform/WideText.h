#pragma once
// Text between the 8-bit code pages the program's data is held in and the
// system's wide characters, which the W functions and controls take.
#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// `text` in `codePage`, as wide characters; "" when it is empty or the
// system lacks the code page.
std::wstring Widen(std::string_view text, UINT codePage = CP_ACP);
// `text` in `codePage`; characters it lacks become the code page's default.
std::string Narrow(std::wstring_view text, UINT codePage = CP_ACP);

}  // namespace platform
