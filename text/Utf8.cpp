/*
 * Reads and writes UTF-8. The readers here all rest on Sequence, which judges one sequence and
 * reports its length, so they agree on what is well formed and differ only in their answer to a
 * length of 0: NextCodePoint substitutes and moves on, the whole-text checks return false.
 */
#include "text/Utf8.h"

namespace {

// The length of the well-formed sequence at `i` and its code point in `cp`;
// 0 when the byte there starts none. The one reading of UTF-8 both the
// lenient and the strict reader share; with `surrogates` a surrogate code
// (three bytes) counts as a sequence too.
std::size_t Sequence(std::string_view s, std::size_t i, char32_t& cp, bool surrogates = false) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t more = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above only values past U+10FFFF,
    // so none of them is a lead byte.
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07, min = 0x10000;
    else return 0;
    // Written as a subtraction so that it cannot overflow; it relies on i being inside s.
    if (s.size() - i <= more) return 0;
    for (std::size_t k = 1; k <= more; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms: E0 80 80 decodes to 0, below the 0x800
    // that three bytes must reach.
    if (cp < min || cp > 0x10FFFF || (!surrogates && cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return more + 1;
}

}  // namespace

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    char32_t cp = 0;
    const std::size_t n = Sequence(s, i, cp);
    if (n == 0) {
        // Moving one byte only lets a good character right after a broken lead byte still be read.
        ++i;
        return kReplacementCharacter;
    }
    i += n;
    return cp;
}

bool IsValidUtf8(std::string_view bytes) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Sequence(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool CodePointsOfUtf8KeepingSurrogates(std::string_view bytes, std::u32string& out) {
    out.clear();
    // Each code point takes at least one byte, so the byte count is enough room.
    out.reserve(bytes.size());
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Sequence(bytes, i, cp, true);
        if (n == 0) return false;
        out.push_back(cp);
        i += n;
    }
    return true;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t maxBytes) {
    std::size_t end = 0;
    while (end < s.size()) {
        std::size_t next = end;
        NextCodePoint(s, next);
        // With "é" (two bytes) after "a" and maxBytes 2, next becomes 3 and the prefix stays "a".
        if (next > maxBytes) break;
        end = next;
    }
    return s.substr(0, end);
}

// Does not check c: a surrogate is written as three bytes, and the caller must keep c within
// U+10FFFF. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
