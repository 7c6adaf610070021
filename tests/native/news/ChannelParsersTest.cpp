// The five channel-feed formats, each rule shown by one small document and
// the channel and items it must give.
#include "news/ChannelFormats.h"
#include "news/XMLNews.h"
#include "tests/native/news/NewsTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using news_test::Doc;
using news_test::Load;
using news_test::TRegistries;

// Plain value copies of what a parser holds, so that an expected channel can be written as nested
// braces and compared in one step. The defaulted comparison goes member by member, and through the
// vectors into the nested types, so text, count and order must all match.
struct TLink {
    std::string Text, URL;
    bool operator==(const TLink&) const = default;
};

// Links is written as {} in the expected items of the formats that give no link list; in the table
// below only scriptingNews items fill it.
struct TItem {
    std::string Title, Link, Description;
    std::vector<TLink> Links;
    bool operator==(const TItem&) const = default;
};

// A default TChannel{} stands for nothing read: three empty strings and no items. The cases that
// are refused or find no channel expect exactly this.
struct TChannel {
    std::string Title, Link, Description;
    std::vector<TItem> Items;
    bool operator==(const TChannel&) const = default;
};

// These operators sit in the namespace of their types so that the test library finds them by
// argument lookup and can print a failed comparison readably. PrintToString puts strings in
// quotes, which keeps an empty field visible.
std::ostream& operator<<(std::ostream& os, const TLink& l) {
    return os << "{" << ::testing::PrintToString(l.Text) << ", " << ::testing::PrintToString(l.URL) << "}";
}
// Printing the vector of links comes back to the operator above for each element, so the whole
// nesting shows in one message.
std::ostream& operator<<(std::ostream& os, const TItem& i) {
    return os << "{" << ::testing::PrintToString(i.Title) << ", " << ::testing::PrintToString(i.Link) << ", "
              << ::testing::PrintToString(i.Description) << ", " << ::testing::PrintToString(i.Links) << "}";
}
std::ostream& operator<<(std::ostream& os, const TChannel& c) {
    return os << "{" << ::testing::PrintToString(c.Title) << ", " << ::testing::PrintToString(c.Link) << ", "
              << ::testing::PrintToString(c.Description) << ", " << ::testing::PrintToString(c.Items) << "}";
}

// Takes a snapshot of what the parser holds at this moment and parses nothing itself. Call it
// after Parse: the parser reuses its fields and Items, so a result has to be read before the next
// document goes in.
TChannel Result(const TChannelParser& p) {
    TChannel c{p.Title, p.Link, p.Description, {}};
    for (int i = 0; i < p.Items.Count(); ++i) {
        const TChannelItem& it = p.Items[i];
        // The link list starts empty and is filled in the loop below, in the parser's order, since
        // the comparison depends on order.
        TItem item{it.Title, it.Link, it.Description, {}};
        for (int k = 0; k < it.Links.Count(); ++k) item.Links.push_back({it.Links[k].Text, it.Links[k].URL});
        c.Items.push_back(item);
    }
    return c;
}

// One document and what must come of it: parser is the ClassName of the parser that the lookup has
// to choose, ok is what Parse returns, and channel is the state afterwards, also when ok is false.
struct TChannelCase {
    const char* label;
    const char* xml;
    const char* parser;
    bool ok;
    TChannel channel;
};

