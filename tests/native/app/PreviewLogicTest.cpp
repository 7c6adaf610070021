// The channel preview's decisions: the decoding of its text, the links it
// may open, the texts it shows when there is nothing to show, and the
// channel it reads from a body in each format.
#include "app/PreviewLogic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "news/XMLNews.h"
#include "tests/support/PreviewFeeds.h"
#include "tests/support/WebLinkCases.h"
#include "xml/XMessages.h"
#include "xml/XMessagesEnglish.h"
#include "xml/XStream.h"

namespace {

// Accepts only bytes 0x20 to 0x7E, so a tab or a line feed fails as well as a byte from 0x80 up: a
// message that passes is also a single line. An empty string passes.
bool IsPlainAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

}  // namespace

// ChooseDecoding takes a declared name it knows first and looks at the bytes only when there is
// none. An unknown name is kept but does not choose the code page: the koi8-r body holds a lone
// 0xF0, which is not valid UTF-8, so it gets the ANSI code page, while the windows-1259 body is
// plain ASCII and therefore counts as UTF-8.
TEST(PreviewDecoding, TheDeclarationNamesTheCodePageAndTheBytesDecideWithoutOne) {
    struct Case {
        const char* body;
        unsigned codePage;
        // The name exactly as the declaration spells it, case included. It is empty when no
        // declaration counts, as in the last row, where the closing "?>" is absent.
        const char* declared;
        // True only where a name was declared but not understood; codePage then holds what the
        // bytes decided.
        bool unknown;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss/>", kCodePageUtf8, "UTF-8", false},
        {"<?xml version='1.0' encoding='utf-8'?><rss/>", kCodePageUtf8, "utf-8", false},
        {"<?xml version=\"1.0\"   encoding = \"windows-1251\" ?><rss>\xCF\xF0\xE8</rss>", 1251, "windows-1251", false},
        {"<?xml version=\"1.0\" encoding=\"Windows-1252\"?><rss/>", 1252, "Windows-1252", false},
        {"<?xml version=\"1.0\" encoding=\"windows-1250\"?><rss/>", 1250, "windows-1250", false},
        {"<?xml version=\"1.0\" encoding=\"windows-1258\"?><rss/>", 1258, "windows-1258", false},
        {"<?xml version=\"1.0\" encoding=\"cp1253\"?><rss/>", 1253, "cp1253", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss>\xE9</rss>", kCodePageLatin1, "ISO-8859-1", false},
        {"<?xml version=\"1.0\" encoding=\"us-ascii\"?><rss/>", kCodePageUtf8, "us-ascii", false},
        // A UTF-8 byte order mark before the declaration.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss/>", 1251, "windows-1251", false},
        // No declaration: valid UTF-8 is UTF-8, anything else the ANSI code page.
        {"<rss><title>Caf\xC3\xA9</title></rss>", kCodePageUtf8, "", false},
        {"<rss><title>Caf\xE9</title></rss>", kCodePageAnsi, "", false},
        {"<?xml version=\"1.0\"?><rss>\xE9</rss>", kCodePageAnsi, "", false},
        // Declared, but not read: decided by the bytes, and said so.
        {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><rss>\xF0</rss>", kCodePageAnsi, "koi8-r", true},
        {"<?xml version=\"1.0\" encoding=\"windows-1259\"?><rss/>", kCodePageUtf8, "windows-1259", true},
        // Not a declaration: "encoding" inside the document, or a name that
        // only starts like "xml".
        {"<rss encoding=\"windows-1251\">\xE9</rss>", kCodePageAnsi, "", false},
        {"<?xml-stylesheet encoding=\"windows-1251\"?><rss/>", kCodePageUtf8, "", false},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"", kCodePageUtf8, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const TTextDecoding d = ChooseDecoding(c.body);
        EXPECT_EQ(d.CodePage, c.codePage);
        EXPECT_EQ(d.Declared, c.declared);
        EXPECT_EQ(d.DeclaredUnknown, c.unknown);
        EXPECT_FALSE(d.Utf16);
    }
}

// A byte order mark of either order is enough, and so is the declared name alone, as in the third
// body, whose bytes are plain ASCII.
TEST(PreviewDecoding, Utf16IsRecognisedAndNotRead) {
    // The lengths are passed because the texts contain zero bytes. Built from the pointer alone,
    // the first string would end after "<" and the second after its byte order mark.
    for (const std::string& body : {std::string("\xFF\xFE<\0r\0", 6), std::string("\xFE\xFF\0<\0r", 6),
                                   std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss/>")}) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(ChooseDecoding(body).Utf16);
    }
    // Fourteen bytes: the mark and six two-byte characters. Unlike the PreviewRead tests, this one
    // calls ReadChannel without XMLNewsInitialize, and the failure it expects is about the
    // encoding, not the format.
    TMemoryStream stream(std::string_view("\xFF\xFE<\0r\0s\0s\0/\0>\0", 14));
    const TPreviewContent c = ReadChannel(stream);
    EXPECT_FALSE(c.Read);
    EXPECT_EQ(c.Failure, Utf16Text());
}

// The rows sit on the edges of the allowed ranges: F4 8F BF BF is the last code point accepted and
// F4 90 80 80 the first one refused. E0 80 AF and ED A0 80 have well-formed continuation bytes and
// fail only because of the value they encode.
TEST(PreviewDecoding, Utf8ValidityFollowsTheStandard) {
    struct Case {
        // Made from a literal without a length, so a row with a zero byte in it would be cut
        // there; such a row needs an explicit length.
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},                   // U+00E9
        {"\xE2\x82\xAC", true},               // U+20AC
        {"\xF0\x9F\x98\x80", true},           // U+1F600
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
        {"\xC3", false},                      // cut short
        {"\xE2\x82", false},                  // cut short
        {"\xC0\xAF", false},                  // overlong "/"
        {"\xE0\x80\xAF", false},              // overlong "/"
        {"\xED\xA0\x80", false},              // a surrogate
        {"\xF4\x90\x80\x80", false},          // above U+10FFFF
        {"\x80", false},                      // a lone continuation byte
        {"\xC3\x28", false},                  // a lead byte without its continuation
        {"Caf\xE9", false},                   // Latin-1
        {"\xFE\xFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

// Without a system to convert hosts beyond ASCII, such links are refused;
// under Wine the same table runs with Windows' conversion and URL parser.
TEST(PreviewLinks, OnlyTheSafeFormOfAnHttpOrHttpsLinkOpens) {
    for (const testlinks::WebLinkCase& c : testlinks::kWebLinkCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.link)));
        const TWebLink l = WebLinkForm(c.link);
        // A null opened marks a link that must be refused. A row marked idn has a host that needs
        // converting, and no conversion is passed here, so it goes to the refusal checks as well,
        // even if it has an opened form.
        if (c.opened && !c.idn) {
            EXPECT_EQ(l.Url, c.opened);
            EXPECT_EQ(l.Refusal, "");
            continue;
        }
        EXPECT_EQ(l.Url, L"");
        // Only a part of the refusal is compared, so the text around the reason may change without
        // touching the table.
        EXPECT_NE(l.Refusal.find(c.why), std::string::npos) << l.Refusal;
    }
}

TEST(PreviewLinks, TheSafeFormIsPrintableAsciiAndReadsBackAsItself) {
    for (const testlinks::WebLinkCase& c : testlinks::kWebLinkCases) {
        const TWebLink l = WebLinkForm(c.link);
        // A refused link has an empty Url and no form to check. The idn rows drop out here too,
        // since this call passes no conversion.
        if (l.Url.empty()) continue;
        SCOPED_TRACE(testing::PrintToString(l.Url));
        // The range is 0x21 to 0x7E, so a blank is excluded along with the control characters; the
        // quote and the backslash are printable and have to be named separately.
        for (const wchar_t ch : l.Url) EXPECT_TRUE(ch > 0x20 && ch < 0x7F && ch != L'"' && ch != L'\\');
        // Opened again, the form is its own: nothing is escaped twice.
        EXPECT_EQ(WebLinkForm(l.Url).Url, l.Url);
    }
}

// Host comes back in lower case and without the port, and an IPv6 address keeps its brackets. The
// last row uses 65535, the highest port there is.
TEST(PreviewLinks, TheParts) {
    struct Case {
        const wchar_t* link;
        bool https;
        const wchar_t* host;
        // Zero when the link names no port; the scheme's default is not filled in.
        unsigned port;
    };
    const Case cases[] = {
        {L"http://Example.COM/x", false, L"example.com", 0},
        {L"HTTPS://example.com:8443", true, L"example.com", 8443},
        {L"http://[::1]:8080/", false, L"[::1]", 8080},
        {L"https://[2001:DB8::1]/", true, L"[2001:db8::1]", 0},
        {L"http://127.0.0.1:65535/", false, L"127.0.0.1", 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.link)));
        const TWebLink l = WebLinkForm(c.link);
        EXPECT_EQ(l.Https, c.https);
        EXPECT_EQ(l.Host, c.host);
        EXPECT_EQ(l.Port, c.port);
    }
}

