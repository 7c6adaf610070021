#include "text/SafeWebLink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/Ascii.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

namespace {

// Characters that are invisible, join or reorder what is around them, or
// fill space without showing: a link holding one may read otherwise than it
// goes (U+202E turns "gnp.exe" into "exe.png"). The default-ignorable code
// points, which include the bidirectional controls, by range.
constexpr char32_t kHidden[][2] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};
// The blank, the Unicode space separators, and the line and paragraph
// separators.
constexpr char32_t kBlanks[][2] = {
    {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

template <size_t N>
bool InRanges(char32_t c, const char32_t (&ranges)[N][2]) {
    for (const auto& r : ranges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

bool IsNonCharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }


const char* const kNotWeb = "the link is not an http or https address";
const char* const kBroken = "the link holds a broken or unassigned character";
const char* const kControl = "the link holds a control character";
const char* const kBlank = "the link holds a blank";
const char* const kInvisible = "the link holds an invisible or direction-changing character";
const char* const kQuote = "the link holds a quotation mark, which the system would drop";
const char* const kBackslash = "the link holds a backslash, which programs read differently";
const char* const kNoHost = "the link has no host name";
const char* const kUser = "the link has a user name before its host, where it can pass for the host";
const char* const kBadHost = "the link's host name is not valid";
const char* const kNoAsciiHost = "the link's host name cannot be written in ASCII";
const char* const kBadPort = "the link's port is not valid";
const char* const kBadEscape = "the link holds a % that starts no escape";

TWebLink Refused(std::string why) {
    TWebLink l;
    l.Refusal = std::move(why);
    return l;
}

void AppendEscaped(std::wstring& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back(L'%');
    out.push_back(static_cast<wchar_t>(kHex[byte >> 4]));
    out.push_back(static_cast<wchar_t>(kHex[byte & 15]));
}

void AppendEscapedUtf8(std::wstring& out, char32_t c) {
    std::string bytes;
    AppendUtf8(bytes, c);
    for (const char b : bytes) AppendEscaped(out, static_cast<unsigned char>(b));
}

// A decimal IPv4 part: 0 to 255, no leading zero.
bool IsIpv4Part(std::u32string_view part) {
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    unsigned v = 0;
    for (const char32_t c : part) {
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    return v <= 255;
}

// Whether a host label reads as a number to a browser (digits, or 0x and
// hex digits): a host ending in one is taken for an IPv4 address.
bool IsNumberLabel(std::u32string_view label) {
    bool hex = false;
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
        label.remove_prefix(2);
        hex = true;
    } else if (label.empty()) {
        return false;
    }
    return std::all_of(label.begin(), label.end(), hex ? IsHexDigit<char32_t> : IsDigit<char32_t>);
}

// An ASCII host name, lower-cased in place: letters, digits, "-", "_" and
// dots between labels of 1 to 63 characters, one final dot allowed; a host
// that ends in a number must be a dotted-decimal IPv4 address, which is how
// every program reads it (0x7f.1 and 2130706433 would be 127.0.0.1 too).
bool IsAsciiHost(std::u32string& host) {
    if (host.empty() || host.size() > 254) return false;
    for (char32_t& c : host) {
        c = AsciiLower(c);
        if (!((c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '_' || c == '.')) return false;
    }
    std::u32string_view name(host);
    if (name.back() == '.') name.remove_suffix(1);
    std::vector<std::u32string_view> labels;
    for (size_t start = 0;;) {
        const size_t dot = name.find(U'.', start);
        const std::u32string_view label = name.substr(start, dot == std::u32string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63) return false;
        labels.push_back(label);
        if (dot == std::u32string_view::npos) break;
        start = dot + 1;
    }
    if (!IsNumberLabel(labels.back())) return true;
    return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), IsIpv4Part);
}

// An IPv6 literal with its brackets, lower-cased in place: hex digits,
// colons and the dots of an embedded IPv4 address (no zone).
bool IsIpv6Literal(std::u32string& host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    bool colon = false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
        char32_t& c = host[i];
        c = AsciiLower(c);
        if (c == ':') colon = true;
        else if (!IsHexDigit(c) && c != '.') return false;
    }
    return colon;
}

}  // namespace