const TChannelCase kChannelCases[] = {
    // RDF
    {"rdf: channel fields from the first channel, items from the root",
     "<rdf:RDF><channel><title>T</title><link>L</link><description>D</description><title>T2</title></channel>"
     "<channel><title>no</title></channel>"
     "<item><title>i1</title><link>l1</link><description>d1</description></item>"
     "<item/>"
     "<item><link>l3</link></item></rdf:RDF>",
     "TRDFChannelParser", true,
     {"T2", "L", "D", {{"i1", "l1", "d1", {}}, {"", "l3", "", {}}}}},
    {"rdf: items inside channel are not read",
     "<rdf:RDF><channel><title>T</title><item><title>i</title></item></channel></rdf:RDF>",
     "TRDFChannelParser", true, {"T", "", "", {}}},
    {"rdf: items without a channel give nothing",
     "<rdf:RDF><item><title>i</title></item></rdf:RDF>", "TRDFChannelParser", true, {}},

    // RSS
    {"rss: fields and items of the first channel, item without children skipped",
     "<rss><channel><title>T</title><item><title>i1</title><description>d1</description></item>"
     "<link>L</link><item/><item><link>l2</link><title>a</title><title>b</title></item>"
     "<description>D</description></channel><item><title>outside</title></item></rss>",
     "TRSSChannelParser", true,
     {"T", "L", "D", {{"i1", "", "d1", {}}, {"b", "l2", "", {}}}}},
    {"rss: without channel", "<rss><title>T</title></rss>", "TRSSChannelParser", true, {}},

    // CDF
    {"cdf: BASE gets a slash, bare names are made absolute, full addresses kept",
     "<CHANNEL HREF=\"http://h/c.cdf\" BASE=\"http://h/dir\"><TITLE>T</TITLE><ABSTRACT>A</ABSTRACT>"
     "<ITEM HREF=\"page.htm\"><TITLE>one</TITLE><ABSTRACT>a1</ABSTRACT></ITEM>"
     "<ITEM HREF=\"http://other/x.htm\"><TITLE>two</TITLE></ITEM>"
     "<ITEM HREF=\"/root.htm\"><TITLE>three</TITLE></ITEM>"
     "<ITEM><TITLE>no href</TITLE></ITEM>"
     "<ITEM HREF=\"empty.htm\"/>"
     "<CHANNEL><ITEM HREF=\"nested.htm\"><TITLE>nested</TITLE></ITEM></CHANNEL>"
     "<item HREF=\"lower.htm\"><TITLE>lower</TITLE></item></CHANNEL>",
     "TCDFChannelParser", true,
     {"T", "http://h/c.cdf", "A",
      {{"one", "http://h/dir/page.htm", "a1", {}},
       {"two", "http://other/x.htm", "", {}},
       {"three", "http://h/dir//root.htm", "", {}}}}},
    {"cdf: a BASE that ends in a slash is used as it is",
     "<channel BASE=\"http://h/\"><ITEM HREF=\"a\"><TITLE>x</TITLE></ITEM></channel>",
     "TCDFChannelParser", true, {"", "", "", {{"x", "http://h/a", "", {}}}}},
    {"cdf: without BASE the link is left as it is",
     "<Channel><ITEM HREF=\"a.htm\"><ABSTRACT>d</ABSTRACT></ITEM></Channel>",
     "TCDFChannelParser", true, {"", "", "", {{"", "a.htm", "d", {}}}}},

    // scriptingNews
    {"scriptingNews: header fields, an open anchor is closed once",
     "<scriptingNews><header><channelTitle>T</channelTitle><channelLink>L</channelLink>"
     "<channelDescription>D</channelDescription></header>"
     "<item><text>see &lt;a href=\"x\"&gt;this</text>"
     "<link><linetext>this</linetext><url>http://x</url></link></item></scriptingNews>",
     "TScriptingNewsChannelParser", true,
     {"T", "L", "D", {{"see <a href=\"x\">this</a>", "", "", {{"this", "http://x"}}}}}},
    {"scriptingNews: a closed anchor is left alone; links kept in order, empty ones too",
     "<scriptingNews><header/><item><text>&lt;a href=\"x\"&gt;a&lt;/a&gt; b</text>"
     "<link><url>u1</url></link><link><other/></link><link/><link><linetext>t3</linetext></link></item>"
     "</scriptingNews>",
     "TScriptingNewsChannelParser", true,
     {"", "", "", {{"<a href=\"x\">a</a> b", "", "", {{"", "u1"}, {"", ""}, {"t3", ""}}}}}},
    {"scriptingNews: </a> before <a is repaired after each later child",
     "<scriptingNews><header/><item><text>x&lt;/a&gt; &lt;a y</text><link><url>u</url></link></item>"
     "</scriptingNews>",
     "TScriptingNewsChannelParser", true,
     {"", "", "", {{"x</a> <a y</a></a>", "", "", {{"", "u"}}}}}},
    {"scriptingNews: items without a link with children are not listed",
     "<scriptingNews><header><channelTitle>T</channelTitle></header>"
     "<item><text>no link</text></item><item><text>empty link</text><link/></item></scriptingNews>",
     "TScriptingNewsChannelParser", true, {"T", "", "", {}}},
    {"scriptingNews: without header nothing is read",
     "<scriptingNews><item><text>t</text><link><url>u</url></link></item></scriptingNews>",
     "TScriptingNewsChannelParser", true, {}},

    // WDDX
    {"wddx: rows from the first recordset, names lower-cased, string in any case",
     "<wddxPacket version=\"1.0\"><header/><data><recordset rowCount=\"2\" fieldNames=\"x\">"
     "<field name=\"URL\"><string>u1</string><STRING>u2</STRING></field>"
     "<field name=\"Headline_Text\"><String>h1</String><string>h2</string><string>ignored</string></field>"
     "<field name=\"source\"><string>s1</string><string>s2</string></field>"
     "<field name=\"harvest_time\"><string>t1</string><dateTime>no</dateTime></field>"
     "<field name=\"other\"><string>o1</string></field>"
     "<field><string>nameless</string></field>"
     "</recordset><recordset rowCount=\"1\"><field name=\"url\"><string>second</string></field></recordset>"
     "</data></wddxPacket>",
     "TWDDXChannelParser", true,
     {"", "", "", {{"h1", "u1", "s1, t1", {}}, {"h2", "u2", "s2, ", {}}}}},
    {"wddx: absent columns leave an empty description joint",
     "<wddxPacket><data><recordset rowCount=\"1\"><field name=\"url\"><string>u</string></field>"
     "</recordset></data></wddxPacket>",
     "TWDDXChannelParser", true, {"", "", "", {{"", "u", ", ", {}}}}},
    {"wddx: a field with fewer values than rows is a broken file",
     "<wddxPacket><data><recordset rowCount=\"3\"><field name=\"url\"><string>a</string><string>b</string>"
     "</field></recordset></data></wddxPacket>",
     "TWDDXChannelParser", false, {}},
    {"wddx: rowCount 0", "<wddxPacket><data><recordset rowCount=\"0\"/></data></wddxPacket>",
     "TWDDXChannelParser", true, {}},
    {"wddx: rowCount not a number",
     "<wddxPacket><data><recordset rowCount=\"2x\"><field name=\"url\"><string>a</string></field></recordset>"
     "</data></wddxPacket>",
     "TWDDXChannelParser", true, {}},
    {"wddx: negative rowCount", "<wddxPacket><data><recordset rowCount=\"-4\"/></data></wddxPacket>",
     "TWDDXChannelParser", true, {}},
    {"wddx: rowCount written in another case is missing",
     "<wddxPacket><data><recordset rowcount=\"1\"><field name=\"url\"><string>a</string></field></recordset>"
     "</data></wddxPacket>",
     "TWDDXChannelParser", true, {}},
    {"wddx: without data", "<wddxPacket><header/></wddxPacket>", "TWDDXChannelParser", true, {}},
    {"wddx: a recordset without fields gives its rows as empty items",
     "<wddxPacket><data><recordset rowCount=\"1\"/></data></wddxPacket>",
     "TWDDXChannelParser", true, {"", "", "", {{"", "", ", ", {}}}}},
    {"wddx: rows beyond the longest field that is not read are empty items",
     "<wddxPacket><data><recordset rowCount=\"3\"><field name=\"title\"><string>a</string></field>"
     "<field><string>b</string></field></recordset></data></wddxPacket>",
     "TWDDXChannelParser", true, {"", "", "", {{"", "", ", ", {}}, {"", "", ", ", {}}, {"", "", ", ", {}}}}},
    // A huge rowCount in a tiny packet must not make a huge table: rows the
    // fields cannot fill are a broken file.
    {"wddx: rowCount beyond what any field holds",
     "<wddxPacket><data><recordset rowCount=\"2000000000\"><field name=\"title\"><string>a</string></field>"
     "</recordset></data></wddxPacket>",
     "TWDDXChannelParser", false, {}},
    {"wddx: rows backed only by a field that is not read",
     "<wddxPacket><data><recordset rowCount=\"2\"><field name=\"title\"><string>a</string><string>b</string>"
     "</field></recordset></data></wddxPacket>",
     "TWDDXChannelParser", true, {"", "", "", {{"", "", ", ", {}}, {"", "", ", ", {}}}}},
};

