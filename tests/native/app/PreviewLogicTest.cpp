// The channel preview's decisions: the decoding of its text, the links it
// may open, the texts it shows when there is nothing to show, and the
// channel it reads from a body in each format.
#include "app/PreviewLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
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

bool IsPlainAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

}  // namespace

TEST(PreviewDecoding, TheDeclarationNamesTheCodePageAndTheBytesDecideWithoutOne) {
    struct Case {
        const char* body;
        unsigned codePage;
        const char* declared;
        bool unknown;
        bool mislabelled;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss/>", kCodePageUtf8, "UTF-8", false, false},
        {"<?xml version='1.0' encoding='utf-8'?><rss/>", kCodePageUtf8, "utf-8", false, false},
        {"<?xml version=\"1.0\"   encoding = \"windows-1251\" ?><rss>\xCF\xF0\xE8</rss>", 1251, "windows-1251", false,
         false},
        {"<?xml version=\"1.0\" encoding=\"Windows-1252\"?><rss/>", 1252, "Windows-1252", false, false},
        {"<?xml version=\"1.0\" encoding=\"windows-1250\"?><rss/>", 1250, "windows-1250", false, false},
        {"<?xml version=\"1.0\" encoding=\"windows-1258\"?><rss/>", 1258, "windows-1258", false, false},
        {"<?xml version=\"1.0\" encoding=\"cp1253\"?><rss/>", 1253, "cp1253", false, false},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><rss>\xF0\xD2\xC9</rss>", 20866, "KOI8-R", false, false},
        {"<?xml version=\"1.0\" encoding=\"koi8-u\"?><rss/>", 21866, "koi8-u", false, false},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><rss>\xC4\xE3</rss>", 936, "GB2312", false, false},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><rss/>", 932, "Shift_JIS", false, false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><rss/>", 28592, "ISO-8859-2", false, false},
        // ISO-8859-1 and US-ASCII are read as windows-1252, as browsers do.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss>it\x92s</rss>", 1252, "ISO-8859-1", false, false},
        {"<?xml version=\"1.0\" encoding=\"us-ascii\"?><rss/>", 1252, "us-ascii", false, false},
        // Declared as one of those three, but the bytes are UTF-8 with
        // multi-byte sequences: UTF-8.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss>Caf\xC3\xA9</rss>", kCodePageUtf8, "ISO-8859-1", false,
         true},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><rss>\xE2\x80\x99</rss>", kCodePageUtf8, "windows-1252",
         false, true},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><rss>\xD0\x9D</rss>", kCodePageUtf8, "US-ASCII", false, true},
        // Other encodings are what they declare, valid UTF-8 or not.
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss>\xD0\x9D</rss>", 1251, "windows-1251", false, false},
        // A UTF-8 byte order mark before the declaration.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss/>", 1251, "windows-1251", false, false},
        // No declaration: valid UTF-8 is UTF-8, anything else the ANSI code page.
        {"<rss><title>Caf\xC3\xA9</title></rss>", kCodePageUtf8, "", false, false},
        {"<rss><title>Caf\xE9</title></rss>", kCodePageAnsi, "", false, false},
        {"<?xml version=\"1.0\"?><rss>\xE9</rss>", kCodePageAnsi, "", false, false},
        // Declared, but not known: decided by the bytes, and said so.
        {"<?xml version=\"1.0\" encoding=\"x-no-such\"?><rss>\xF0</rss>", kCodePageAnsi, "x-no-such", true, false},
        {"<?xml version=\"1.0\" encoding=\"x-no-such\"?><rss/>", kCodePageUtf8, "x-no-such", true, false},
        // UTF-16 declared in single bytes is not what it says.
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss/>", kCodePageUtf8, "UTF-16", true, false},
        // Not a declaration: "encoding" inside the document, or a name that
        // only starts like "xml".
        {"<rss encoding=\"windows-1251\">\xE9</rss>", kCodePageAnsi, "", false, false},
        {"<?xml-stylesheet encoding=\"windows-1251\"?><rss/>", kCodePageUtf8, "", false, false},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"", kCodePageUtf8, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const TTextDecoding d = ChooseDecoding(c.body);
        EXPECT_EQ(d.CodePage, c.codePage);
        EXPECT_EQ(d.Declared, c.declared);
        EXPECT_EQ(d.DeclaredUnknown, c.unknown);
        EXPECT_EQ(d.Mislabelled, c.mislabelled);
        EXPECT_FALSE(d.Utf16);
    }
}

