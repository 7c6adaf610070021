// Runs any text through the check of the links the preview opens. The input
// is UTF-8 (a byte that starts no character stands for itself, as a code
// point below 256), or, after a first byte 0, UTF-16 little-endian units as
// Windows hands them over, lone surrogates included. Nothing may crash, leak
// or touch freed memory, and beside that:
// - a link is either refused, with a reason, or opened, with none;
// - what opens is printable ASCII without a blank, quotation mark or
//   backslash, at most 2083 characters, an http or https URL whose host and
//   port are the parts the check names, the host in lower case, and every %
//   in it starts an escape;
// - the form opened is its own form: checked again, it opens unchanged;
// - every case of the shared table still ends as the table says.
#include "text/SafeWebLink.h"
#include "WebLinkCases.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "weblink_fuzz: %s\n", what);
    std::abort();
}

std::wstring LinkOf(const std::uint8_t* data, std::size_t size) {
    std::wstring link;
    if (size > 0 && data[0] == 0) {
        for (std::size_t i = 1; i + 1 < size; i += 2) link.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
        return link;
    }
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t b = data[i];
        const int more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        char32_t c = more == 3 ? b & 7 : more == 2 ? b & 15 : more == 1 ? b & 31 : b;
        bool whole = more > 0;
        for (int k = 1; whole && k <= more; ++k) {
            if (i + static_cast<std::size_t>(k) >= size || (data[i + k] & 0xC0) != 0x80) whole = false;
            else c = (c << 6) | (data[i + k] & 0x3F);
        }
        if (!whole || c > 0x10FFFF) {
            link.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            link.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            link.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            link.push_back(static_cast<wchar_t>(c));
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return link;
}

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

void CheckOpened(const TWebLink& l) {
    if (l.Url.size() > kMaxWebLinkLength) Fail("an opened link is longer than the most allowed");
    for (std::size_t i = 0; i < l.Url.size(); ++i) {
        const wchar_t c = l.Url[i];
        if (c <= 0x20 || c >= 0x7F || c == L'"' || c == L'\\') Fail("an opened link is not printable ASCII");
        if (c == L'%' && (i + 2 >= l.Url.size() || !IsHex(l.Url[i + 1]) || !IsHex(l.Url[i + 2])))
            Fail("a % in an opened link starts no escape");
    }
    std::wstring start = l.Https ? L"https://" : L"http://";
    start += l.Host;
    if (l.Port) start += L":" + std::to_wstring(l.Port);
    if (l.Url.compare(0, start.size(), start) != 0) Fail("an opened link does not start with its scheme, host and port");
    if (l.Url.size() > start.size() && std::wstring(L"/?#").find(l.Url[start.size()]) == std::wstring::npos)
        Fail("an opened link's authority runs on past its port");
    if (l.Host.empty() || l.Port > 65535) Fail("an opened link has no host or a port beyond 65535");
    for (const wchar_t c : l.Host)
        if (c >= L'A' && c <= L'Z') Fail("an opened link's host is not in lower case");
    const TWebLink again = SafeWebLink(l.Url);
    if (again.Url != l.Url || again.Host != l.Host || again.Port != l.Port || again.Https != l.Https)
        Fail("an opened link checked again is not opened unchanged");
}

bool TableHolds() {
    for (const testlinks::WebLinkCase& c : testlinks::kWebLinkCases) {
        const TWebLink l = SafeWebLink(c.link);
        if (c.opened && !c.idn) {
            if (l.Url != c.opened || !l.Refusal.empty()) return false;
        } else if (!l.Url.empty() || l.Refusal.find(c.why) == std::string::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool table = TableHolds();
    if (!table) Fail("a case of the shared table no longer ends as the table says");
    const TWebLink l = SafeWebLink(LinkOf(data, size));
    if (l.Url.empty() == l.Refusal.empty()) Fail("a link is neither opened nor refused with a reason, or both");
    if (!l.Url.empty()) CheckOpened(l);
    return 0;
}
