// The channel preview's decisions: the texts it shows when there is nothing
// to show, and the channel it reads from a body in each format.
#include "app/PreviewLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "news/XMLNews.h"
#include "tests/support/FakeCharsets.h"
#include "tests/support/PreviewFeeds.h"
#include "tests/support/Utf16Feed.h"
#include "xml/XMessages.h"
#include "xml/XMessagesEnglish.h"
#include "xml/XStream.h"

namespace {

// Passes bytes from 0x20 to 0x7E only, so a tab, a line break or a UTF-8 byte in a text makes it
// fail. An empty string passes, so a caller that needs some text has to check for that separately.
bool IsPlainAscii(const std::string& s) {
    // Read as unsigned, a byte such as 0xE0 compares as 224 and is turned away by the upper bound.
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

}  // namespace

using utf16_feed::kUtf16Feed;
using utf16_feed::Utf16Of;

TEST(PreviewTexts, EachFailureSaysWhyInPlainEnglish) {
    // The expected texts that speak of 10 redirects and of 32768 KB are written for these default
    // limits.
    const TFetchLimits limits;
    struct Case {
        // Its members are the failure, the HTTP status and a system error number: the 404 of the
        // first row and the 12345 of the seventh come back in their texts, while a number that has
        // words of its own, such as 12029, is not shown.
        TFetchOutcome outcome;
        std::string text;
    };
    // Codes with words of their own stand beside codes without. Status 404 is followed by its name
    // but 299 by nothing, and 12007 has a sentence of its own while 12345 falls back to the
    // general one with the number in brackets.
    const Case cases[] = {
        {{TFetchFailure::HttpStatus, 404, 0}, "The server answered with status 404 (Not Found)."},
        {{TFetchFailure::HttpStatus, 500, 0}, "The server answered with status 500 (Internal Server Error)."},
        {{TFetchFailure::HttpStatus, 299, 0}, "The server answered with status 299."},
        {{TFetchFailure::CannotOpen, 0, 12029}, "Could not connect to the server."},
        {{TFetchFailure::CannotOpen, 0, 12007}, "The server's name could not be found."},
        {{TFetchFailure::CannotOpen, 0, 12002}, "The server did not answer in time."},
        {{TFetchFailure::CannotOpen, 0, 12345}, "Could not connect to the server (error 12345)."},
        {{TFetchFailure::TooManyRedirects, 302, 0}, "The server redirected more than 10 times."},
        {{TFetchFailure::BadRedirect, 301, 0}, "The server redirected to an address that is neither http nor https."},
        {{TFetchFailure::TooLarge, 200, 0}, "The channel is larger than 32768 KB, the most this program reads."},
        {{TFetchFailure::Truncated, 200, 0}, "The connection ended before the whole channel had arrived."},
        {{TFetchFailure::Empty, 200, 0}, "The server sent an empty answer."},
        {{TFetchFailure::Stopped, 200, 0}, "Cancelled."},
        {{TFetchFailure::ReadFailed, 200, 12030}, "The connection failed while the channel was read (error 12030)."},
        {{TFetchFailure::NoMemory, 200, 0}, "There is not enough memory for the channel."},
        {{TFetchFailure::NoInternet, 0, 5}, "The Internet functions of the system could not be started."},
    };
    for (const Case& c : cases) {
        // Names the failing row by its expected text, since the comparison below is on the same
        // source line for all of them.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FetchFailureText(c.outcome, limits), c.text);
    }
    // The two timeouts differ, so a text that took the wrong one would show it: the Requesting
    // stage must report 2000 ms as 2 seconds and the Receiving stage 45000 ms as 45 seconds.
    TFetchLimits mine;
    mine.ConnectTimeoutMs = 2000;
    mine.SilenceTimeoutMs = 45000;
    EXPECT_EQ(GaveUpText(TFetchVerdict::TimedOut, TFetchStage::Requesting, mine),
              "The server did not answer within 2 seconds.");
    EXPECT_EQ(GaveUpText(TFetchVerdict::TimedOut, TFetchStage::Receiving, mine),
              "The server sent nothing more for 45 seconds.");
    // A stop by the user has the same word here as TFetchFailure::Stopped has in FetchFailureText,
    // and no timeout is mentioned although the limits are passed.
    EXPECT_EQ(GaveUpText(TFetchVerdict::Stopped, TFetchStage::Receiving, mine), "Cancelled.");
    EXPECT_EQ(NotAChannelText("html"),
              "This is not a channel format this program reads: the document's root element is <html>.");
    EXPECT_EQ(NotAChannelText(""), "The document has no root element.");
    // A root named with a megabyte is named by its first characters.
    const std::string longName = "x\xC3\xA9" + std::string(1000000, 'n');
    // The bound counts bytes, not characters: "x" takes one and the accented letter two, which
    // leaves kMessageElementNameBytes - 3 for the letters n. The dots that mark the cut come on
    // top of the bound.
    EXPECT_EQ(NotAChannelText(longName),
              "This is not a channel format this program reads: the document's root element is <x\xC3\xA9" +
                  std::string(kMessageElementNameBytes - 3, 'n') + "...>.");
    EXPECT_EQ(MalformedText("Error in the XML document: text outside an element", 12),
              "The document is not well-formed XML. Error in the XML document: text outside an element (at byte 12).");
    EXPECT_EQ(FetchProgressText(TFetchStage::Requesting, 0), "Connecting...");
    // Below a kilobyte the count is given in bytes; 10 * 1024 = 10240 bytes is given as 10 KB.
    EXPECT_EQ(FetchProgressText(TFetchStage::Receiving, 300), "Downloading: 300 bytes received...");
    EXPECT_EQ(FetchProgressText(TFetchStage::Receiving, 10 * 1024), "Downloading: 10 KB received...");
}

TEST(PreviewTexts, EveryToolkitMessageHasItsOwnEnglishText) {
    using namespace xmlmsg;
    // A message added to the reader has to be added to this list by hand, or the checks below do
    // not see it.
    const char* readerTexts[] = {kUnexpectedEnd, kUnknownSpecial, kTextOutside,   kPiNoName,      kPiEnd,
                                 kDoctypeNoName, kDoctypeEnd,     kCommentEnd,    kCDataBrackets, kCDataEnd,
                                 kStartTagEnd,   kStartTagNoName, kEmptyTagEnd,   kAttrEquals,    kAttrNoName,
                                 kAttrNoValue,   kAttrExpected,   kEndTagMismatch, kEndTagEnd,    kEndTagNoName};
    std::vector<std::string> messages;
    // The reader's messages are looked up with their prefix in front, so they are built here the
    // way XmlMessageInEnglish expects them.
    for (const char* t : readerTexts) messages.push_back(std::string(kReaderPrefix) + t);
    for (const char* t : {kChildNotFound, kTwoLists, kBadConstruct, kTagsDiffer}) messages.push_back(t);
    // kTooDeep ends inside an open bracket: the limit and the closing bracket are appended to it.
    // The messages after it are likewise put together from fixed parts and quoted node kinds.
    messages.push_back(std::string(kTooDeep) + "4096)");
    messages.push_back(std::string(kCannotSetValue) + "\"element\"");
    messages.push_back(std::string(kCannotSetText) + "\"document\"");
    messages.push_back(std::string(kNode) + "\"text\"" + kNoChildren);
    messages.push_back(std::string(kNode) + "\"element\"" + kNoChildOfKind + "\"documenttype\"");
    // Holds the English texts met so far; an insertion that adds nothing means that two different
    // messages were translated alike.
    std::set<std::string> seen;
    for (const std::string& m : messages) {
        const std::string english = XmlMessageInEnglish(m);
        SCOPED_TRACE(english);
        EXPECT_TRUE(IsPlainAscii(english));
        // A text the translation does not know gets a general answer, so a message that equals
        // this answer has no translation of its own.
        EXPECT_NE(english, XmlMessageInEnglish("not a message of the toolkit"));
        EXPECT_TRUE(seen.insert(english).second) << "two messages read the same";
    }
    // Spot checks of whole sentences, as the loop above compares the texts only with one another:
    // a fixed message, one that carries a number and one that carries two node kinds.
    EXPECT_EQ(XmlMessageInEnglish(std::string(kReaderPrefix) + kEndTagMismatch),
              "Error in the XML document: the end tag does not match the start tag");
    EXPECT_EQ(XmlMessageInEnglish(std::string(kTooDeep) + "4096)"), "XML: elements nested too deeply (more than 4096)");
    EXPECT_EQ(XmlMessageInEnglish(std::string(kNode) + "\"element\"" + kNoChildOfKind + "\"documenttype\""),
              "XML: a node \"element\" cannot hold a child node \"documenttype\"");
    // A known prefix followed by an unknown text with bytes beyond ASCII must still come out in
    // plain ASCII, so those bytes may not be copied through.
    EXPECT_TRUE(IsPlainAscii(XmlMessageInEnglish(std::string(kReaderPrefix) + "\xE0\xE1")));
}

// Reads bodies from memory through ReadChannel, with the news library initialized before each test
// and finalized after it. The parsers in ChannelParsers are shared, so within one test a second
// Read meets the parsers that the first one used.
class PreviewRead : public ::testing::Test {
protected:
    void SetUp() override { XMLNewsInitialize(); }
    void TearDown() override { XMLNewsFinalize(); }
    // The stream lives only for this call and the content is returned by value, so a test may keep
    // several results side by side. Tests whose documents declare a legacy encoding and need it
    // decoded pass their own charset table in place of the default.
    static TPreviewContent Read(const std::string& body, const TCharsetTable& charsets = PortableCharsets()) {
        TMemoryStream stream(body);
        return ReadChannel(stream, charsets);
    }
};

TEST_F(PreviewRead, EachFormatGivesItsChannelAndItemsInDocumentOrder) {
    for (const preview_feeds::TFeed& f : preview_feeds::Feeds()) {
        SCOPED_TRACE(f.name);
        const TPreviewContent c = Read(f.body);
        // Stops here on a failed read and prints its reason, since the comparisons that follow
        // would only add noise.
        ASSERT_TRUE(c.Read) << c.Failure;
        EXPECT_EQ(c.Format, f.name);
        EXPECT_EQ(c.Title, f.title);
        EXPECT_EQ(c.Description, f.description);
        // Must be an ASSERT: the loop below indexes c.Items by the expected count and would run
        // past the end of a shorter list.
        ASSERT_EQ(c.Items.size(), f.items.size());
        for (size_t i = 0; i < f.items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.Items[i].Title, f.items[i].Title);
            EXPECT_EQ(c.Items[i].Link, f.items[i].Link);
            EXPECT_EQ(c.Items[i].Description, f.items[i].Description);
        }
        EXPECT_EQ(c.Decoding.CodePage, kCodePageUtf8);
    }
    // The shared parser keeps no copy of the items it was read with.
    for (int i = 0; i < ChannelParsers->Count(); ++i)
        EXPECT_EQ(dynamic_cast<TChannelParser&>(ChannelParsers->Parsers(i)).Items.Count(), 0);
}