TEST(ChannelParsers, EachRuleGivesItsChannel) {
    for (const TChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.label);
        // Fresh parsers: a channel parser keeps the fields it does not meet.
        TRegistries registries;
        // The document stays owned by doc for the whole round, because the lookup and the parse
        // both read it through a reference.
        Doc doc = Load(c.xml);
        TChannelParser* p = FindChannelParser(*doc);
        // The lines below dereference p, so a failed lookup must end the test here. It also leaves
        // the loop, so the cases after it are not run.
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->ClassName(), c.parser);
        EXPECT_EQ(p->Parse(*doc), c.ok);
        // Compared for refused documents too: there the expected channel is empty, which shows
        // that a failed Parse leaves no half-filled items.
        EXPECT_EQ(Result(*p), c.channel);
    }
}

// The order is relied on below, where tests fetch a parser by position: 1 for RSS, 3 for
// scriptingNews and 4 for WDDX. Moving or inserting a format means changing those numbers too.
TEST(ChannelParsers, RegistryHoldsTheFiveInOrder) {
    // Not named again, but needed first and until the end of the test: the parsers are reached
    // through the shared ChannelParsers.
    TRegistries registries;
    const char* expected[] = {"TRDFChannelParser", "TRSSChannelParser", "TCDFChannelParser",
                              "TScriptingNewsChannelParser", "TWDDXChannelParser"};
    // Fatal on purpose, because the loop below indexes five entries.
    ASSERT_EQ(ChannelParsers->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(ChannelParsers->Parsers(i).ClassName(), expected[i]);
        // Later tests cast registry entries to TChannelParser& without a check, and a reference
        // cast that fails throws std::bad_cast.
        EXPECT_NE(dynamic_cast<TChannelParser*>(&ChannelParsers->Parsers(i)), nullptr);
    }
}

