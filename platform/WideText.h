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

// The program's text (UTF-8) as wide characters. Text that is not UTF-8 was
// never decoded and is read in the ANSI code page, as the 8-bit functions
// read it. A UTF-16 surrogate that WideToUtf8 wrote alone comes back alone.
std::wstring Utf8ToWide(std::string_view text);
// Wide text as UTF-8, with nothing lost: a surrogate without its partner
// (which a wide-character program may leave in a value or a control) is
// written as the three bytes its code would have, so Utf8ToWide gives back
// exactly `text`.
std::string WideToUtf8(std::wstring_view text);

}  // namespace platform
