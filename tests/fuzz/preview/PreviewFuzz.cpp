// Runs any bytes through what the channel preview reads: the decoding
// choice, the conversion of UTF-16, the channel and its item dates, and the
// text rules over the bytes taken as text. Nothing may crash, leak or touch
// freed memory, and beside that:
// - UTF-16 becomes well-formed UTF-8, and so does anything HTML becomes;
// - a list cell is one line: no control or separator character, no blank at
//   its ends or two in a row, and making it one line again changes nothing;
// - HTML made text has no control character but its line breaks, no blank at
//   either end of a line, no empty line at either end, never two in a row;
// - a date that is read reads back from its own ISO 8601 text as the same
//   instant;
// - a channel lists at most the most items a preview lists, and its newest
//   date is the newest of its items';
// - a page names at most the most channels a page is taken to name, each
//   once, each absolute against an absolute page address.
#include "app/PreviewLogic.h"
#include "news/XMLNews.h"
#include "text/FeedDates.h"
#include "text/HtmlText.h"
#include "text/PageChannels.h"
#include "text/Utf16.h"
#include "text/Utf8.h"
#include "xml/XStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "preview_fuzz: %s\n", what);
    std::abort();
}

// Control characters, U+0085 and the no-break space (C2 80..C2 A0), and the
// line and paragraph separators (E2 80 A8/A9), as bytes of UTF-8.
bool HasControl(std::string_view s, bool lineBreaksAllowed) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\n' && lineBreaksAllowed) continue;
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0xA0) return true;
        if (c == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9'))
            return true;
    }
    return false;
}

void CheckSingleLine(const std::string& line) {
    if (!IsValidUtf8(line)) Fail("a cell is not UTF-8");
    if (HasControl(line, false)) Fail("a cell holds a control or separator character");
    if (!line.empty() && (line.front() == ' ' || line.back() == ' ')) Fail("a cell starts or ends with a blank");
    if (line.find("  ") != std::string::npos) Fail("a cell holds two blanks in a row");
    if (SingleLine(line) != line) Fail("a cell made one line again changed");
}

void CheckText(const std::string& text) {
    if (!IsValidUtf8(text)) Fail("HTML made text is not UTF-8");
    if (HasControl(text, true)) Fail("HTML made text holds a control character");
    if (!text.empty() && (text.front() == '\n' || text.back() == '\n')) Fail("text starts or ends with a line break");
    if (text.find("\n\n\n") != std::string::npos) Fail("text holds two empty lines in a row");
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start && (text[start] == ' ' || text[end - 1] == ' ')) Fail("a line starts or ends with a blank");
        start = end + 1;
    }
}

void CheckDate(std::string_view text) {
    const TItemDate d = ParseFeedDate(text);
    if (!d.Known) return;
    const TCivilTime c = CivilTimeOf(d.Instant);
    char iso[48];
    if (d.DayOnly)
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", c.Year, c.Month, c.Day);
    else
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.Year, c.Month, c.Day, c.Hour, c.Minute,
                      c.Second);
    const TItemDate again = ParseFeedDate(iso);
    if (!again.Known || again.Instant != d.Instant || again.DayOnly != d.DayOnly)
        Fail("a date does not read back from its own ISO 8601 text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (XMLNewsInitialize(), std::atexit(XMLNewsFinalize), true);
    (void)started;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    for (const bool bigEndian : {false, true})
        if (!IsValidUtf8(Utf16ToUtf8(bytes, bigEndian))) Fail("UTF-16 did not become UTF-8");

    CheckSingleLine(SingleLine(bytes));
    CheckSingleLine(SingleLine(DecodeReferences(bytes)));
    const std::string text = HtmlToText(bytes);
    CheckText(text);
    CheckSingleLine(SingleLine(text));
    CheckDate(bytes);

    constexpr std::string_view kPage = "http://fuzz.example/dir/page.html";
    const std::vector<TNamedChannel> named = ChannelsNamedByPage(bytes, kPage);
    if (named.size() > kMaxNamedChannels) Fail("a page named more channels than are read");
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string& a = named[i].Address;
        const size_t colon = a.find(':');
        if (colon == std::string::npos || colon == 0 || a.find_first_of("/?#") < colon)
            Fail("a named channel is not absolute");
        for (size_t k = 0; k < i; ++k)
            if (named[k].Address == a) Fail("a page named one channel twice");
    }
    (void)LooksLikeHtmlPage(bytes);

    TMemoryStream stream(bytes);
    const TPreviewContent c = ReadChannel(stream, PortableCharsets(), std::string(kPage));
    if (c.Decoding.Utf16 && c.Decoding.CodePage != kCodePageUtf8) Fail("UTF-16 is not shown as UTF-8");
    if (!c.Read) {
        if (c.Failure.empty()) Fail("nothing read and no reason given");
        return 0;
    }
    if (c.Items.size() > kPreviewMaxItems || c.Items.size() > c.TotalItems) Fail("more items listed than allowed");
    TItemDate newest;
    for (const TPreviewItem& item : c.Items) {
        if (item.Date.Known && (!newest.Known || item.Date.Instant > newest.Instant)) newest = item.Date;
        CheckText(HtmlToText(item.Description));
    }
    if (c.TotalItems == c.Items.size() && (newest.Known != c.Newest.Known || newest.Instant != c.Newest.Instant))
        Fail("the newest date is not the newest of the items'");
    return 0;
}
