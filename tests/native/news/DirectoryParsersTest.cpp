// The four directory formats, FindDirectoryParser and RootNameIs, each rule
// shown by one small document and the records it must give.
#include "news/DirectoryFormats.h"
#include "news/XMLNews.h"
#include "tests/native/news/NewsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using news_test::Doc;
using news_test::Load;
using news_test::TRegistries;

// A plain copy of one channel record. The defaulted comparison covers all three fields, which lets
// whole vectors be compared in one expectation.
struct TRec {
    std::string Title, Description, URL;
    bool operator==(const TRec&) const = default;
};

// PrintToString quotes and escapes the strings, so an empty field or a line break can be seen in a
// failure message. The operator must stay in the namespace of TRec, or GoogleTest will not find it
// and prints raw bytes instead.
std::ostream& operator<<(std::ostream& os, const TRec& r) {
    return os << "{" << ::testing::PrintToString(r.Title) << ", " << ::testing::PrintToString(r.Description) << ", "
              << ::testing::PrintToString(r.URL) << "}";
}

// Copies the records in their stored order. The result does not change when the same parser later
// parses another document.
std::vector<TRec> Records(const TFeedsParser& p) {
    std::vector<TRec> out;
    for (int i = 0; i < p.Channels.Count(); ++i)
        out.push_back({p.Channels[i].Title, p.Channels[i].Description, p.Channels[i].URL});
    return out;
}

// One row of the table below. When parser is nullptr the test stops after the lookup, so records
// is not compared.
struct TDirectoryCase {
    const char* label;
    const char* xml;
    const char* parser;  // class FindDirectoryParser must pick, nullptr for none
    std::vector<TRec> records;
};

