/*
 * Turns UTF-16 into UTF-8 or code points, and code points back into wide strings, keeping no state
 * between calls. Both readers hand NextUtf16CodePoint a small accessor for their units and let it
 * join pairs and advance the index. They differ on bad input: Utf16ToUtf8 substitutes and goes on,
 * CodePointsOfWide stops.
 */
#include "text/Utf16.h"

#include "text/Utf8.h"

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.substr(0, 2) == (bigEndian ? "\xFE\xFF" : "\xFF\xFE")) bytes.remove_prefix(2);
    std::string out;
    // Two input bytes give at most three of UTF-8, and a pair's four give four, so this holds all
    // whole units.
    out.reserve(bytes.size() + bytes.size() / 2);
    const auto unit = [&](std::size_t k) -> char32_t {
        const auto lo = static_cast<unsigned char>(bytes[2 * k + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(bytes[2 * k + (bigEndian ? 0 : 1)]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units;) {
        const char32_t c = NextUtf16CodePoint(unit, units, i);
        AppendUtf8(out, IsSurrogate(c) ? kReplacementCharacter : c);
    }
    if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacementCharacter);
    return out;
}

bool CodePointsOfWide(std::wstring_view text, std::u32string& out) {
    // Appends to out without clearing it; after false, out keeps the code points read before the
    // bad one.
    out.reserve(out.size() + text.size());
    const auto unit = [&](std::size_t k) { return text[k]; };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextUtf16CodePoint(unit, text.size(), i);
        if (IsSurrogate(c) || c > 0x10FFFF) return false;
        out.push_back(c);
    }
    return true;
}

std::wstring WideOfCodePoints(std::u32string_view cps) {
    std::wstring out;
    out.reserve(cps.size());
    for (const char32_t c : cps) {
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: the top bits 0x3D give 0xD83D, the low
            // ten 0x200 give 0xDE00.
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}