TEST(PreviewLinks, AHostBeyondAsciiOpensInTheFormItsConversionGives) {
    std::vector<std::wstring> asked;
    // The conversion's answer is checked like any host: one that is not a
    // host name is refused, and one that fails refuses the link.
    std::wstring answer = L"xn--bcher-kva.example";
    // Both variables are captured by reference: assigning a new text to answer changes what the
    // next conversion returns, and asked records each host handed over. The host arrives as a
    // view, so emplace_back makes a copy that outlives the call.
    const THostToAscii convert = [&](std::wstring_view host) {
        asked.emplace_back(host);
        return answer;
    };
    TWebLink l = WebLinkForm(L"http://b\u00FCcher.example:81/\u00FC", convert);
    // The two non-ASCII parts go different ways. The host is replaced by the conversion's answer,
    // while the path's U+00FC becomes its UTF-8 bytes C3 BC, each percent-escaped. The port 81
    // stays between them.
    EXPECT_EQ(l.Url, L"http://xn--bcher-kva.example:81/%C3%BC");
    EXPECT_EQ(l.Host, L"xn--bcher-kva.example");
    // The conversion sees the host alone, without scheme, port or path, and still unescaped.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"b\u00FCcher.example"}));
    // An ASCII host is not handed to it.
    EXPECT_EQ(WebLinkForm(L"http://example.com/\u00FC", convert).Url, L"http://example.com/%C3%BC");
    EXPECT_EQ(asked.size(), 1u);
    for (const wchar_t* bad : {L"", L"evil.example/bank.example", L"a b.example", L"0x7f.1", L"\u00FC.example"}) {
        answer = bad;
        SCOPED_TRACE(testing::PrintToString(answer));
        l = WebLinkForm(L"http://b\u00FCcher.example/", convert);
        EXPECT_EQ(l.Url, L"");
        EXPECT_FALSE(l.Refusal.empty());
    }
}

