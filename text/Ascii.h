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