// Each format says its facts once, and its walk tells the item hook of each
// item as it adds it, so that a reader's extra facts (the dates) line up
// with Items by construction.
TEST(ChannelParsers, EachFormatSaysItsFactsAndItsWalkTellsOfEachItem) {
    // One set of parsers serves all the cases here, so channel fields may carry over from one
    // document to the next. That is why this test compares item titles and leaves the channel
    // fields alone.
    TRegistries registries;
    // Read with the same index as the registry, so the rows must stand in registry order. The
    // markup fact is true for scriptingNews alone, whose titles hold HTML such as an anchor.
    const struct {
        const char* name;
        bool markup;
    } facts[] = {{"RDF", false}, {"RSS", false}, {"CDF", false}, {"scriptingNews", true}, {"WDDX", false}};
    for (int i = 0; i < ChannelParsers->Count(); ++i) {
        auto& p = dynamic_cast<TChannelParser&>(ChannelParsers->Parsers(i));
        EXPECT_STREQ(p.FormatName(), facts[i].name);
        EXPECT_EQ(p.TitlesAreMarkup(), facts[i].markup);
    }
    for (const TChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.label);
        Doc doc = Load(c.xml);
        TChannelParser* p = FindChannelParser(*doc);
        ASSERT_NE(p, nullptr);
        std::vector<std::string> told;  // the titles of the items, as the hook saw each added
        // The fatal check inside the hook returns from the lambda only, not from the test, and it
        // guards the index Count() - 1 on the next line.
        const bool ok = p->ParseWith(*doc, [&](const TChannelItemSource&) {
            ASSERT_GT(p->Items.Count(), 0);
            // The title is copied at the moment of the call and later compared with the final one,
            // so an item has to be complete when the hook hears of it. For scriptingNews this
            // includes the closing tags added by the repair.
            told.push_back(p->Items[p->Items.Count() - 1].Title);
        });
        EXPECT_EQ(ok, c.ok);
        std::vector<std::string> titles;
        for (const TItem& item : Result(*p).Items) titles.push_back(item.Title);
        // After an error the items are emptied, while told keeps whatever the hook heard before
        // it, so the two lists need not agree.
        if (ok) {
            EXPECT_EQ(told, titles);
        }
        // The hook is the one Parse's: a later Parse calls none.
        told.clear();
        // Since told was just cleared, any entry found after this call could only come from a hook
        // kept from ParseWith.
        p->Parse(*doc);
        EXPECT_TRUE(told.empty());
    }
}