TEST_F(PreviewRead, WhatIsNotAChannelSaysWhy) {
    struct Case {
        std::string body;
        std::string failure;
    };
    // The offsets count bytes from 0. In "<rss a></rss>" byte 6 is the ">" that stands where "="
    // was expected; "<rss><!-- open" is 14 bytes long, so 14 is the end of the input. The last row
    // has a known root but promises three rows and gives one value, so it is reported as a broken
    // WDDX channel and not as an unknown format.
    const Case cases[] = {
        {preview_feeds::kUnsupported, NotAChannelText("html")},
        {"<?xml version=\"1.0\"?>\n<rssfeeds><feed/></rssfeeds>", NotAChannelText("rssfeeds")},
        {"<?xml version=\"1.0\"?>\n<!-- nothing -->\n", NotAChannelText("")},
        {preview_feeds::kMalformed,
         MalformedText("Error in the XML document: the end tag does not match the start tag",
                       preview_feeds::kMalformedOffset)},
        {"<rss a></rss>", MalformedText("Error in the XML document: \"=\" expected after an attribute's name", 6)},
        {"<rss><!-- open", MalformedText("Error in the XML document: \"-->\" expected", 14)},
        {"<?xml version=\"1.0\"?><wddxPacket><data><recordset rowCount=\"3\"><field name=\"url\">"
         "<string>a</string></field></recordset></data></wddxPacket>",
         BrokenChannelText("WDDX")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const TPreviewContent got = Read(c.body);
        EXPECT_FALSE(got.Read);
        EXPECT_EQ(got.Failure, c.failure);
        // A failed read leaves no items behind, so a caller cannot list part of a broken channel.
        EXPECT_TRUE(got.Items.empty());
    }
}

// A document read as UTF-16 that cannot be read says so beside the reason:
// its bytes were taken for UTF-16 text, and offsets into the converted text
// would point nowhere.
TEST_F(PreviewRead, AUtf16DocumentThatCannotBeReadSaysItWasReadAsUtf16) {
    struct Case {
        std::string utf8;
        std::string failure;
    };
    // One row for each way to fail: not well-formed, an unknown root, and a known format with
    // broken content. The offset of -1 stands for no offset, so the first text has no "(at byte
    // ...)" in it.
    const Case cases[] = {
        {"<rss><channel></rss>",
         MalformedText("Error in the XML document: the end tag does not match the start tag", -1)},
        {"<html><body/></html>", NotAChannelText("html")},
        {"<?xml version=\"1.0\"?><wddxPacket><data><recordset rowCount=\"3\"><field name=\"url\">"
         "<string>a</string></field></recordset></data></wddxPacket>",
         BrokenChannelText("WDDX")},
    };
    // Four readings of each document: both byte orders, with and without a byte order mark.
    // Without the mark the byte order has to be told from the first characters themselves.
    for (const bool bigEndian : {false, true}) {
        for (const bool bom : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.utf8 + (bigEndian ? ", big-endian" : ", little-endian") + (bom ? ", BOM" : ""));
                const TPreviewContent got = Read(Utf16Of(c.utf8, bigEndian, bom));
                EXPECT_FALSE(got.Read);
                // The note follows the whole reason, whichever kind of failure it was, and names
                // the byte order that was used.
                EXPECT_EQ(got.Failure, c.failure + " It was read as UTF-16 (" + (bigEndian ? "big" : "little") +
                                           "-endian), as its first bytes ask, and could not be read as such.");
            }
        }
    }
}

