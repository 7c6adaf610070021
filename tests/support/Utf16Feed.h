#pragma once
// UTF-16 documents for the tests of their decoding and of the channel read
// from them.
#include <cstddef>
#include <string>

#include "text/Utf8.h"

namespace utf16_feed {

// `utf8` as UTF-16 bytes, in either byte order, with or without a byte
// order mark.
inline std::string Utf16Of(const std::string& utf8, bool bigEndian, bool bom) {
    std::string out;
    auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    if (bom) unit(0xFEFF);
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// A small RSS channel that declares UTF-16, with letters beyond ASCII.
inline constexpr char kUtf16Feed[] =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss version=\"2.0\"><channel><title>Caf\xC3\xA9 "
    "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8</title><item><title>\xC3\x9C" "ber</title>"
    "<link>http://u16.example/1</link></item></channel></rss>";

}  // namespace utf16_feed