// An empty list of records and a list with one empty record are different results. For example,
// <item/> and <item></item> have no child and give nothing, while <item> </item> has a text child
// and gives one record with three empty strings. A row without a parser expects the lookup itself
// to fail. Rows for the same parser follow one another on purpose of the loop below only in part:
// their order does not affect what each one must give.
const TDirectoryCase kDirectoryCases[] = {
    // rssfeeds
    {"rssfeeds: an empty channel gives no record, order kept",
     "<rssfeeds><channel><title>One</title><description>d1</description><link>u1</link></channel>"
     "<channel/>"
     "<channel><link>u3</link><title>Three</title></channel></rssfeeds>",
     "TRSSFFeedsParser",
     {{"One", "d1", "u1"}, {"Three", "", "u3"}}},
    {"rssfeeds: channel with unknown children gives an empty record; other root children ignored",
     "<rssfeeds><title>dir</title><channel><name>x</name></channel><item><title>no</title></item></rssfeeds>",
     "TRSSFFeedsParser",
     {{"", "", ""}}},
    {"rssfeeds: last occurrence wins, names are case-sensitive",
     "<rssfeeds><channel><title>a</title><Title>X</Title><title>b</title><LINK>no</LINK></channel></rssfeeds>",
     "TRSSFFeedsParser",
     {{"b", "", ""}}},
    {"rssfeeds: a processing instruction named title counts like the element",
     "<rssfeeds><channel><?title From a PI?><!--title--><link>u</link></channel></rssfeeds>",
     "TRSSFFeedsParser",
     {{"From a PI", "", "u"}}},
    {"rssfeeds: prefixed child is another name",
     "<rssfeeds><channel><dc:title>no</dc:title><title>yes</title></channel></rssfeeds>",
     "TRSSFFeedsParser",
     {{"yes", "", ""}}},

    // RSS directory
    {"rss: items of the first channel; the channel's own fields ignored",
     "<rss version=\"2.0\"><channel><title>Directory</title><link>dir</link>"
     "<item><title>A</title><link>ua</link><description>da</description></item>"
     "<item><description>db</description><title>B</title></item></channel>"
     "<channel><item><title>C</title></item></channel></rss>",
     "TRSSFeedsParser",
     {{"A", "da", "ua"}, {"B", "db", ""}}},
    {"rss: items directly under the root are not read",
     "<rss><item><title>A</title></item></rss>", "TRSSFeedsParser", {}},
    {"rss: two titles in an item, the second wins",
     "<rss><channel><item><title>first</title><title>second</title></item></channel></rss>",
     "TRSSFeedsParser",
     {{"second", "", ""}}},
    {"rss: an item without children is skipped; a single space is a child",
     "<rss><channel><item/><item></item><item> </item></channel></rss>", "TRSSFeedsParser", {{"", "", ""}}},
    {"rss: root in other letter case and with a prefix",
     "<x:RsS xmlns:x=\"u\"><channel><item><title>A</title></item></channel></x:RsS>",
     "TRSSFeedsParser",
     {{"A", "", ""}}},
    {"rss: channel under another name is missing",
     "<rss><Channel><item><title>A</title></item></Channel></rss>", "TRSSFeedsParser", {}},

    // OPML
    {"opml: all three attributes in any order, with others beside",
     "<opml><head><title>x</title></head><body>"
     "<outline type=\"rss\" xmlUrl=\"u1\" text=\"One\" htmlUrl=\"h\" description=\"d1\"/>"
     "<outline text=\"NoDescription\" xmlUrl=\"u2\"/>"
     "<outline text=\"NoUrl\" description=\"d3\"/>"
     "<outline text=\"WrongCase\" description=\"d4\" xmlURL=\"u4\"/>"
     "<outline description=\"d5\" text=\"Five\" xmlUrl=\"u5\"/>"
     "</body></opml>",
     "TOPMLFeedsParser",
     {{"One", "d1", "u1"}, {"Five", "d5", "u5"}}},
    {"opml: only outlines directly under body; a group is judged by its own attributes",
     "<opml><body>"
     "<outline text=\"Group\"><outline text=\"In\" description=\"d\" xmlUrl=\"u\"/></outline>"
     "<outline text=\"Group2\" description=\"g\" xmlUrl=\"ug\"><outline text=\"In2\" description=\"d\" "
     "xmlUrl=\"u\"/></outline>"
     "</body></opml>",
     "TOPMLFeedsParser",
     {{"Group2", "g", "ug"}}},
    {"opml: only the first body",
     "<opml><body><outline text=\"A\" description=\"a\" xmlUrl=\"ua\"/></body>"
     "<body><outline text=\"B\" description=\"b\" xmlUrl=\"ub\"/></body></opml>",
     "TOPMLFeedsParser",
     {{"A", "a", "ua"}}},
    {"opml: entities in attribute values are decoded",
     "<opml><body><outline text=\"A &amp; B\" description=\"&lt;d&gt; &quot;q&quot;\" xmlUrl=\"u?a=1&amp;b=2\"/></body></opml>",
     "TOPMLFeedsParser",
     {{"A & B", "<d> \"q\"", "u?a=1&b=2"}}},
    {"opml: without body", "<opml><head/></opml>", "TOPMLFeedsParser", {}},

    // OCS
    {"ocs: the last nested description with about gives the URL; the channel's own about is unused",
     "<rdf:RDF xmlns:rdf=\"r\" xmlns:dc=\"d\"><rdf:description about=\"dir\"><dc:title>Dir</dc:title>"
     "<rdf:description about=\"chan\"><dc:title>One</dc:title><dc:description>d1</dc:description>"
     "<rdf:description about=\"f1\"><x>1</x></rdf:description>"
     "<rdf:description about=\"f2\"><x>2</x></rdf:description>"
     "<rdf:description><x>3</x></rdf:description></rdf:description>"
     "<rdf:description about=\"c2\"><dc:title>Two</dc:title></rdf:description>"
     "<rdf:description about=\"empty\"/>"
     "</rdf:description></rdf:RDF>",
     "TOCSFeedsParser",
     {{"One", "d1", "f2"}, {"Two", "", ""}}},
    {"ocs: names below the root are case-sensitive",
     "<rdf:RDF><RDF:Description><rdf:description><dc:title>A</dc:title></rdf:description></RDF:Description>"
     "</rdf:RDF>",
     "TOCSFeedsParser",
     {}},
    {"ocs: upper-case element names in a channel do not match",
     "<rdf><rdf:description><rdf:Description about=\"no\"><dc:title>A</dc:title></rdf:Description>"
     "<rdf:description><DC:title>B</DC:title><dc:title>C</dc:title></rdf:description></rdf:description></rdf>",
     "TOCSFeedsParser",
     {{"C", "", ""}}},

    // Text of an element
    {"title with markup, CDATA and entities gives all its text",
     "<rssfeeds><channel><title>a <b>bold <i>deep</i></b> &amp; <![CDATA[<raw>]]><!--c--></title></channel>"
     "</rssfeeds>",
     "TRSSFFeedsParser",
     {{"a bold deep & <raw>", "", ""}}},
    {"text with line breaks is kept whole",
     "<rssfeeds><channel>\n  <title>\n    Spaced\n  </title>\n</channel></rssfeeds>",
     "TRSSFFeedsParser",
     {{"\n    Spaced\n  ", "", ""}}},

    // Roots no directory parser takes
    {"a:b:opml is no opml", "<a:b:opml><body><outline text=\"A\" description=\"a\" xmlUrl=\"u\"/></body></a:b:opml>",
     nullptr, {}},
    {"a document without an element", "<?xml version=\"1.0\"?><!-- only a comment -->", nullptr, {}},
    {"an unknown root", "<feed><entry/></feed>", nullptr, {}},
    {"the root is the first element; a second one is not looked at", "<other/><rss/>", nullptr, {}},
};