// Splits at CR LF pairs only; a lone CR or LF stays inside its line. Empty lines are kept, so
// "a\r\n\r\nb" gives "a", "" and "b", an empty text gives one empty line, and a text that ends in
// a line break gives an empty last line.
std::vector<std::wstring> PaneLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(L"\r\n", start);
        // For the last line the length is npos, which makes substr take all that is left. The
        // start may equal the length of the text, for which substr gives an empty string.
        lines.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) return lines;
        // Steps over both characters of the line break; stepping over one would leave the LF at
        // the front of the next line.
        start = end + 2;
    }
}

// What the pane is given: short text and paragraphs of prose as they are; a
// paragraph beyond the line bound broken at its blanks, a run without blanks
// at the run bound, never inside a surrogate pair; a text beyond the bound
// cut, with a line that says how much is left.
TEST(PreviewBounds, ThePaneGetsTheFirstCharactersInLinesTheControlCanWrap) {
    const std::wstring shortText = L"Title\r\n\r\nA paragraph.\r\nAnother one.";
    EXPECT_EQ(BoundedPaneText(shortText), shortText);
    std::wstring article = L"Long read\r\n\r\n";
    // Makes one paragraph of nearly 8000 characters: a sentence has 29 characters and the one to
    // three digits of its number. The line bound has to lie above that for the paragraph to stay
    // whole.
    for (int i = 0; i < 250; ++i) article += L"Sentence " + std::to_wstring(i) + L" of a long article. ";
    EXPECT_EQ(BoundedPaneText(article), article);  // a long paragraph of prose stays whole

    std::wstring words;
    while (words.size() < 1000000) words += L"word" + std::to_wstring(words.size() % 97) + L" ";
    // The pane's text ends in an empty line and the notice, so lines up to the third from the end
    // are the channel's own text.
    const std::wstring pane = BoundedPaneText(words);
    const std::vector<std::wstring> lines = PaneLines(pane);
    ASSERT_GE(lines.size(), 3u);
    // The count in the notice is the length of the whole text less what was kept; line breaks that
    // were put in do not count.
    EXPECT_EQ(lines.back(), L"[The text goes on for " + std::to_wstring(words.size() - kPreviewPaneMaxChars) +
                                L" more characters, not shown here.]");
    EXPECT_EQ(lines[lines.size() - 2], L"");
    std::wstring joined;
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kPreviewPaneMaxLine);
        // The last line of the text holds what remained and may be short. The others must be
        // nearly full: a word with its blank takes at most 7 characters, so a break at the last
        // blank that fits loses fewer than 10.
        if (i + 3 < lines.size()) {
            EXPECT_GT(lines[i].size(), kPreviewPaneMaxLine - 10);
        }
        // Puts back the blank that each break replaced, so that the joined lines can be compared
        // with the source.
        joined += lines[i] + (i + 3 < lines.size() ? L" " : L"");
    }
    EXPECT_EQ(joined, words.substr(0, kPreviewPaneMaxChars));  // only blanks became line breaks

    // A run without a blank is broken after 1000 characters, so 2500 give lines of 1000, 1000 and
    // 500. The short line before it is left alone.
    const std::wstring run(2500, L'x');
    EXPECT_EQ(PaneLines(BoundedPaneText(L"Link\r\n" + run)),
              (std::vector<std::wstring>{L"Link", run.substr(0, 1000), run.substr(0, 1000), run.substr(0, 500)}));
    // A run of exactly 1000 characters is not broken, and the line break that follows it is not
    // doubled.
    EXPECT_EQ(BoundedPaneText(run.substr(0, 1000) + L"\r\nnext"), run.substr(0, 1000) + L"\r\nnext");

    // Surrogate pairs (as UTF-16 units) across the line bound and the cut.
    std::wstring pairs = L"x";
    while (pairs.size() < kPreviewPaneMaxChars + 10) pairs += L"\xD83D\xDE00";
    // The single "x" in front puts the high surrogates at odd indexes, so a cut after an even
    // number of units would part a pair: after 1000 units the last one kept would be number 999, a
    // high surrogate.
    for (const std::wstring& line : PaneLines(BoundedPaneText(pairs))) {
        // The empty line before the notice has no front or back to look at; calling them on it
        // would be undefined.
        if (line.empty()) continue;
        // A line may not end in a high surrogate (D800 to DBFF) nor start with a low one (DC00 to
        // DFFF); either would be half a character.
        EXPECT_FALSE(line.back() >= 0xD800 && line.back() <= 0xDBFF);
        EXPECT_FALSE(line.front() >= 0xDC00 && line.front() <= 0xDFFF);
    }
}

