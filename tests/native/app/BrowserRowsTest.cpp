// The browser's rows as the list shows them: the cells' text, the sort and
// type to find on that text. A directory in ASCII sorts exactly as the
// records always sorted; text beyond ASCII goes by the system's order (here
// a stand-in that folds Cyrillic case, counting how often it is asked).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/BrowserLogic.h"
#include "app/BrowserRows.h"
#include "news/DecodedDocument.h"
#include "news/DirectoryFormats.h"
#include "tests/support/FakeCharsets.h"
#include "tests/support/Utf16Feed.h"
#include "xml/XStream.h"
#include "xml/XXmlDom.h"

namespace {

// The system's order without regard to case, for the scripts these tests
// write: Cyrillic and Latin-1 capitals folded to small letters, then code
// points; punctuation before letters, as the system's order puts it (the
// opposite of the byte order for "_"), so that a mixed rule could go round
// in a circle if it mixed the two.
struct TFakeOrder {
    int* calls;
    static wchar_t Fold(wchar_t c) {
        if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + 32);
        if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 32);
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 32);
        if (c == 0x100) return 0x101;
        return c;
    }
    static int Weight(wchar_t c) {
        c = Fold(c);
        const bool letter = (c >= L'a' && c <= L'z') || c >= 0xC0;
        return letter ? 0x1000 + static_cast<int>(c) : static_cast<int>(c);
    }
    int operator()(std::wstring_view a, std::wstring_view b) const {
        ++*calls;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (Weight(a[i]) != Weight(b[i])) return Weight(a[i]) - Weight(b[i]);
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
};

// The stand-in's sort key: each character's weight in three bytes, so that
// keys compare as the stand-in compares.
struct TFakeKey {
    int* made;
    std::string operator()(std::wstring_view text) const {
        ++*made;
        std::string key;
        for (const wchar_t c : text) {
            const int w = TFakeOrder::Weight(c);
            key += static_cast<char>((w >> 16) & 0xFF);
            key += static_cast<char>((w >> 8) & 0xFF);
            key += static_cast<char>(w & 0xFF);
        }
        return key;
    }
};

void Add(TChannelRecList& list, const std::string& title, const std::string& description = {}) {
    auto rec = NewChannelRec();
    rec->Title = title;
    rec->Description = description;
    rec->URL = "http://x.example/" + std::to_string(list.Count());
    list.Add(std::move(rec));
}

std::vector<std::string> Titles(const TChannelRecList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i].Title);
    return out;
}

}  // namespace

TEST(BrowserCells, ReferencesDecodedBlanksCollapsedOneLine) {
    struct Case {
        const char* record;
        const char* shown;
    };
    const Case cases[] = {
        {"Plain title", "Plain title"},
        {"Caf&eacute; &amp;#8217;s", "Caf\xC3\xA9 \xE2\x80\x99s"},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"AT&T &nosuch;", "AT&T &nosuch;"},
        {"  two\r\n lines\tand  tabs  ", "two lines and tabs"},
        {"\xD0\x9D\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0", "\xD0\x9D\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(BrowserCellText(c.record), c.shown);
    }
}

