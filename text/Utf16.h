#pragma once
// UTF-16: its surrogate pairs read and written in one place, for documents
// sent in UTF-16 and for the wide strings of Windows (wchar_t is UTF-32 on
// the native build, where a pair never occurs).
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code point of the units from `i` (`unit(k)` gives unit k of `count`),
// and `i` past it: a high surrogate followed by a low one is one code point;
// a surrogate without its partner comes back as itself (IsSurrogate tells).
template <class Unit>
char32_t NextUtf16CodePoint(const Unit& unit, std::size_t count, std::size_t& i) {
    const auto c = static_cast<char32_t>(unit(i++));
    if (c >= 0xD800 && c <= 0xDBFF && i < count) {
        const auto low = static_cast<char32_t>(unit(i));
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

// UTF-16 bytes (after a byte order mark, if any) as UTF-8; a unit that is
// cut short or a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Code points from a wide string (UTF-16 on Windows, UTF-32 elsewhere);
// false on a lone surrogate or a value beyond Unicode.
bool CodePointsOfWide(std::wstring_view text, std::u32string& out);

// Code points as a wide string: pairs where wchar_t holds UTF-16.
std::wstring WideOfCodePoints(std::u32string_view cps);