TEST(PreviewLinks, ALinkLongerThanTheSystemHandsOnIsRefused) {
    const std::wstring head = L"http://example.com/";
    // Exactly the limit, head included, so the limit itself is allowed and one more character is
    // refused.
    const std::wstring longest = head + std::wstring(kMaxWebLinkLength - head.size(), L'a');
    EXPECT_EQ(WebLinkForm(longest).Url, longest);
    EXPECT_EQ(WebLinkForm(longest + L"a").Url, L"");
    // Counted after escaping: each of these becomes six characters.
    const std::wstring escaped = head + std::wstring((kMaxWebLinkLength - head.size()) / 6 + 1, L'\u00E9');
    // The head has 19 characters. With the limit at 2083, as the message says, 2064 remain; 2064 /
    // 6 + 1 is 345 characters, which escape to 2070 and make 2089 in all. Unescaped, the link has
    // only 364, so a check made before escaping would let it through.
    EXPECT_NE(WebLinkForm(escaped).Refusal.find("longer than 2083"), std::string::npos);
}

TEST(PreviewTexts, EachFailureSaysWhyInPlainEnglish) {
    // FetchFailureText gets these default limits, and the rows expect 10 redirects and 32768 KB
    // with them; changing the defaults can call for new texts here.
    const TFetchLimits limits;
    struct Case {
        // The braces give the kind of failure, the HTTP status and the system's error code. The
        // kind decides which number is used: TooLarge carries status 200 and its text does not
        // mention it. A connection error without a sentence of its own, such as 12345, gets the
        // general one with the number added.
        TFetchOutcome outcome;
        std::string text;
    };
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
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FetchFailureText(c.outcome, limits), c.text);
    }
    // The two timeouts differ so that each text shows which one it used: the connect timeout while
    // requesting, 2000 ms as 2 seconds, and the silence timeout while receiving, 45000 ms as 45
    // seconds.
    TFetchLimits mine;
    mine.ConnectTimeoutMs = 2000;
    mine.SilenceTimeoutMs = 45000;
    EXPECT_EQ(GaveUpText(TFetchVerdict::TimedOut, TFetchStage::Requesting, mine),
              "The server did not answer within 2 seconds.");
    EXPECT_EQ(GaveUpText(TFetchVerdict::TimedOut, TFetchStage::Receiving, mine),
              "The server sent nothing more for 45 seconds.");
    EXPECT_EQ(GaveUpText(TFetchVerdict::Stopped, TFetchStage::Receiving, mine), "Cancelled.");
    EXPECT_EQ(NotAChannelText("html"),
              "This is not a channel format this program reads: the document's root element is <html>.");
    EXPECT_EQ(NotAChannelText(""), "The document has no root element.");
    EXPECT_EQ(MalformedText("Error in the XML document: text outside an element", 12),
              "The document is not well-formed XML. Error in the XML document: text outside an element (at byte 12).");
    EXPECT_EQ(FetchProgressText(TFetchStage::Requesting, 0), "Connecting...");
    EXPECT_EQ(FetchProgressText(TFetchStage::Receiving, 300), "Downloading: 300 bytes received...");
    // 10 * 1024 bytes read as 10 KB, while 300 stay bytes. The point where the unit changes lies
    // somewhere between and is not fixed by this test.
    EXPECT_EQ(FetchProgressText(TFetchStage::Receiving, 10 * 1024), "Downloading: 10 KB received...");
}

