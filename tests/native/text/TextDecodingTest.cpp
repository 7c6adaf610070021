// The decoding of a document's bytes: the code page its declaration names
// (the system's table first, the aliases after), UTF-16 known by its first
// bytes, UTF-8 mislabelled as Latin, and the name the status line gives it.
#include "text/TextDecoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeCharsets.h"
#include "tests/support/Utf16Feed.h"

using utf16_feed::kUtf16Feed;
using utf16_feed::Utf16Of;
using fake_charsets::TFakeCharsets;

TEST(TextDecoding, TheDeclarationNamesTheCodePageAndTheBytesDecideWithoutOne) {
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
TEST(TextDecoding, TheSystemsTableOfCharsetsDecides) {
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

TEST(TextDecoding, EncodingNamesAndTheirAliases) {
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

TEST(TextDecoding, Utf16IsKnownByItsOrderMarkOrItsFirstCharacters) {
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

TEST(TextDecoding, TheStatusLineNamesTheDecodingUsed) {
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

// Which code page a name means, of those the table converts: its own names
// first, the aliases after, and the nearest convertible code page for one it
// cannot convert.
TEST(TextDecoding, TheNearestCodePageTheTableConverts) {
    TFakeCharsets table;
    table.Names = {{"x-table-only", 1251}, {"koi8-r", 936}};
    EXPECT_EQ(ConvertibleCodePageOf(table, "x-table-only"), 1251u);
    EXPECT_EQ(ConvertibleCodePageOf(table, "koi8-r"), 936u);  // the table's answer wins
    EXPECT_EQ(ConvertibleCodePageOf(table, "windows-1251"), 1251u);  // an alias it lacks
    EXPECT_EQ(ConvertibleCodePageOf(table, "GB18030"), 936u);        // gives way to GBK
    EXPECT_EQ(ConvertibleCodePageOf(table, "HZ-GB-2312"), 52936u);   // read through GB2312
    EXPECT_EQ(ConvertibleCodePageOf(table, "ISO-2022-JP"), 50220u);
    EXPECT_EQ(ConvertibleCodePageOf(table, "UTF-16"), kCodePageUtf16);
    EXPECT_EQ(ConvertibleCodePageOf(table, "KOI8-U"), 0u);  // known, but not convertible here
    EXPECT_EQ(ConvertibleCodePageOf(table, "x-no-such"), 0u);
    table.Gbk = false;
    table.Iso2022Jp = false;
    EXPECT_EQ(ConvertibleCodePageOf(table, "GB18030"), 0u);
    EXPECT_EQ(ConvertibleCodePageOf(table, "HZ-GB-2312"), 0u);
    EXPECT_EQ(ConvertibleCodePageOf(table, "ISO-2022-JP"), 0u);
}

TEST(TextDecoding, TheTextIsDecodedOnceAsTheLoaderReadsIt) {
    TFakeCharsets table;
    struct Case {
        std::string body;
        bool converted;
        std::string text;  // when converted
        std::string name;
    };
    const std::string jis = "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><t>\x1B$B<R&!\x1B(B &amp;</t>";
    const std::string hz = "<?xml version=\"1.0\" encoding=\"HZ-GB-2312\"?><t>~{4s<R~}~~&!~\n</t>";
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>Caf\xC3\xA9</t>", false, "", "UTF-8"},
        {"<t>plain</t>", false, "", "UTF-8"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>\xCF\xF0\xE8</t>", true,
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>\xD0\x9F\xD1\x80\xD0\xB8</t>", "windows-1251"},
        {jis, true, "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><t>\xE7\xA4\xBE\xCE\x91 &amp;</t>",
         "ISO-2022-JP (code page 50220)"},
        // "~~" is a tilde; a tilde before a line break joins the lines.
        {hz, true, "<?xml version=\"1.0\" encoding=\"HZ-GB-2312\"?><t>\xE5\xA4\xA7\xE5\xAE\xB6~&!</t>",
         "HZ-GB-2312 (code page 52936)"},
        {Utf16Of("<t>Caf\xC3\xA9</t>", false, true), true, "<t>Caf\xC3\xA9</t>", "UTF-16"},
        // Not UTF-8 and undeclared: the system's code page.
        {"<t>\x41\x42</t>\xFF", true, "<t>AB</t>\xEF\xBF\xBD", "the system's code page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.body));
        const TDecodedText d = DecodeText(c.body, table);
        EXPECT_EQ(d.Converted, c.converted);
        EXPECT_EQ(d.Text, c.text);
        EXPECT_EQ(d.Name, c.name);
        EXPECT_EQ(d.Name, DecodingName(d.Decoding));
    }
}

TEST(TextDecoding, AConversionThatFailsGivesWayToTheAnsiCodePageThenToLatin1) {
    // The portable table does not convert windows-1252; its ANSI code page
    // is Latin-1, byte for character.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><t>\xE9</t>";
    TDecodedText d = DecodeText(latin, PortableCharsets());
    EXPECT_TRUE(d.Converted);
    EXPECT_EQ(d.Decoding.CodePage, kCodePageWindows1252);
    EXPECT_EQ(d.ConvertedFrom, kCodePageAnsi);
    EXPECT_EQ(d.Text, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><t>\xC3\xA9</t>");
    // A table that converts nothing: still byte for character.
    TFakeCharsets table;
    table.Ansi = false;
    d = DecodeText("<t>\xE9</t>", table);
    EXPECT_EQ(d.ConvertedFrom, kCodePageLatin1);
    EXPECT_EQ(d.Text, "<t>\xC3\xA9</t>");
}

TEST(TextDecoding, AnOffsetInTheTextPointsAtTheSameCharacterInTheDocument) {
    TFakeCharsets table;
    const std::string body = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>\xCF\xF0\xE8</u>";
    const TDecodedText d = DecodeText(body, table);
    ASSERT_TRUE(d.Converted);
    const size_t inText = d.Text.find("</u>"), inBody = body.find("</u>");
    ASSERT_NE(inText, inBody);  // three letters of two bytes each came before
    EXPECT_EQ(BodyOffsetOf(d, body, table, static_cast<int64_t>(inText)), static_cast<int64_t>(inBody));
    EXPECT_EQ(BodyOffsetOf(d, body, table, 5), 5);
    EXPECT_EQ(BodyOffsetOf(d, body, table, -1), -1);
    // A long body is taken in pieces; one in ISO-2022-JP is searched from
    // its start, and the offset lands on the shift that leads to "</u>".
    std::string longBody = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>";
    while (longBody.size() < 300000) longBody += "\xCF\xF0<b>\xE8</b>\n";
    const std::string jis = "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><t>\x1B$B<R&!\x1B(B</u>";
    const struct {
        std::string body;
        size_t at;
    } cases[] = {{longBody + "</u>", longBody.size()},
                 {longBody + "\xCF</u>" + longBody, longBody.size() + 1},
                 {jis, jis.find("\x1B(B</u>")}};
    for (const auto& c : cases) {
        const TDecodedText decoded = DecodeText(c.body, table);
        ASSERT_TRUE(decoded.Converted);
        EXPECT_EQ(BodyOffsetOf(decoded, c.body, table, static_cast<int64_t>(decoded.Text.find("</u>"))),
                  static_cast<int64_t>(c.at));
    }
    // A byte order mark before text that is not UTF-8 is no text, and the
    // offset still counts it.
    const std::string marked = "\xEF\xBB\xBF<t>\xCF</u>";
    const TDecodedText markedText = DecodeText(marked, table);
    EXPECT_EQ(markedText.Text, "<t>\xEF\xBF\xBD</u>");  // the fake's ANSI has no letters
    EXPECT_EQ(BodyOffsetOf(markedText, marked, table, 6), 7);
    const std::string plain = "<t></u>";
    EXPECT_EQ(BodyOffsetOf(DecodeText(plain, table), plain, table, 4), 4);
    const std::string utf16 = Utf16Of("<t></u>", false, true);
    EXPECT_EQ(BodyOffsetOf(DecodeText(utf16, table), utf16, table, 4), -1);
}