TEST(DirectoryParsers, EachRuleGivesItsRecords) {
    // FindDirectoryParser looks in the global registry, so this object must exist before the first
    // lookup and outlive each pointer the lookup returns.
    TRegistries registries;
    for (const TDirectoryCase& c : kDirectoryCases) {
        SCOPED_TRACE(c.label);
        Doc doc = Load(c.xml);
        TFeedsParser* p = FindDirectoryParser(*doc);
        if (!c.parser) {
            // The streamed message is evaluated only when the expectation fails, and then p is not
            // null, so the call on p is valid.
            EXPECT_EQ(p, nullptr) << p->ClassName();
            continue;
        }
        // An assertion rather than an expectation, because the next lines use p. A failure here
        // ends the whole test and the remaining rows do not run.
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->ClassName(), c.parser);
        // The registry is shared by all rows, so a parser may still hold the records of an earlier
        // row. The rss row that expects A and B is followed by one that expects none, which passes
        // only if Parse drops the old result.
        EXPECT_TRUE(p->Parse(*doc));
        EXPECT_EQ(Records(*p), c.records);
    }
}

// The order matters because FindDirectoryParser returns the first parser that accepts a document.
TEST(DirectoryParsers, RegistryHoldsTheFourInOrder) {
    TRegistries registries;
    ASSERT_TRUE(DirectoryParsers);
    const char* expected[] = {"TRSSFFeedsParser", "TRSSFeedsParser", "TOPMLFeedsParser", "TOCSFeedsParser"};
    // Must hold before the loop, which indexes up to 3.
    ASSERT_EQ(DirectoryParsers->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(DirectoryParsers->Parsers(i).ClassName(), expected[i]);
        // The registry stores parsers by their general base class, while FindDirectoryParser hands
        // out a TFeedsParser, so each member has to be one.
        EXPECT_NE(dynamic_cast<TFeedsParser*>(&DirectoryParsers->Parsers(i)), nullptr);
    }
    // 4 equals Count, the first index past the end.
    EXPECT_THROW(DirectoryParsers->Parsers(4), std::out_of_range);
}