TEST(PreviewBounds, ACellGetsTheFirstCharactersAndAnEllipsis) {
    const std::wstring line(kPreviewCellMaxChars, L'a');
    EXPECT_EQ(BoundedCellText(line), line);
    // The ellipsis is not counted in the bound: a cut cell holds kPreviewCellMaxChars characters
    // and the ellipsis after them.
    EXPECT_EQ(BoundedCellText(line + L"b"), line + L"\u2026");
    EXPECT_EQ(BoundedCellText(std::wstring(1000000, L'c')), std::wstring(kPreviewCellMaxChars, L'c') + L"\u2026");
    // The text is one unit too long and the bound falls between the halves of its last character.
    // The whole pair is dropped, so the cell keeps one unit less than the bound.
    const std::wstring pair = line.substr(1) + L"\xD83D\xDE00";
    EXPECT_EQ(BoundedCellText(pair), line.substr(1) + L"\u2026");
    EXPECT_EQ(BoundedCellText(L""), L"");
}

TEST_F(PreviewRead, TheTextIsDecodedBeforeTheDocumentIsRead) {
    const fake_charsets::TFakeCharsets charsets;
    const TPreviewContent c = Read("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                                   "<rss><channel><title>\xCF\xF0\xE8</title></channel></rss>",
                                   charsets);
    ASSERT_TRUE(c.Read);
    // The three windows-1251 bytes have become six bytes of UTF-8, so the title is already
    // converted when the content is returned.
    EXPECT_EQ(c.Title, "\xD0\x9F\xD1\x80\xD0\xB8");
    EXPECT_EQ(c.Decoding.CodePage, 1251u);
    // An error's offset is the document's, though the text before it grew:
    // the same as in the document with three ASCII letters for the three.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    const TPreviewContent broken = Read(declaration + "<rss>\xCF\xF0\xE8</rs>", charsets);
    EXPECT_FALSE(broken.Read);
    // The two documents have the same length in bytes, so equal texts mean equal offsets. An
    // offset into the converted text would be 3 higher in the first.
    EXPECT_EQ(broken.Failure, Read(declaration + "<rss>abc</rs>", charsets).Failure);
    // Without this check two texts that both lack an offset would pass the comparison above.
    EXPECT_NE(broken.Failure.find("(at byte "), std::string::npos);
}

