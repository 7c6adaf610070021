#pragma once
// The channels a web page names in its head: <link rel="alternate"> of an
// RSS, Atom or RDF type, as browsers and feed readers find a site's channel.
// A forgiving scan of the text (a page is rarely well-formed XML), not a
// parse: it reads tags and their attributes as browsers do, skips comments
// and what scripts, styles and titles hold, and stops where the head ends.
// Portable; linear in the part of the page it reads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TNamedChannel {
    std::string Address;  // absolute, against the page's <base> or address
    std::string Title;    // the link's title attribute, references decoded
    std::string Type;     // "application/rss+xml", in lower case
};

// The most channels one page is taken to name; the rest are not read.
inline constexpr size_t kMaxNamedChannels = 32;

// Whether the text (UTF-8, as decoded) reads as an HTML page: past a byte
// order mark, blanks, an XML declaration and comments, it starts with a
// doctype of html or one of the tags a page starts with. Looks at the first
// 64 KB at most.
bool LooksLikeHtmlPage(std::string_view text);

// The channels named in the head of `html`, in page order, each address once.
// The head ends at </head> or at <body>; a page without a head element is
// read up to its body. `pageAddress` is where the page came from.
std::vector<TNamedChannel> ChannelsNamedByPage(std::string_view html, std::string_view pageAddress);
