#pragma once
// The safe form of a web link, the only form in which a link from a feed is
// handed to the default browser. Portable: the system's conversion of hosts
// beyond ASCII comes in as a function, and its own URL parser checks the
// result (app/WebLink.cpp).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// A channel's link as the preview may hand it to the default browser. A
// directory, and the feeds it points at, are untrusted input: the link opened
// must be the link the user reads, and every program on the way to the
// browser must read it alike.
struct TWebLink {
    // What is shown and opened, exactly; "" when the link is refused. An http
    // or https URL in printable ASCII: the scheme and an ASCII host in lower
    // case, a host beyond ASCII in its ASCII (punycode) form, other text
    // beyond ASCII and the few printable characters URLs leave out
    // percent-encoded as UTF-8.
    std::wstring Url;
    // Why the link is refused, to follow "Not opened: "; "" when it is not.
    std::string Refusal;
    // The parts as read here, for the system's own parser to agree with.
    bool Https = false;
    std::wstring Host;  // as in Url; an IPv6 literal with its brackets
    unsigned Port = 0;  // 0: none written (80 or 443)
};

// Converts a host name that has characters beyond ASCII to its ASCII form;
// "" when it cannot. The system provides it; without one such hosts are
// refused.
using THostToAscii = std::function<std::wstring(std::wstring_view host)>;

// The longest link opened: what Windows' URL functions and the shell hand on
// whole (INTERNET_MAX_URL_LENGTH).
inline constexpr size_t kMaxWebLinkLength = 2083;

// The safe form of `link`, or why there is none. Refused: anything but http
// and https; control characters, blanks and Unicode space separators, and
// characters that are invisible or change the reading order (format
// characters, joiners, fillers, variation selectors, tags) anywhere; broken
// UTF-16; a quotation mark (the shell drops it) or a backslash (programs
// disagree on it); no host; a user name before the host (it can pass for the
// host); a host or a port that is not valid; a % that starts no escape.
TWebLink SafeWebLink(std::wstring_view link, const THostToAscii& hostToAscii = {});