// Encodings of 7-bit bytes write "<" and "&" inside their characters (社 is
// ESC $ B then "<R" in ISO-2022-JP, 家 is "<R" in HZ, Α is "&!" in both):
// read before decoding, such a channel would not be well-formed.
TEST_F(PreviewRead, ACharacterWhoseBytesAreMarkupIsText) {
    const fake_charsets::TFakeCharsets charsets;
    struct Case {
        const char* encoding;
        const char* word;
        const char* text;
    };
    const Case cases[] = {
        {"ISO-2022-JP", "\x1B$B<R&!\x1B(B", "\xE7\xA4\xBE\xCE\x91"},
        {"HZ-GB-2312", "~{4s<R&!~}", "\xE5\xA4\xA7\xE5\xAE\xB6\xCE\x91"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.encoding);
        // The same word stands in the channel's title and in an item's. The "&amp;" after it is
        // real markup and has to become "&", while the "<" and "&" bytes inside the word must not
        // be taken for any.
        const TPreviewContent c = Read(std::string("<?xml version=\"1.0\" encoding=\"") + k.encoding +
                                           "\"?><rss version=\"2.0\"><channel><title>" + k.word +
                                           "</title><item><title>" + k.word + " &amp; 1</title></item></channel></rss>",
                                       charsets);
        ASSERT_TRUE(c.Read) << c.Failure;
        EXPECT_EQ(c.Title, k.text);
        ASSERT_EQ(c.Items.size(), 1u);
        EXPECT_EQ(c.Items[0].Title, std::string(k.text) + " & 1");
    }
}

