#pragma once
// UTF-8, read and written one code point at a time: the text rules, the
// decoding of UTF-16 and the links' percent-encoding all use these.
#include <cstddef>
#include <string>
#include <string_view>

// U+FFFD, what a byte that starts no well-formed sequence stands for.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point at `i`, and `i` past it. A byte that starts no well-formed
// sequence (overlong, a surrogate, beyond U+10FFFF, cut short) is one
// U+FFFD, and `i` moves one byte on. `i` must be inside `s`.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// The code points of `bytes` where they are UTF-8 in which a surrogate code
// may also stand alone, as AppendUtf8 writes one that UTF-16 left unpaired;
// false on anything else that is not UTF-8.
bool CodePointsOfUtf8KeepingSurrogates(std::string_view bytes, std::u32string& out);

// The longest start of `s` of at most `maxBytes` bytes that cuts no UTF-8
// sequence in two (a byte that starts none counts as one character).
std::string_view Utf8Prefix(std::string_view s, std::size_t maxBytes);

// `c` written as UTF-8 at the end of `out`.
void AppendUtf8(std::string& out, char32_t c);