TEST(DirectoryParsers, InitialiseAndFinaliseLeaveNothing) {
    {
        // The inner block ends the life of this object, and its destructor calls XMLNewsFinalize
        // before the checks that follow.
        TRegistries registries;
        EXPECT_TRUE(DirectoryParsers);
        EXPECT_TRUE(ChannelParsers);
    }
    EXPECT_FALSE(DirectoryParsers);
    EXPECT_FALSE(ChannelParsers);
    Doc doc = Load("<rss/>");
    // With no registry the lookup must answer "no parser", even for a root that a directory parser
    // would otherwise take.
    EXPECT_EQ(FindDirectoryParser(*doc), nullptr);
}

// Which root names each of the nine parsers accepts.
TEST(RootNameIs, RootNamesAcrossAllParsers) {
    TRegistries registries;
    struct TCase {
        const char* xml;
        // Directory parsers come before channel parsers, because the loop below asks the
        // registries in that order.
        std::vector<std::string> accepting;  // class names, registry order
    };
    // Letter case is ignored and one prefix is cut off, even an empty one as in <:opml/>. With two
    // colons, as in <a:b:opml/>, the name does not match. The rest must match as a whole, so
    // <rssx/> is refused, and the last row shows that a processing instruction or a comment is no
    // root.
    const TCase cases[] = {
        {"<rssfeeds/>", {"TRSSFFeedsParser"}},
        {"<RSSFEEDS/>", {"TRSSFFeedsParser"}},
        {"<rss/>", {"TRSSFeedsParser", "TRSSChannelParser"}},
        {"<Rss/>", {"TRSSFeedsParser", "TRSSChannelParser"}},
        {"<x:rss/>", {"TRSSFeedsParser", "TRSSChannelParser"}},
        {"<rssx/>", {}},
        {"<opml/>", {"TOPMLFeedsParser"}},
        {"<a:b:opml/>", {}},
        {"<:opml/>", {"TOPMLFeedsParser"}},
        {"<rdf:RDF/>", {"TOCSFeedsParser", "TRDFChannelParser"}},
        {"<RDF/>", {"TOCSFeedsParser", "TRDFChannelParser"}},
        {"<CHANNEL/>", {"TCDFChannelParser"}},
        {"<scriptingnews/>", {"TScriptingNewsChannelParser"}},
        {"<wddxPacket/>", {"TWDDXChannelParser"}},
        {"<?rss x?><!--rss-->", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.xml);
        Doc doc = Load(c.xml);
        std::vector<std::string> accepting;
        // Each parser is asked, with no stop at the first match, since a root such as rss belongs
        // to one parser in each registry.
        for (TXMLDocumentParsers* registry : {DirectoryParsers.get(), ChannelParsers.get()})
            for (int i = 0; i < registry->Count(); ++i)
                if (registry->Parsers(i).CanParse(*doc)) accepting.push_back(registry->Parsers(i).ClassName());
        EXPECT_EQ(accepting, c.accepting);
        // The expected value comes from the same table: TRSSFeedsParser leads the list just for
        // <rss/>, <Rss/> and <x:rss/>, so RootNameIs must be true for these three and false for
        // the rest, <rssfeeds/> included. The test for an empty list comes first because
        // accepting[0] would otherwise read past its end.
        EXPECT_EQ(RootNameIs(*doc, "RSS"), !c.accepting.empty() && c.accepting[0] == "TRSSFeedsParser");
    }
}

// A directory parser that counts how often it is asked; accepting or not.
class TProbeParser : public TFeedsParser {
public:
    explicit TProbeParser(bool accepts) : accepts_(accepts) {}
    bool CanParse(TXmlDDocument&) override {
        ++asked;
        return accepts_;
    }
    bool Parse(TXmlDDocument& doc) override { return TFeedsParser::Parse(doc); }
    const char* ClassName() const noexcept override { return "TProbeParser"; }
    // Public so that the test can read the count after the lookup.
    int asked = 0;

private:
    bool accepts_;
};