TEST(PreviewTexts, EveryToolkitMessageHasItsOwnEnglishText) {
    using namespace xmlmsg;
    // This list is kept by hand. A message added to the toolkit is checked for an English text
    // only once it is added here or to the messages below.
    const char* readerTexts[] = {kUnexpectedEnd, kUnknownSpecial, kTextOutside,   kPiNoName,      kPiEnd,
                                 kDoctypeNoName, kDoctypeEnd,     kCommentEnd,    kCDataBrackets, kCDataEnd,
                                 kStartTagEnd,   kStartTagNoName, kEmptyTagEnd,   kAttrEquals,    kAttrNoName,
                                 kAttrNoValue,   kAttrExpected,   kEndTagMismatch, kEndTagEnd,    kEndTagNoName};
    std::vector<std::string> messages;
    // The reader's errors carry a common prefix and the four after them do not, so the translation
    // has to handle both shapes.
    for (const char* t : readerTexts) messages.push_back(std::string(kReaderPrefix) + t);
    for (const char* t : {kChildNotFound, kTwoLists, kBadConstruct, kTagsDiffer}) messages.push_back(t);
    // This message and the ones after it have a variable part, a number or a node's kind. They are
    // completed here as samples, because the translation has to find the fixed part and carry the
    // variable part over.
    messages.push_back(std::string(kTooDeep) + "4096)");
    messages.push_back(std::string(kCannotSetValue) + "\"element\"");
    messages.push_back(std::string(kCannotSetText) + "\"document\"");
    messages.push_back(std::string(kNode) + "\"text\"" + kNoChildren);
    messages.push_back(std::string(kNode) + "\"element\"" + kNoChildOfKind + "\"documenttype\"");
    std::set<std::string> seen;
    for (const std::string& m : messages) {
        const std::string english = XmlMessageInEnglish(m);
        SCOPED_TRACE(english);
        EXPECT_TRUE(IsPlainAscii(english));
        // A text the translation does not know gets a general answer. Comparing with that answer
        // catches a message that has no translation of its own.
        EXPECT_NE(english, XmlMessageInEnglish("not a message of the toolkit"));
        // insert reports false in second when the text is already in the set, which means two
        // different messages became the same English sentence.
        EXPECT_TRUE(seen.insert(english).second) << "two messages read the same";
    }
    EXPECT_EQ(XmlMessageInEnglish(std::string(kReaderPrefix) + kEndTagMismatch),
              "Error in the XML document: the end tag does not match the start tag");
    EXPECT_EQ(XmlMessageInEnglish(std::string(kTooDeep) + "4096)"), "XML: elements nested too deeply (more than 4096)");
    EXPECT_EQ(XmlMessageInEnglish(std::string(kNode) + "\"element\"" + kNoChildOfKind + "\"documenttype\""),
              "XML: a node \"element\" cannot hold a child node \"documenttype\"");
    // Bytes beyond ASCII in an unknown reader text must not reach the result, even though the
    // prefix before them is recognised.
    EXPECT_TRUE(IsPlainAscii(XmlMessageInEnglish(std::string(kReaderPrefix) + "\xE0\xE1")));
}