TEST_F(PreviewRead, AUtf16ChannelIsReadInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // The byte order mark is written here; the documents without one are read in the test of
        // unreadable UTF-16.
        const TPreviewContent c = Read(Utf16Of(kUtf16Feed, bigEndian, true));
        ASSERT_TRUE(c.Read) << c.Failure;
        EXPECT_EQ(c.Format, "RSS");
        // The flag records how the document came, while the code page is that of the text it was
        // converted to, so both hold at once.
        EXPECT_TRUE(c.Decoding.Utf16);
        EXPECT_EQ(c.Decoding.CodePage, kCodePageUtf8);
        EXPECT_EQ(c.Title, "Caf\xC3\xA9 \xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8");
        ASSERT_EQ(c.Items.size(), 1u);
        // The literal is written in two parts because "b" and "e" are hexadecimal digits: in one
        // part they would be read as more digits of the escape \x9C.
        EXPECT_EQ(c.Items[0].Title, "\xC3\x9C" "ber");
        EXPECT_EQ(c.Items[0].Link, "http://u16.example/1");
    }
    // Malformed UTF-16 says so, and that it was read as UTF-16, without an
    // offset that would point into the converted text rather than the document.
    const TPreviewContent broken = Read(Utf16Of("<rss><channel></rss>", false, true));
    EXPECT_FALSE(broken.Read);
    EXPECT_EQ(broken.Failure,
              Utf16FailureText(
                  MalformedText("Error in the XML document: the end tag does not match the start tag", -1), false));
}

TEST_F(PreviewRead, AMislabelledChannelIsReadAsUtf8) {
    // The declaration names ISO-8859-1, but the bytes C3 A9 form one character in UTF-8. Read as
    // declared, they would give two.
    const TPreviewContent c = Read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                   "<rss><channel><title>Caf\xC3\xA9</title></channel></rss>");
    ASSERT_TRUE(c.Read);
    EXPECT_TRUE(c.Decoding.Mislabelled);
    EXPECT_EQ(c.Decoding.CodePage, kCodePageUtf8);
}