// In the real registry at most one member accepts a document, so the order
// and the early stop are shown with probes in a registry of our own.
TEST(FindDirectoryParser, AsksInOrderAndStopsAtTheFirstThatAccepts) {
    auto probes = std::make_unique<TXMLDocumentParsers>();
    // Add takes ownership, so these plain pointers only observe the probes. They stay valid as
    // long as the registry that holds them.
    auto* no = new TProbeParser(false);
    auto* yes = new TProbeParser(true);
    auto* never = new TProbeParser(true);
    probes->Add(std::unique_ptr<TXMLDocumentParser>(no));
    probes->Add(std::unique_ptr<TXMLDocumentParser>(yes));
    probes->Add(std::unique_ptr<TXMLDocumentParser>(never));
    // The global now holds the probes, and the local variable keeps whatever was there before,
    // which is null when no registry exists.
    std::swap(DirectoryParsers, probes);
    Doc doc = Load("<anything/>");
    TFeedsParser* found = FindDirectoryParser(*doc);
    // Swapping back before the checks restores the global whatever their outcome. The probes
    // return to the local variable and live until the end of the test, so the counters can still
    // be read.
    std::swap(DirectoryParsers, probes);
    EXPECT_EQ(found, yes);
    EXPECT_EQ(no->asked, 1);
    EXPECT_EQ(yes->asked, 1);
    // This probe would accept as well, so a count of 0 proves that the search ended at the one
    // before it.
    EXPECT_EQ(never->asked, 0);
}

// The second Parse on a parser leaves only the second document's records;
// the first ones are freed (LeakSanitizer watches the sanitizer build).
TEST(DirectoryParsers, SecondParseReplacesTheFirstResult) {
    TRegistries registries;
    Doc first = Load("<rss><channel><item><title>A</title></item><item><title>B</title></item></channel></rss>");
    Doc second = Load("<rss><channel><item><title>C</title></item></channel></rss>");
    TFeedsParser* p = FindDirectoryParser(*first);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Parse(*first));
    // Makes sure there is an old result to replace; without it the later check could pass on a
    // parser that had stored nothing.
    ASSERT_EQ(p->Channels.Count(), 2);
    // The lookup must return the very same object, which still holds A and B at this point.
    ASSERT_EQ(FindDirectoryParser(*second), p);
    ASSERT_TRUE(p->Parse(*second));
    // One record, not three: the new result is not appended to the old one.
    EXPECT_EQ(Records(*p), (std::vector<TRec>{{"C", "", ""}}));
    // The records hold copies: they outlive the document.
    second.Reset();
    EXPECT_EQ(p->Channels[0].Title, "C");
}

// An error during the walk empties the result and gives false.
class TFailingWalk : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument&) override { return true; }
    // Guarded runs the walk given to it and turns an exception into an empty result and false. The
    // walk here throws on purpose at a moment when one record is already stored and another is
    // not.
    bool Parse(TXmlDDocument& doc) override {
        TFeedsParser::Parse(doc);
        return Guarded([&] {
            auto rec = NewChannelRec();
            rec->Title = "kept?";
            // From here on Channels owns the record, so leaving the lambda does not remove it; the
            // error handling has to empty the list.
            Channels.Add(std::move(rec));
            // Still owned by the local variable when the exception leaves the lambda, so unwinding
            // frees it.
            auto half = NewChannelRec();  // the record under construction
            half->Title = "half";
            // Thrown by hand to stand for an error in mid-walk; no memory has to run out.
            throw std::bad_alloc();
        });
    }
    const char* ClassName() const noexcept override { return "TFailingWalk"; }
};

TEST(DirectoryParsers, AnErrorInTheWalkEmptiesTheResult) {
    // The parser is used directly, so no registry is needed.
    TFailingWalk p;
    Doc doc = Load("<x/>");
    EXPECT_FALSE(p.Parse(*doc));
    // Without the clean-up the count would be 1, for the record titled "kept?"; the half-built one
    // never reached the list.
    EXPECT_EQ(p.Channels.Count(), 0);
}

}  // namespace