// Sets up the channel parsers before each test and releases them after it. Google Test runs
// TearDown even when an ASSERT ends the test body early, so the two calls stay paired.
class PreviewRead : public ::testing::Test {
protected:
    void SetUp() override { XMLNewsInitialize(); }
    void TearDown() override { XMLNewsFinalize(); }
    // The stream is gone when this returns, and callers often pass a temporary body, so the result
    // has to own its texts rather than point into either.
    static TPreviewContent Read(const std::string& body) {
        TMemoryStream stream(body);
        return ReadChannel(stream);
    }
};

TEST_F(PreviewRead, EachFormatGivesItsChannelAndItemsInDocumentOrder) {
    for (const preview_feeds::TFeed& f : preview_feeds::Feeds()) {
        SCOPED_TRACE(f.name);
        const TPreviewContent c = Read(f.body);
        ASSERT_TRUE(c.Read) << c.Failure;
        EXPECT_EQ(c.Format, f.name);
        EXPECT_EQ(c.Title, f.title);
        EXPECT_EQ(c.Description, f.description);
        // Stops the test on a different count, because the loop below indexes both lists with the
        // same i.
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
    // Offsets count bytes from zero. In "<rss a></rss>" the "a" is byte 5 and the ">" found in
    // place of "=" is byte 6; the open comment is noticed at 14, the length of the body.
    // "rssfeeds" shows that a root name must match whole, not just begin like "rss". The WDDX row
    // announces three rows and its field holds one.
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
        // A failed read leaves no items, so there is never part of a list next to an error text.
        EXPECT_TRUE(got.Items.empty());
    }
}

TEST_F(PreviewRead, TheDecodingTravelsWithTheUndecodedText) {
    const TPreviewContent c = Read("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                                   "<rss><channel><title>\xCF\xF0\xE8\xE2\xE5\xF2</title></channel></rss>");
    ASSERT_TRUE(c.Read);
    // The title is still the six windows-1251 bytes; as UTF-8 it would be twelve. Whoever shows it
    // has to convert it with Decoding.CodePage.
    EXPECT_EQ(c.Title, "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(c.Decoding.CodePage, 1251u);
}

// A channel with more items than a preview lists: the first ones, in order,
// and the count of all of them for the status line.
TEST_F(PreviewRead, AHugeChannelListsItsFirstItemsAndCountsThemAll) {
    std::string body = "<rss><channel><title>Many</title>";
    // Two above the limit, so that the total and the number listed cannot be mistaken for each
    // other.
    const size_t total = kPreviewMaxItems + 2;
    for (size_t i = 0; i < total; ++i)
        body += "<item><title>" + std::to_string(i) + "</title><link>http://h/" + std::to_string(i) + "</link></item>";
    body += "</channel></rss>";
    const TPreviewContent c = Read(body);
    ASSERT_TRUE(c.Read) << c.Failure;
    EXPECT_EQ(c.TotalItems, total);
    // An ASSERT because front and back below are undefined on an empty list.
    ASSERT_EQ(c.Items.size(), kPreviewMaxItems);
    EXPECT_EQ(c.Items.front().Title, "0");
    // Titles count from 0, so the last item listed carries the limit minus one.
    EXPECT_EQ(c.Items.back().Title, std::to_string(kPreviewMaxItems - 1));
    // Below the limit nothing is left out, and the total equals the number of items in the feed.
    EXPECT_EQ(Read(preview_feeds::Feeds().front().body).TotalItems, preview_feeds::Feeds().front().items.size());
}

// The first number is what is listed, the second what the channel holds. "of" appears only when
// they differ, and the singular only for exactly one, so zero takes the plural.
TEST(PreviewTexts, ItemCountSaysWhenNotAllAreListed) {
    EXPECT_EQ(ItemCountText(0, 0), "0 items");
    EXPECT_EQ(ItemCountText(1, 1), "1 item");
    EXPECT_EQ(ItemCountText(12, 12), "12 items");
    EXPECT_EQ(ItemCountText(5000, 157833), "5000 of 157833 items");
}
