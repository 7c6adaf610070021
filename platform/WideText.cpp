/*
 * Converts text between 8-bit and wide characters. Widen and Narrow let the system convert by code
 * page, while the UTF-8 pair goes through code points so that lone surrogates survive.
 */
#include "platform/WideText.h"

#include <climits>
#include <cstdint>

#include "text/Utf16.h"
#include "text/Utf8.h"

namespace platform {

namespace {

// The system calls take an int length; longer text is cut at INT_MAX.
int ClampedSize(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

std::wstring Widen(std::string_view text, UINT codePage) {
    if (text.empty()) return {};
    const int size = ClampedSize(text.size());
    // With no output buffer the call only returns the length needed; the second call fills a
    // string of that size.
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, w.data(), n);
    return w;
}

std::string Narrow(std::wstring_view text, UINT codePage) {
    if (text.empty()) return {};
    const int size = ClampedSize(text.size());
    const int n = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring Utf8ToWide(std::string_view text) {
    std::u32string codes;
    if (CodePointsOfUtf8KeepingSurrogates(text, codes)) return WideOfCodePoints(codes);
    return Widen(text, CP_ACP);
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    const auto unit = [text](size_t k) { return static_cast<uint16_t>(text[k]); };
    // NextUtf16CodePoint advances i itself, by two units for a surrogate pair.
    for (size_t i = 0; i < text.size();) AppendUtf8(out, NextUtf16CodePoint(unit, text.size(), i));
    return out;
}

}  // namespace platform