TWebLink SafeWebLink(std::wstring_view link, const THostToAscii& hostToAscii) {
    std::u32string cps;
    if (!CodePointsOfWide(link, cps)) return Refused(kBroken);
    // Screened first and everywhere: a blank in front must not hide another
    // scheme, and nothing invisible may change how the rest reads.
    for (const char32_t c : cps) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return Refused(kControl);
        if (InRanges(c, kBlanks)) return Refused(kBlank);
        if (InRanges(c, kHidden)) return Refused(kInvisible);
        if (IsNonCharacter(c)) return Refused(kBroken);
        if (c == '"') return Refused(kQuote);
        if (c == '\\') return Refused(kBackslash);
    }

    TWebLink l;
    std::u32string_view rest(cps);
    auto startsWith = [&](std::u32string_view prefix) {
        if (rest.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (AsciiLower(rest[i]) != prefix[i]) return false;
        return true;
    };
    if (startsWith(U"https://")) l.Https = true;
    else if (!startsWith(U"http://")) return Refused(kNotWeb);
    rest.remove_prefix(l.Https ? 8 : 7);

    // The authority runs to the path, the query or the fragment.
    const size_t authorityEnd = rest.find_first_of(U"/?#");
    std::u32string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authority.size());
    const size_t at = authority.rfind(U'@');
    const bool user = at != std::u32string_view::npos;
    if (user) authority.remove_prefix(at + 1);

    std::u32string host;
    std::u32string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(U']');
        if (close == std::u32string_view::npos) return Refused(kBadHost);
        host = authority.substr(0, close + 1);
        const std::u32string_view after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':') return Refused(kBadHost);
        hasPort = !after.empty();
        if (hasPort) port = after.substr(1);
    } else {
        const size_t colon = authority.find(U':');
        host = authority.substr(0, colon);
        hasPort = colon != std::u32string_view::npos;
        if (hasPort) port = authority.substr(colon + 1);
    }
    if (host.empty()) return Refused(kNoHost);
    if (user) return Refused(kUser);

    if (host[0] == '[') {
        if (!IsIpv6Literal(host)) return Refused(kBadHost);
    } else {
        if (std::any_of(host.begin(), host.end(), [](char32_t c) { return c >= 0x80; })) {
            if (!hostToAscii) return Refused(kNoAsciiHost);
            const std::wstring converted = hostToAscii(WideOfCodePoints(host));
            if (converted.empty()) return Refused(kNoAsciiHost);
            host.clear();
            if (!CodePointsOfWide(converted, host)) return Refused(kNoAsciiHost);
        }
        if (!IsAsciiHost(host)) return Refused(kBadHost);
    }

    if (hasPort) {
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit<char32_t>))
            return Refused(kBadPort);
        unsigned value = 0;
        for (const char32_t c : port) value = value * 10 + (c - '0');
        if (value == 0 || value > 65535) return Refused(kBadPort);
        l.Port = value;
    }

    l.Host = WideOfCodePoints(host);
    l.Url = l.Https ? L"https://" : L"http://";
    l.Url += l.Host;
    if (l.Port) l.Url += L":" + std::to_wstring(l.Port);
    for (size_t i = 0; i < rest.size(); ++i) {
        const char32_t c = rest[i];
        if (c == '%') {
            if (i + 2 >= rest.size() || !IsHexDigit(rest[i + 1]) || !IsHexDigit(rest[i + 2]))
                return Refused(kBadEscape);
            l.Url.push_back(L'%');
        } else if (c >= 0x80 || std::u32string_view(U"<>^`{|}").find(c) != std::u32string_view::npos) {
            AppendEscapedUtf8(l.Url, c);
        } else {
            l.Url.push_back(static_cast<wchar_t>(c));
        }
    }
    if (l.Url.size() > kMaxWebLinkLength)
        return Refused("the link is longer than " + std::to_string(kMaxWebLinkLength) + " characters");
    return l;
}
