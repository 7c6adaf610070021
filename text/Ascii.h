#pragma once
// ASCII tests and case folding, for every character type the text rules,
// the links and the parsers read: feeds and directories write their tags,
// entity names, month and zone names and schemes in any letter case, and
// only A-Z are ever folded.
#include <cstddef>
#include <string_view>

template <class C>
constexpr bool IsAsciiLetter(C c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
template <class C>
constexpr bool IsDigit(C c) {
    return c >= '0' && c <= '9';
}
template <class C>
constexpr bool IsHexDigit(C c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
template <class C>
constexpr C AsciiLower(C c) {
    return c >= 'A' && c <= 'Z' ? static_cast<C>(c - 'A' + 'a') : c;
}
template <class C>
constexpr C AsciiUpper(C c) {
    return c >= 'a' && c <= 'z' ? static_cast<C>(c - 'a' + 'A') : c;
}

// Equal when A-Z are taken as a-z; no other byte is folded.
constexpr bool SameAsciiNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The blanks of HTML and of web addresses: space, tab, line feed, form feed
// and carriage return.
template <class C>
constexpr bool IsAsciiWhitespace(C c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The text without those blanks at either end.
constexpr std::string_view TrimAsciiWhitespace(std::string_view s) noexcept {
    while (!s.empty() && IsAsciiWhitespace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsAsciiWhitespace(s.back())) s.remove_suffix(1);
    return s;
}
