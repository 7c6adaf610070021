#pragma once
// The preview's links as Windows reads them, and the hand-off to the default
// browser. The rules of the safe form are portable (WebLinkForm in
// app/PreviewLogic.h); here the system converts hosts beyond ASCII and its
// own URL parser must read the result as the form says.
#include <string>
#include <string_view>

#include "app/LinkForm.h"

// The longest link handed to the shell. Wine's shell, quoting the command
// line for the browser, passes links of 989 characters on as empty ones and
// dies of those of 991 and more (the whole program with it); Windows' shell
// hands on what its URL functions accept. The margin below the first fault
// leaves room for what the shell adds beside the link.
inline constexpr size_t kMaxShellLinkLength = 900;

// The form in which the preview opens `link`, or why it does not: the safe
// form, with a host beyond ASCII converted by IdnToAscii, then read by
// Windows' URL parser (CreateUri), which must find the same scheme, host and
// port, and no user name. A link the two read differently is refused, and so
// is one longer than kMaxShellLinkLength.
TWebLink OpenableWebLink(std::wstring_view link);

// Whether CreateUri reads `link.Url` as an http or https URL with link's
// scheme, host (of the same kind: a name or IPv4 address, or an IPv6
// literal) and port (80 or 443 when it has none), and no user name.
bool SystemReadsAlike(const TWebLink& link);

// Hands `url` to the default browser, unchanged (the shell's "open"), from
// a COM apartment held for the call; false when it could not.
bool OpenInDefaultBrowser(const std::wstring& url);