// Every order of ASCII text, equal keys in another case and prefixes among
// them, comes out exactly as the records' own sort leaves it (the sort is
// not stable, so the very same steps are needed), and the system's order is
// never asked. Every other round one row is beyond ASCII (last either way),
// so that the others go through the comparison of shown texts rather than
// the records' own sort.
TEST(BrowserRowsSort, AnAsciiDirectorySortsExactlyAsTheRecordsDo) {
    std::mt19937 random(26);
    const char* const words[] = {"apple", "Apple", "APPLE", "_drafts", "banana", "Banana split", "b", "", "[x]",
                                 "zeta", "Zeta", "~tilde", "0 news", "cherry", "cherry pie", "cherry pie"};
    for (int round = 0; round < 20; ++round) {
        TOPMLFeedsParser parser;
        TChannelRecList theirs;
        for (int i = 0; i < 300; ++i) {
            const std::string title = words[random() % std::size(words)];
            const std::string description = words[random() % std::size(words)];
            Add(parser.Channels, title, description);
            Add(theirs, title, description);
            if (round % 2 == 1 && i == 150) {
                Add(parser.Channels, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9");
                Add(theirs, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9");
            }
        }
        int calls = 0;
        TBrowserRows rows(TFakeOrder{&calls});
        rows.Assign(parser.Channels);
        for (std::uint8_t column : {0, 1}) {
            for (bool descending : {false, true}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", column " + std::to_string(column) +
                             (descending ? " descending" : " ascending"));
                rows.Sort(parser, column, descending);
                SortChannelRecList(theirs, column, descending);
                std::vector<std::string> a, b;
                for (int i = 0; i < theirs.Count(); ++i) {
                    a.push_back(parser.Channels[i].URL);
                    b.push_back(theirs[i].URL);
                }
                ASSERT_EQ(a, b);
            }
        }
        // Asked at most about the row beyond ASCII against itself.
        if (round % 2 == 0) {
            EXPECT_EQ(calls, 0);
        }
    }
}

// Beyond ASCII: the system's order decides, without regard to case; ASCII
// before it as the bytes always had it; one order, whatever the start.
TEST(BrowserRowsSort, TextBeyondAsciiByTheSystemsOrderInOneOrder) {
    const std::vector<std::string> sorted = {
        "B",
        "Caf\xC3\xA9",
        "Caf\xC3\xA9 au lait",
        "_drafts",  // after the letters, as its byte always was
        // Beyond ASCII at the first character: after every text that has
        // ASCII there.
        "\xC3\x84pfel",                               // Ä
        "\xC4\x80rger",                               // Ā: after Ä by the stand-in's code points
        "\xD0\x91\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xB0\xD0\xBB",  // Байкал
        "\xD0\xBD\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0",           // наука
        "\xD0\x9D\xD0\x90\xD0\xA3\xD0\x9A\xD0\x98",           // НАУКИ
    };
    std::vector<std::string> shuffled = sorted;
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        TOPMLFeedsParser parser;
        for (const std::string& t : shuffled) Add(parser.Channels, t);
        // Every other round with the keys, which must give the same order.
        int calls = 0, made = 0;
        TBrowserRows rows(TFakeOrder{&calls}, {}, round % 2 ? TSortKeyOf(TFakeKey{&made}) : TSortKeyOf());
        rows.Assign(parser.Channels);
        rows.Sort(parser, 0, false);
        ASSERT_EQ(Titles(parser.Channels), sorted) << "round " << round;
        rows.Sort(parser, 0, true);
        std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
        ASSERT_EQ(Titles(parser.Channels), reversed) << "round " << round;
    }
    // Three texts that a mixed rule would take round in a circle ("B" before
    // "_" by bytes, "_" before "Ā" and "Ā" before "B" by the system's order)
    // compare one way.
    int calls = 0;
    const TFakeOrder order{&calls};
    const TShownText b("B"), underscore("_"), macron("\xC4\x80");
    EXPECT_LT(CompareShownText(b, underscore, order), 0);
    EXPECT_LT(CompareShownText(underscore, macron, order), 0);
    EXPECT_LT(CompareShownText(b, macron, order), 0);
    // Case beyond ASCII is the system's to fold.
    EXPECT_EQ(CompareShownText(TShownText("\xD0\x9D\xD0\xB0"), TShownText("\xD0\xBD\xD0\x90"), order), 0);
}

// Each row's cells are made once, when the rows are assigned: a sort asks
// for none again, whatever its column.
TEST(BrowserRowsSort, CellsAreMadeOncePerRowNotPerComparison) {
    TOPMLFeedsParser parser;
    for (int i = 0; i < 2000; ++i)
        Add(parser.Channels, "\xD0\x9A\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xBB " + std::to_string((i * 7919) % 2000),
            "\xC3\xA9t\xC3\xA9 " + std::to_string(i % 37));
    int read = 0, calls = 0, keys = 0;
    const auto reading = [&read](std::string_view text) {
        ++read;
        return std::string(text);
    };
    {
        TBrowserRows rows(TFakeOrder{&calls}, reading, TFakeKey{&keys});
        rows.Assign(parser.Channels);
        EXPECT_EQ(read, 4000);
        EXPECT_EQ(keys, 4000);
        for (std::uint8_t column : {0, 1, 0})
            for (bool descending : {false, true}) rows.Sort(parser, column, descending);
        EXPECT_EQ(read, 4000);
        EXPECT_EQ(keys, 4000);
        EXPECT_EQ(calls, 0);  // the keys decide: the system is not asked
    }
    // Without keys, the system is asked n log n times, not n squared: each
    // sort about as often as 2000 * log2(2000) (about 22,000).
    TBrowserRows rows(TFakeOrder{&calls});
    rows.Assign(parser.Channels);
    for (std::uint8_t column : {0, 1, 0})
        for (bool descending : {false, true}) rows.Sort(parser, column, descending);
    EXPECT_LT(calls, 6 * 2 * 2000 * 22);
    EXPECT_GT(calls, 0);
}