// The system's table of charsets comes first: what it answers is used, and
// a name it does not know is not read, whatever our own table would say.
TEST(PreviewDecoding, TheSystemsTableOfCharsetsDecides) {
    const TCharsetLookup system = [](std::string_view name) -> unsigned {
        if (name == "x-system-only") return 20866;
        if (name == "iso-8859-1") return kCodePageLatin1;
        return 0;
    };
    const TTextDecoding known = ChooseDecoding("<?xml version=\"1.0\" encoding=\"x-system-only\"?><rss/>", system);
    EXPECT_EQ(known.CodePage, 20866u);
    EXPECT_FALSE(known.DeclaredUnknown);
    const TTextDecoding latin = ChooseDecoding("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><rss>\xE9</rss>", system);
    EXPECT_EQ(latin.CodePage, kCodePageWindows1252);
    const TTextDecoding unknown = ChooseDecoding("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><rss/>", system);
    EXPECT_TRUE(unknown.DeclaredUnknown);
    EXPECT_EQ(unknown.CodePage, kCodePageUtf8);
}

TEST(PreviewDecoding, EncodingNamesAndTheirAliases) {
    struct Case {
        const char* name;
        unsigned codePage;
    };
    const Case cases[] = {
        {"UTF-8", 65001},        {"utf8", 65001},          {"KOI8-R", 20866},       {"koi8r", 20866},
        {"csKOI8R", 20866},      {"KOI8-U", 21866},        {"GB2312", 936},         {"GBK", 936},
        {"gb18030", 54936},      {"EUC-CN", 936},          {"Big5", 950},           {"big5-hkscs", 950},
        {"Shift_JIS", 932},      {"shift-jis", 932},       {"x-sjis", 932},         {"EUC-JP", 51932},
        {"iso-2022-jp", 50220},  {"EUC-KR", 949},          {"ks_c_5601-1987", 949}, {"ISO-8859-1", 28591},
        {"iso_8859-2", 28592},   {"ISO8859-5", 28595},     {"iso-8859-7", 28597},   {"ISO-8859-9", 28599},
        {"ISO-8859-10", 28600},  {"ISO-8859-11", 874},     {"ISO-8859-13", 28603},  {"iso-8859-15", 28605},
        {"ISO-8859-16", 28606},  {"latin1", 28591},        {"Latin2", 28592},       {"windows-874", 874},
        {"TIS-620", 874},        {"windows-1251", 1251},   {"CP1252", 1252},        {"ibm866", 866},
        {"cp866", 866},          {"US-ASCII", 20127},      {"ascii", 20127},        {"macintosh", 10000},
        {"x-mac-cyrillic", 10007}, {"mac-cyrillic", 10007}, {"UTF-16", 1200},     {"UTF-16BE", 1201},
        {"utf-7", 65000},
        // Not encodings.
        {"", 0},                 {"iso-8859-12", 0},       {"iso-8859-17", 0},      {"iso-8859-", 0},
        {"windows-", 0},         {"cp12", 0},              {"cp125x", 0},           {"koi9-r", 0},
        {"utf-9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodePageOfName(c.name), c.codePage);
    }
}

namespace {

// `utf8` (ASCII and two-byte letters here) as UTF-16 bytes.
std::string Utf16Of(const std::string& utf8, bool bigEndian, bool bom) {
    std::string out;
    auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    if (bom) unit(0xFEFF);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            unit(c);
        } else {
            unit(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu));
            ++i;
        }
    }
    return out;
}

const char kUtf16Feed[] =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss version=\"2.0\"><channel><title>Caf\xC3\xA9 "
    "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8</title><item><title>\xC3\x9C" "ber</title>"
    "<link>http://u16.example/1</link></item></channel></rss>";

}  // namespace

TEST(PreviewDecoding, Utf16IsKnownByItsOrderMarkOrItsFirstCharacters) {
    for (const bool bigEndian : {false, true}) {
        for (const bool bom : {true, false}) {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + (bom ? ", with a BOM" : ""));
            const TTextDecoding d = ChooseDecoding(Utf16Of(kUtf16Feed, bigEndian, bom));
            EXPECT_TRUE(d.Utf16);
            EXPECT_EQ(d.BigEndian, bigEndian);
            EXPECT_EQ(d.Declared, "UTF-16");
            EXPECT_EQ(d.CodePage, kCodePageUtf8);
            EXPECT_EQ(DecodingName(d), "UTF-16");
        }
    }
    // Without a declaration, a document without a BOM still starts with "<".
    EXPECT_TRUE(ChooseDecoding(Utf16Of("<rss/>", false, false)).Utf16);
    EXPECT_TRUE(ChooseDecoding(Utf16Of("<rss/>", true, false)).Utf16);
}

