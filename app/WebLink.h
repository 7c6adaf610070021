#pragma once
// The preview's links as Windows reads them, and the hand-off to the default
// browser. The rules of the safe form are portable (SafeWebLink in
// text/SafeWebLink.h); here the system converts hosts beyond ASCII and its
// own URL parser must read the result as the form says.
#include <string>
#include <string_view>

#include "text/SafeWebLink.h"

// The longest link handed to the shell, and the longest command line it
// may make of the link and the browser's registered command together.
// Wine's shell, building and quoting that command line, hands the browser an
// empty link once the two pass about 1,023 characters, and dies of links of
// 991 and more (the whole program with it); Windows' shell hands on what
// its URL functions accept. The margins leave room for what the shell adds.
inline constexpr size_t kMaxShellLinkLength = 900;
inline constexpr size_t kMaxShellCommandLength = 1000;

// The longest http (or https) link handed to the shell with the browser
// registered now: kMaxShellLinkLength, or less when the browser's command
// line is long.
size_t ShellLinkLimit(bool https);

// The form in which the preview opens `link`, or why it does not: the safe
// form, with a host beyond ASCII converted by IdnToAscii, then read by
// Windows' URL parser (CreateUri), which must find the same scheme, host and
// port, and no user name. A link the two read differently is refused, and so
// is one longer than ShellLinkLimit.
TWebLink OpenableWebLink(std::wstring_view link);

// Whether CreateUri reads `link.Url` as an http or https URL with link's
// scheme, host (of the same kind: a name or IPv4 address, or an IPv6
// literal) and port (80 or 443 when it has none), and no user name.
bool SystemReadsAlike(const TWebLink& link);

// Hands `url` to the default browser, unchanged (the shell's "open"), from
// a COM apartment held for the call; false when it could not.
bool OpenInDefaultBrowser(const std::wstring& url);