TEST(BrowserRowsFind, TypingFindsTheShownTitleAsTheSortComparesIt) {
    TOPMLFeedsParser parser;
    for (const char* t : {"Banana", "bay Watch", "Caf&eacute; au lait", "\xD0\x9D\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0",
                          "\xD0\xBD\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xB3\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80",
                          "  Spaced   out  "})
        Add(parser.Channels, t);
    int calls = 0;
    TBrowserRows rows(TFakeOrder{&calls});
    rows.Assign(parser.Channels);
    rows.Sort(parser, 0, false);
    const auto found = [&](const std::wstring& typed, bool partial = true, int start = 0, bool wrap = true) {
        const int row = rows.Find(parser.Channels, typed, partial, start, wrap);
        return row < 0 ? std::string("(none)") : BrowserCellText(parser.Channels[row].Title);
    };
    EXPECT_EQ(found(L"b"), "Banana");
    EXPECT_EQ(found(L"BAY"), "bay Watch");
    EXPECT_EQ(found(L"caf\u00C9"), "Caf\xC3\xA9 au lait");      // decoded, the É folded by the system's order
    EXPECT_EQ(found(L"cafe"), "(none)");                          // e is not é
    EXPECT_EQ(found(L"\u043D\u0430\u0443"), "\xD0\x9D\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0");  // нау: Наука
    EXPECT_EQ(found(L"\u041D\u0410"),  // НА: навигатор, the first in the order
              "\xD0\xBD\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xB3\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80");
    EXPECT_EQ(found(L"spaced o"), "Spaced out");                  // the text shown, blanks collapsed
    EXPECT_EQ(found(L"\u043D\u0430\u0443\u043A\u0430", false), "\xD0\x9D\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0");
    EXPECT_EQ(found(L"\u043D\u0430\u0443\u043A", false), "(none)");  // a whole title, not a start
    // From a row on, and round to the top with wrap only.
    const int last = parser.Channels.Count() - 1;
    EXPECT_EQ(found(L"b", true, last, true), "Banana");
    EXPECT_EQ(found(L"b", true, last, false), "(none)");
}

// The folders and the titles in them sort by the text shown too.
TEST(BrowserRowsSort, FoldersByTheirShownNames) {
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    TMemoryStream stream(
        "<opml><body>"
        "<outline text=\"\xD0\xBD\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0\"><outline text=\"\xD0\xAF\" xmlUrl=\"u1\"/>"
        "<outline text=\"\xD0\xB1\" xmlUrl=\"u2\"/></outline>"
        "<outline text=\"\xD0\x91\xD0\xB0\xD0\xB9\"><outline text=\"x\" xmlUrl=\"u3\"/></outline>"
        "<outline text=\"Zoo\"><outline text=\"y\" xmlUrl=\"u4\"/></outline>"
        "</body></opml>");
    doc->LoadFromStream(stream);
    TOPMLFeedsParser parser;
    ASSERT_TRUE(parser.Parse(*doc));
    int calls = 0;
    TBrowserRows rows(TFakeOrder{&calls});
    rows.Assign(parser.Channels);
    rows.Sort(parser, kFolderColumn, false);
    std::vector<std::string> urls;
    for (int i = 0; i < parser.Channels.Count(); ++i) urls.push_back(parser.Channels[i].URL);
    // Zoo (ASCII) first, then Бай before наука; in наука, б before Я.
    EXPECT_EQ(urls, (std::vector<std::string>{"u4", "u3", "u2", "u1"}));
}

// The directory download decodes its document before reading it, as the
// preview does, through the same code: a windows-1251 directory lists its
// titles in UTF-8; UTF-8 and ASCII load as they are.
TEST(DecodedDocument, ADirectoryIsDecodedBeforeItIsRead) {
    fake_charsets::TFakeCharsets table;
    table.Names = {{"windows-1251", 1251}};
    struct Case {
        std::string body;
        const char* title;
        bool converted;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><opml><body><outline text=\"\xCD\xE0\" "
         "xmlUrl=\"http://a.example/\"/></body></opml>",
         "\xD0\x9D\xD0\xB0", true},
        {"<opml><body><outline text=\"\xD0\x9D\xD0\xB0\" xmlUrl=\"http://a.example/\"/></body></opml>",
         "\xD0\x9D\xD0\xB0", false},
        {"<opml><body><outline text=\"Plain\" xmlUrl=\"http://a.example/\"/></body></opml>", "Plain", false},
        {utf16_feed::Utf16Of("<opml><body><outline text=\"\xD0\x9D\xD0\xB0\" xmlUrl=\"http://a/\"/></body></opml>",
                             false, true),
         "\xD0\x9D\xD0\xB0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TMemoryStream body(c.body);
        TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
        TDecodedText decoded;
        LoadDecodedDocument(*doc, body, table, decoded);
        EXPECT_EQ(decoded.Converted, c.converted);
        EXPECT_TRUE(decoded.Text.empty());  // let go before the document was built
        TOPMLFeedsParser parser;
        ASSERT_TRUE(parser.Parse(*doc));
        ASSERT_EQ(parser.Channels.Count(), 1);
        EXPECT_EQ(parser.Channels[0].Title, c.title);
    }
}