// The channel fields survive a successful Parse that does not meet them,
// but an error empties them together with the items.
TEST(ChannelParsers, SecondParseKeepsUnmetFieldsAndAnErrorEmptiesAll) {
    TRegistries registries;
    // Position 1 is RSS in the registry order checked above.
    auto& rss = dynamic_cast<TChannelParser&>(ChannelParsers->Parsers(1));
    Doc first = Load("<rss><channel><title>T</title><link>L</link><item><title>a</title></item></channel></rss>");
    Doc second = Load("<rss><channel><item><title>b</title></item></channel></rss>");
    ASSERT_TRUE(rss.Parse(*first));
    ASSERT_TRUE(rss.Parse(*second));
    // T and L come from the first document, as the second has neither. The items do not carry
    // over: "a" is gone and only "b" is listed.
    EXPECT_EQ(Result(rss), (TChannel{"T", "L", "", {{"b", "", "", {}}}}));

    auto& wddx = dynamic_cast<TChannelParser&>(ChannelParsers->Parsers(4));
    Doc good = Load("<wddxPacket><data><recordset rowCount=\"1\"><field name=\"url\"><string>u</string></field>"
                    "</recordset></data></wddxPacket>");
    // Two rows are announced but the url field has one value, which this format refuses.
    Doc broken = Load("<wddxPacket><data><recordset rowCount=\"2\"><field name=\"url\"><string>u</string></field>"
                      "</recordset></data></wddxPacket>");
    ASSERT_TRUE(wddx.Parse(*good));
    ASSERT_EQ(wddx.Items.Count(), 1);
    // The good packet gives no title, so without a value put here the final comparison could not
    // show that an error clears the title.
    wddx.Title = "set by hand";
    EXPECT_FALSE(wddx.Parse(*broken));
    EXPECT_EQ(Result(wddx), TChannel{});
}