TEST(PreviewDecoding, Utf16BecomesUtf8) {
    struct Case {
        std::string bytes;
        bool bigEndian;
        std::string utf8;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE" "A\0\xE9\0", 6), false, "A\xC3\xA9"},
        {std::string("\xFE\xFF\0A\0\xE9", 6), true, "A\xC3\xA9"},
        {std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},          // a surrogate pair
        {std::string("\x3D\xD8" "A\0", 4), false, "\xEF\xBF\xBD" "A"},            // a high surrogate alone
        {std::string("\x00\xDE" "A\0", 4), false, "\xEF\xBF\xBD" "A"},            // a low surrogate alone
        {std::string("A\0B", 3), false, "A\xEF\xBF\xBD"},                         // cut short
        {std::string("\xAC\x20\x41\x04", 4), false, "\xE2\x82\xAC\xD1\x81"},
        {std::string(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Utf16ToUtf8(c.bytes, c.bigEndian), c.utf8);
    }
}

TEST(PreviewDecoding, TheStatusLineNamesTheDecodingUsed) {
    struct Case {
        const char* body;
        const char* name;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss/>", "UTF-8"},
        {"<rss/>", "UTF-8"},
        {"<rss>\xE9</rss>", "the system's code page"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss/>", "windows-1251"},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><rss/>", "KOI8-R (code page 20866)"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss>\xE9</rss>", "ISO-8859-1 (read as windows-1252)"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss>\xC3\xA9</rss>",
         "UTF-8 (declared \"ISO-8859-1\", but the text is UTF-8)"},
        {"<?xml version=\"1.0\" encoding=\"x-no-such\"?><rss>\xE9</rss>",
         "shown as the system's code page (the declared \"x-no-such\" is not read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(DecodingName(ChooseDecoding(c.body)), c.name);
    }
}

TEST(PreviewDecoding, Utf8ValidityFollowsTheStandard) {
    struct Case {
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
        if (c.opened && !c.idn) {
            EXPECT_EQ(l.Url, c.opened);
            EXPECT_EQ(l.Refusal, "");
            continue;
        }
        EXPECT_EQ(l.Url, L"");
        EXPECT_NE(l.Refusal.find(c.why), std::string::npos) << l.Refusal;
    }
}

TEST(PreviewLinks, TheSafeFormIsPrintableAsciiAndReadsBackAsItself) {
    for (const testlinks::WebLinkCase& c : testlinks::kWebLinkCases) {
        const TWebLink l = WebLinkForm(c.link);
        if (l.Url.empty()) continue;
        SCOPED_TRACE(testing::PrintToString(l.Url));
        for (const wchar_t ch : l.Url) EXPECT_TRUE(ch > 0x20 && ch < 0x7F && ch != L'"' && ch != L'\\');
        // Opened again, the form is its own: nothing is escaped twice.
        EXPECT_EQ(WebLinkForm(l.Url).Url, l.Url);
    }
}

TEST(PreviewLinks, TheParts) {
    struct Case {
        const wchar_t* link;
        bool https;
        const wchar_t* host;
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
    const THostToAscii convert = [&](std::wstring_view host) {
        asked.emplace_back(host);
        return answer;
    };
    TWebLink l = WebLinkForm(L"http://b\u00FCcher.example:81/\u00FC", convert);
    EXPECT_EQ(l.Url, L"http://xn--bcher-kva.example:81/%C3%BC");
    EXPECT_EQ(l.Host, L"xn--bcher-kva.example");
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
    const std::wstring longest = head + std::wstring(kMaxWebLinkLength - head.size(), L'a');
    EXPECT_EQ(WebLinkForm(longest).Url, longest);
    EXPECT_EQ(WebLinkForm(longest + L"a").Url, L"");
    // Counted after escaping: each of these becomes six characters.
    const std::wstring escaped = head + std::wstring((kMaxWebLinkLength - head.size()) / 6 + 1, L'\u00E9');
    EXPECT_NE(WebLinkForm(escaped).Refusal.find("longer than 2083"), std::string::npos);
}

TEST(PreviewTexts, EachFailureSaysWhyInPlainEnglish) {
    const TFetchLimits limits;
    struct Case {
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
    EXPECT_EQ(FetchProgressText(TFetchStage::Receiving, 10 * 1024), "Downloading: 10 KB received...");
}

TEST(PreviewTexts, EveryToolkitMessageHasItsOwnEnglishText) {
    using namespace xmlmsg;
    const char* readerTexts[] = {kUnexpectedEnd, kUnknownSpecial, kTextOutside,   kPiNoName,      kPiEnd,
                                 kDoctypeNoName, kDoctypeEnd,     kCommentEnd,    kCDataBrackets, kCDataEnd,
                                 kStartTagEnd,   kStartTagNoName, kEmptyTagEnd,   kAttrEquals,    kAttrNoName,
                                 kAttrNoValue,   kAttrExpected,   kEndTagMismatch, kEndTagEnd,    kEndTagNoName};
    std::vector<std::string> messages;
    for (const char* t : readerTexts) messages.push_back(std::string(kReaderPrefix) + t);
    for (const char* t : {kChildNotFound, kTwoLists, kBadConstruct, kTagsDiffer}) messages.push_back(t);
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
        EXPECT_NE(english, XmlMessageInEnglish("not a message of the toolkit"));
        EXPECT_TRUE(seen.insert(english).second) << "two messages read the same";
    }
    EXPECT_EQ(XmlMessageInEnglish(std::string(kReaderPrefix) + kEndTagMismatch),
              "Error in the XML document: the end tag does not match the start tag");
    EXPECT_EQ(XmlMessageInEnglish(std::string(kTooDeep) + "4096)"), "XML: elements nested too deeply (more than 4096)");
    EXPECT_EQ(XmlMessageInEnglish(std::string(kNode) + "\"element\"" + kNoChildOfKind + "\"documenttype\""),
              "XML: a node \"element\" cannot hold a child node \"documenttype\"");
    EXPECT_TRUE(IsPlainAscii(XmlMessageInEnglish(std::string(kReaderPrefix) + "\xE0\xE1")));
}

class PreviewRead : public ::testing::Test {
protected:
    void SetUp() override { XMLNewsInitialize(); }
    void TearDown() override { XMLNewsFinalize(); }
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
    const Case cases[] = {
        {"<rss><channel></rss>",
         MalformedText("Error in the XML document: the end tag does not match the start tag", -1)},
        {"<html><body/></html>", NotAChannelText("html")},
        {"<?xml version=\"1.0\"?><wddxPacket><data><recordset rowCount=\"3\"><field name=\"url\">"
         "<string>a</string></field></recordset></data></wddxPacket>",
         BrokenChannelText("WDDX")},
    };
    for (const bool bigEndian : {false, true}) {
        for (const bool bom : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.utf8 + (bigEndian ? ", big-endian" : ", little-endian") + (bom ? ", BOM" : ""));
                const TPreviewContent got = Read(Utf16Of(c.utf8, bigEndian, bom));
                EXPECT_FALSE(got.Read);
                EXPECT_EQ(got.Failure, c.failure + " It was read as UTF-16 (" + (bigEndian ? "big" : "little") +
                                           "-endian), as its first bytes ask, and could not be read as such.");
            }
        }
    }
}

std::vector<std::wstring> PaneLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(L"\r\n", start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) return lines;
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
    for (int i = 0; i < 250; ++i) article += L"Sentence " + std::to_wstring(i) + L" of a long article. ";
    EXPECT_EQ(BoundedPaneText(article), article);  // a long paragraph of prose stays whole

    std::wstring words;
    while (words.size() < 1000000) words += L"word" + std::to_wstring(words.size() % 97) + L" ";
    const std::wstring pane = BoundedPaneText(words);
    const std::vector<std::wstring> lines = PaneLines(pane);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), L"[The text goes on for " + std::to_wstring(words.size() - kPreviewPaneMaxChars) +
                                L" more characters, not shown here.]");
    EXPECT_EQ(lines[lines.size() - 2], L"");
    std::wstring joined;
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kPreviewPaneMaxLine);
        if (i + 3 < lines.size()) {
            EXPECT_GT(lines[i].size(), kPreviewPaneMaxLine - 10);
        }
        joined += lines[i] + (i + 3 < lines.size() ? L" " : L"");
    }
    EXPECT_EQ(joined, words.substr(0, kPreviewPaneMaxChars));  // only blanks became line breaks

    const std::wstring run(2500, L'x');
    EXPECT_EQ(PaneLines(BoundedPaneText(L"Link\r\n" + run)),
              (std::vector<std::wstring>{L"Link", run.substr(0, 1000), run.substr(0, 1000), run.substr(0, 500)}));
    EXPECT_EQ(BoundedPaneText(run.substr(0, 1000) + L"\r\nnext"), run.substr(0, 1000) + L"\r\nnext");

    // Surrogate pairs (as UTF-16 units) across the line bound and the cut.
    std::wstring pairs = L"x";
    while (pairs.size() < kPreviewPaneMaxChars + 10) pairs += L"\xD83D\xDE00";
    for (const std::wstring& line : PaneLines(BoundedPaneText(pairs))) {
        if (line.empty()) continue;
        EXPECT_FALSE(line.back() >= 0xD800 && line.back() <= 0xDBFF);
        EXPECT_FALSE(line.front() >= 0xDC00 && line.front() <= 0xDFFF);
    }
}