// Each format that has dates gives each item its own, read from the
// document; an item the parser does not list takes no date with it.
TEST_F(PreviewRead, EachItemHasTheDateItsDocumentGives) {
    struct Case {
        const char* format;
        std::string body;
        std::vector<int64_t> dates;  // -1: none
    };
    // Zones are taken into account: 09:42:31+02:00 is 7200 seconds before 09:42:31Z, thus
    // 1031384551 and not 1031391751. In RSS a pubDate that is no date gives way to the item's
    // dc:date. In WDDX the field's name matches in upper case, and the number in second place
    // yields no date but keeps its row, so the third date stays with the third item. A pubDate in
    // scriptingNews is not used.
    const Case cases[] = {
        {"RSS",
         "<rss><channel><title>T</title>"
         "<item><title>a</title><pubDate>Sat, 07 Sep 2002 00:00:01 GMT</pubDate></item>"
         "<item/>"  // not listed: no children
         "<item><title>b</title><dc:date>2002-09-07T09:42:31Z</dc:date></item>"
         "<item><title>c</title><pubDate>not a date</pubDate><dc:date>2002-09-07</dc:date></item>"
         "<item><title>d</title><pubDate>9:00</pubDate></item>"
         "<item><title>e</title></item>"
         "</channel></rss>",
         {1031356801, 1031391751, 1031356800, -1, -1}},
        {"RDF",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><channel><title>T</title></channel>"
         "<item><title>a</title><dc:date>2002-09-07T09:42:31+02:00</dc:date></item>"
         "<item></item>"
         "<item><title>b</title></item></rdf:RDF>",
         {1031384551, -1}},
        {"CDF",
         "<CHANNEL HREF=\"http://cdf.example/\"><TITLE>T</TITLE>"
         "<ITEM HREF=\"a.htm\" LASTMOD=\"2002-01-31T12:00\"><TITLE>a</TITLE></ITEM>"
         "<ITEM LASTMOD=\"2003-01-31T12:00\"><TITLE>no HREF: not listed</TITLE></ITEM>"
         "<ITEM HREF=\"b.htm\" LASTMOD=\"2004-01-31\"/>"  // no children: not listed
         "<ITEM HREF=\"c.htm\" lastmod=\"2002-09-07\"><TITLE>c</TITLE></ITEM>"
         "<ITEM HREF=\"d.htm\"><TITLE>d</TITLE></ITEM></CHANNEL>",
         {1012478400, 1031356800, -1}},
        {"WDDX",
         "<wddxPacket version=\"1.0\"><header/><data><recordset rowCount=\"3\" fieldNames=\"url,harvest_time\">"
         "<field name=\"url\"><string>http://w/a</string><string>http://w/b</string><string>http://w/c</string></field>"
         "<field name=\"HARVEST_TIME\"><string>2002-09-07 09:42:31</string><number>1</number>"
         "<dateTime>2002-1-31T12:0:0-5:0</dateTime></field>"
         "</recordset></data></wddxPacket>",
         {1031391751, -1, 1012496400}},
        {"scriptingNews",
         "<scriptingNews><header><channelTitle>T</channelTitle></header>"
         "<item><text>a</text><link><url>http://s/a</url></link><pubDate>2002-09-07</pubDate></item>"
         "</scriptingNews>",
         {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const TPreviewContent got = Read(c.body);
        ASSERT_TRUE(got.Read) << got.Failure;
        EXPECT_EQ(got.Format, c.format);
        std::vector<int64_t> dates;
        // Starts at the value that stands for no date, so a channel without dated items ends with
        // -1 and must report no newest date.
        int64_t newest = -1;
        for (const TPreviewItem& item : got.Items) {
            dates.push_back(item.Date.Known ? item.Date.Instant : -1);
            newest = std::max(newest, dates.back());
        }
        EXPECT_EQ(dates, c.dates);
        EXPECT_EQ(got.Newest.Known, newest >= 0);
        if (newest >= 0) {
            EXPECT_EQ(got.Newest.Instant, newest);
        }
    }
}

TEST_F(PreviewRead, TheStatusLineSaysTheFormatCountAgeAndDecoding) {
    // Three days and two hours after the newer item; the text gives whole days, so the two hours
    // are dropped.
    const int64_t now = 1031356801 + 3 * 86400 + 7200;
    // The newer item stands last in the document, so an age taken from the first item would be 4
    // days.
    const TPreviewContent dated =
        Read("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><rss><channel>"
             "<item><title>a</title><pubDate>Fri, 06 Sep 2002 00:00:01 GMT</pubDate></item>"
             "<item><title>b</title><pubDate>Sat, 07 Sep 2002 00:00:01 GMT</pubDate></item></channel></rss>");
    ASSERT_TRUE(dated.Read);
    EXPECT_EQ(ChannelStatusText(dated, dated.Items.size(), now),
              "RSS channel, 2 items, newest item 3 days old, KOI8-R (code page 20866).");
    // This feed has three items and no dates. Passing 2 as the number listed brings out the "2 of
    // 3" form, and the part about the age is left out.
    const TPreviewContent undated = Read(preview_feeds::Feeds()[1].body);
    EXPECT_EQ(ChannelStatusText(undated, 2, now), "RSS channel, 2 of 3 items, UTF-8.");
}

// Titles in scriptingNews are HTML; in the other formats they are text.
TEST_F(PreviewRead, OnlyScriptingNewsWritesItsTitlesInHtml) {
    for (const preview_feeds::TFeed& f : preview_feeds::Feeds()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Read(f.body).TitlesAreMarkup, std::string(f.name) == "scriptingNews");
    }
}

// A channel with more items than a preview lists: the first ones, in order,
// and the count of all of them for the status line.
TEST_F(PreviewRead, AHugeChannelListsItsFirstItemsAndCountsThemAll) {
    std::string body = "<rss><channel><title>Many</title>";
    // Two items over the bound, so the list must be cut while the count must not.
    const size_t total = kPreviewMaxItems + 2;
    for (size_t i = 0; i < total; ++i)
        body += "<item><title>" + std::to_string(i) + "</title><link>http://h/" + std::to_string(i) + "</link></item>";
    body += "</channel></rss>";
    const TPreviewContent c = Read(body);
    ASSERT_TRUE(c.Read) << c.Failure;
    EXPECT_EQ(c.TotalItems, total);
    ASSERT_EQ(c.Items.size(), kPreviewMaxItems);
    EXPECT_EQ(c.Items.front().Title, "0");
    // Titles count from 0, so the last one listed bears the number kPreviewMaxItems - 1.
    EXPECT_EQ(c.Items.back().Title, std::to_string(kPreviewMaxItems - 1));
    // For a channel under the bound the count is simply the number of its items.
    EXPECT_EQ(Read(preview_feeds::Feeds().front().body).TotalItems, preview_feeds::Feeds().front().items.size());
}

// The registry's parsers are shared and keep a channel's title, description
// and link until a document sets them again: a channel that lacks them must
// not show those of the channel read before it, in any format.
TEST_F(PreviewRead, AChannelShowsOnlyWhatItsOwnDocumentGives) {
    struct Case {
        const char* format;
        const char* bare;  // no channel title, description or link
    };
    const Case cases[] = {
        {"RDF", "<rdf:RDF><channel/><item><title>b1</title></item></rdf:RDF>"},
        {"RSS", "<rss version=\"2.0\"><channel><item><title>b1</title></item></channel></rss>"},
        {"CDF", "<CHANNEL><ITEM HREF=\"http://b.example/1\"><TITLE>b1</TITLE></ITEM></CHANNEL>"},
        {"scriptingNews",
         "<scriptingNews><header/><item><text>b1</text><link><url>http://b.example/1</url></link></item>"
         "</scriptingNews>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The two iterators come from two calls, so Feeds() has to return the same container each
        // time; the iterator found is also used after the search.
        const auto full = std::find_if(preview_feeds::Feeds().begin(), preview_feeds::Feeds().end(),
                                       [&c](const preview_feeds::TFeed& f) { return f.name == std::string(c.format); });
        ASSERT_NE(full, preview_feeds::Feeds().end());
        const TPreviewContent first = Read(full->body);
        ASSERT_TRUE(first.Read) << first.Failure;
        // The full channel must have had a title and a link, or their absence from the next one
        // would prove nothing about what the parser kept.
        ASSERT_FALSE(first.Title.empty());
        ASSERT_FALSE(first.Link.empty());
        // Read in the same test, so that the same parser takes this document without a new
        // initialization in between.
        const TPreviewContent second = Read(c.bare);
        ASSERT_TRUE(second.Read) << second.Failure;
        EXPECT_EQ(second.Format, c.format);
        EXPECT_EQ(second.Title, "");
        EXPECT_EQ(second.Description, "");
        EXPECT_EQ(second.Link, "");
        ASSERT_EQ(second.Items.size(), 1u);
        EXPECT_EQ(second.Items[0].Title, "b1");
    }
}

// The singular is used for a count of 1 alone, 0 takes the plural, and the total appears only when
// it differs from the number listed.
TEST(PreviewTexts, ItemCountSaysWhenNotAllAreListed) {
    EXPECT_EQ(ItemCountText(0, 0), "0 items");
    EXPECT_EQ(ItemCountText(1, 1), "1 item");
    EXPECT_EQ(ItemCountText(12, 12), "12 items");
    EXPECT_EQ(ItemCountText(5000, 157833), "5000 of 157833 items");
}