// Empty rows are made up to the limit; beyond it a rowCount is refused unless
// a field of the recordset holds that many values, read or not.
TEST(ChannelParsers, WddxRowCountLimit) {
    TRegistries registries;
    auto& wddx = dynamic_cast<TChannelParser&>(ChannelParsers->Parsers(4));
    // Taken from the class, so the cases move with the limit when it is changed.
    const long limit = TWDDXChannelParser::MaxEmptyRows;
    const auto packet = [](long rows, const std::string& fields) {
        return "<wddxPacket><data><recordset rowCount=\"" + std::to_string(rows) + "\">" + fields +
               "</recordset></data></wddxPacket>";
    };
    // The value at row r is the number r itself, so field("url", 3) holds 0, 1 and 2 and the
    // expected link of any row can be worked out from its index.
    const auto field = [](const char* name, long values) {
        std::string f = std::string("<field name=\"") + name + "\">";
        for (long i = 0; i < values; ++i) f += "<string>" + std::to_string(i) + "</string>";
        return f + "</field>";
    };
    struct TCase {
        const char* label;
        long rows;
        std::string fields;
        bool ok;
    };
    const TCase cases[] = {
        {"empty rows up to the limit", limit, "", true},
        {"one empty row beyond it", limit + 1, "", false},
        {"beyond it, a field that is not read holds one value too few", limit + 1, field("title", limit), false},
        {"beyond it, a field that is not read holds every row", limit + 1, field("title", limit + 1), true},
        {"beyond it, a read field holds every row", limit + 1, field("url", limit + 1), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        Doc doc = Load(packet(c.rows, c.fields));
        // A leftover to be cleared. The check after Parse expects an empty title for accepted and
        // refused packets alike, unlike the RSS parser above, which keeps a title it does not
        // meet.
        wddx.Title = "left from before";
        ASSERT_EQ(wddx.Parse(*doc), c.ok);
        EXPECT_EQ(wddx.Title, "");
        if (!c.ok) {
            EXPECT_EQ(wddx.Items.Count(), 0);
            continue;
        }
        // Fatal because the rows are indexed next, the last one at c.rows - 1.
        ASSERT_EQ(wddx.Items.Count(), c.rows);
        // The quotes are part of the search, so it matches the field's name attribute.
        const bool urls = c.fields.find("\"url\"") != std::string::npos;
        // First, middle and last row stand for the rest. 0L keeps all three values of type long,
        // which the braced list needs to deduce its type.
        for (long r : {0L, c.rows / 2, c.rows - 1}) {
            const TChannelItem& item = wddx.Items[static_cast<int>(r)];
            // With limit + 1 rows read from url, the last link is the limit written as a number.
            // In the other cases no read column exists and the link stays empty.
            EXPECT_EQ(item.Link, urls ? std::to_string(r) : "");
            // Empty even where a field named "title" has values, since the item titles of this
            // format come from headline_text.
            EXPECT_EQ(item.Title, "");
            EXPECT_EQ(item.Description, ", ");
        }
    }
}

// The "</a>" repair against the rule written plainly (find both after every
// child), over random titles made of the pieces that matter and random runs
// of children, including titles set more than once.
TEST(ChannelParsers, AnchorRepairMatchesThePlainRule) {
    TRegistries registries;
    auto& parser = dynamic_cast<TChannelParser&>(ChannelParsers->Parsers(3));
    // Whole tags and fragments of them, so that a tag can also form across a joint: "<a" then " "
    // makes an opening anchor, and "<", "/", "a>" make a closing one. Near misses such as "<a"
    // then "x" must not count.
    const char* pieces[] = {"<a ", "</a>", "<a", "</a", "a>", "x", " ", "<", "/"};
    // The fixed seed, used with plain remainders instead of a distribution, gives the same
    // documents in every run, so a failing round can be repeated.
    std::mt19937 rng(4711);
    for (int round = 0; round < 400; ++round) {
        std::string xml = "<scriptingNews><header/><item>";
        std::string title;  // what the plain rule gives
        // One to eight children, before the closing link that each item gets.
        const int children = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < children; ++k) {
            switch (rng() % 3) {
                case 0: {
                    // A later text replaces the title together with any repair made to it, so the
                    // model starts again from empty. Between zero and four pieces follow, and zero
                    // gives an empty text.
                    title.clear();
                    for (int n = static_cast<int>(rng() % 5); n > 0; --n) title += pieces[rng() % std::size(pieces)];
                    std::string escaped;
                    // The title has to reach the parser as characters, not as elements, so both
                    // brackets are escaped. No piece contains an ampersand, so none needs
                    // escaping.
                    for (char ch : title) escaped += ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
                    xml += "<text>" + escaped + "</text>";
                    break;
                }
                // A child of no meaning to the format still counts as a step at which the repair
                // is checked.
                case 1: xml += "<other/>"; break;
                default: xml += "<link><url>u</url></link>";
            }
            // Both searches find the first occurrence, which decides how often the repair repeats.
            // "<a x" becomes "<a x</a>" and is then left alone, as 0 is before 4. In "x</a><a "
            // the opening tag at 5 stays behind the closing one at 1, so each further child
            // appends another "</a>".
            const auto a = title.find("<a ");
            const auto b = title.find("</a>");
            if (a != std::string::npos && (b == std::string::npos || a > b)) title += "</a>";
        }
        // An item without a link that has children is not listed, so this last link guarantees the
        // one item that the count below expects.
        xml += "<link><url>u</url></link></item></scriptingNews>";
        {
            // The added link is a child as well, so the model takes one more step for it; without
            // this, titles with the closing tag first would come out one "</a>" short.
            const auto a = title.find("<a ");
            const auto b = title.find("</a>");
            if (a != std::string::npos && (b == std::string::npos || a > b)) title += "</a>";
        }
        // Puts the generated document into the failure message, from which the round can be
        // rebuilt by hand.
        SCOPED_TRACE(xml);
        Doc doc = Load(xml);
        ASSERT_TRUE(parser.Parse(*doc));
        ASSERT_EQ(parser.Items.Count(), 1);
        EXPECT_EQ(parser.Items[0].Title, title);
    }
}

}  // namespace