TEST(PreviewBounds, ACellGetsTheFirstCharactersAndAnEllipsis) {
    const std::wstring line(kPreviewCellMaxChars, L'a');
    EXPECT_EQ(BoundedCellText(line), line);
    EXPECT_EQ(BoundedCellText(line + L"b"), line + L"\u2026");
    EXPECT_EQ(BoundedCellText(std::wstring(1000000, L'c')), std::wstring(kPreviewCellMaxChars, L'c') + L"\u2026");
    const std::wstring pair = line.substr(1) + L"\xD83D\xDE00";
    EXPECT_EQ(BoundedCellText(pair), line.substr(1) + L"\u2026");
    EXPECT_EQ(BoundedCellText(L""), L"");
}

TEST_F(PreviewRead, TheDecodingTravelsWithTheUndecodedText) {
    const TPreviewContent c = Read("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                                   "<rss><channel><title>\xCF\xF0\xE8\xE2\xE5\xF2</title></channel></rss>");
    ASSERT_TRUE(c.Read);
    EXPECT_EQ(c.Title, "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(c.Decoding.CodePage, 1251u);
}

TEST_F(PreviewRead, AUtf16ChannelIsReadInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const TPreviewContent c = Read(Utf16Of(kUtf16Feed, bigEndian, true));
        ASSERT_TRUE(c.Read) << c.Failure;
        EXPECT_EQ(c.Format, "RSS");
        EXPECT_TRUE(c.Decoding.Utf16);
        EXPECT_EQ(c.Decoding.CodePage, kCodePageUtf8);
        EXPECT_EQ(c.Title, "Caf\xC3\xA9 \xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8");
        ASSERT_EQ(c.Items.size(), 1u);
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
    const int64_t now = 1031356801 + 3 * 86400 + 7200;
    const TPreviewContent dated =
        Read("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><rss><channel>"
             "<item><title>a</title><pubDate>Fri, 06 Sep 2002 00:00:01 GMT</pubDate></item>"
             "<item><title>b</title><pubDate>Sat, 07 Sep 2002 00:00:01 GMT</pubDate></item></channel></rss>");
    ASSERT_TRUE(dated.Read);
    EXPECT_EQ(ChannelStatusText(dated, dated.Items.size(), now),
              "RSS channel, 2 items, newest item 3 days old, KOI8-R (code page 20866).");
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
    const size_t total = kPreviewMaxItems + 2;
    for (size_t i = 0; i < total; ++i)
        body += "<item><title>" + std::to_string(i) + "</title><link>http://h/" + std::to_string(i) + "</link></item>";
    body += "</channel></rss>";
    const TPreviewContent c = Read(body);
    ASSERT_TRUE(c.Read) << c.Failure;
    EXPECT_EQ(c.TotalItems, total);
    ASSERT_EQ(c.Items.size(), kPreviewMaxItems);
    EXPECT_EQ(c.Items.front().Title, "0");
    EXPECT_EQ(c.Items.back().Title, std::to_string(kPreviewMaxItems - 1));
    EXPECT_EQ(Read(preview_feeds::Feeds().front().body).TotalItems, preview_feeds::Feeds().front().items.size());
}

TEST(PreviewTexts, ItemCountSaysWhenNotAllAreListed) {
    EXPECT_EQ(ItemCountText(0, 0), "0 items");
    EXPECT_EQ(ItemCountText(1, 1), "1 item");
    EXPECT_EQ(ItemCountText(12, 12), "12 items");
    EXPECT_EQ(ItemCountText(5000, 157833), "5000 of 157833 items");
}
