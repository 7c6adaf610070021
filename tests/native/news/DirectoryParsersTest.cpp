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

// Checks how a directory document becomes a list of channel records. The usual path is to load XML
// text with Load, let FindDirectoryParser choose a registered parser by the document's root, run
// Parse on it and compare its Channels, and for OPML its Folders, with plain structs of expected
// text. The parsers belong to the global DirectoryParsers registry, which exists while a
// TRegistries object lives, so a test creates that object before the lookup and uses the found
// pointer only during its life. One parser object serves many documents, each Parse replacing the
// result before. Two parser classes defined here cover lookup order and failure.
struct TRec {
    std::string Title, Description, URL;
    // Compares field by field, which lets EXPECT_EQ compare two whole vectors of records, count
    // and order included.
    bool operator==(const TRec&) const = default;
};

// GoogleTest finds this operator through the namespace of TRec and prints a failed comparison with
// it instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TRec& r) {
    // PrintToString puts the text in quotes and escapes control characters, so a title such as "\n
    // Spaced\n  " can be told apart from "Spaced" in a failure message.
    return os << "{" << ::testing::PrintToString(r.Title) << ", " << ::testing::PrintToString(r.Description) << ", "
              << ::testing::PrintToString(r.URL) << "}";
}

// Copies each channel's three texts into strings of its own, in list order, so the result no
// longer depends on the parser, whose next Parse replaces its Channels.
std::vector<TRec> Records(const TFeedsParser& p) {
    std::vector<TRec> out;
    for (int i = 0; i < p.Channels.Count(); ++i)
        out.push_back({p.Channels[i].Title, p.Channels[i].Description, p.Channels[i].URL});
    return out;
}

// One row of the table: a whole document, the parser that must take it and the records it must
// give, in document order. A row with no parser leaves records empty, and the loop does not read
// it.
struct TDirectoryCase {
    const char* label;
    const char* xml;
    // Compared as text with ClassName(), so a renamed class needs its rows here changed as well.
    const char* parser;  // class FindDirectoryParser must pick, nullptr for none
    std::vector<TRec> records;
};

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
    {"rss and rssfeeds: an address is trimmed of the whitespace around it",
     "<rss><channel><item><title> A </title><link>\n    http://a.example/feed \t\n  </link></item>"
     "<item><link> </link></item></channel></rss>",
     "TRSSFeedsParser",
     {{" A ", "", "http://a.example/feed"}, {"", "", ""}}},
    {"rssfeeds: an address is trimmed, a reference after it too",
     "<rssfeeds><channel><link>\r\n http://b.example/x?a=1&#38;b=2&#10;</link></channel></rssfeeds>",
     "TRSSFFeedsParser",
     {{"", "", "http://b.example/x?a=1&b=2"}}},

    // OPML
    {"opml: an address makes a channel, with or without a description; attributes in any order",
     "<opml><head><title>x</title></head><body>"
     "<outline type=\"rss\" xmlUrl=\"u1\" text=\"One\" htmlUrl=\"h\" description=\"d1\"/>"
     "<outline text=\"NoDescription\" xmlUrl=\"u2\"/>"
     "<outline text=\"NoUrl\" description=\"d3\"/>"
     "<outline text=\"WrongCase\" description=\"d4\" xmlURL=\"u4\"/>"
     "<outline description=\"d5\" text=\"Five\" xmlUrl=\"u5\"/>"
     "</body></opml>",
     "TOPMLFeedsParser",
     {{"One", "d1", "u1"}, {"NoDescription", "", "u2"}, {"Five", "d5", "u5"}}},
    {"opml: outlines at every depth, depth first; a group with all three attributes is a channel too",
     "<opml><body>"
     "<outline text=\"Group\"><outline text=\"In\" description=\"d\" xmlUrl=\"u\"/></outline>"
     "<outline text=\"Group2\" description=\"g\" xmlUrl=\"ug\"><outline text=\"In2\" description=\"d\" "
     "xmlUrl=\"u\"/></outline>"
     "</body></opml>",
     "TOPMLFeedsParser",
     {{"In", "d", "u"}, {"Group2", "g", "ug"}, {"In2", "d", "u"}}},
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
    {"ocs: the address is trimmed",
     "<rdf><rdf:description><rdf:description><dc:title>A</dc:title>"
     "<rdf:description about=\" http://c.example/rss&#10;\"><x/></rdf:description></rdf:description>"
     "</rdf:description></rdf>",
     "TOCSFeedsParser",
     {{"A", "", "http://c.example/rss"}}},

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
    // Created once for all rows, so rows of the same format run on the same parser object. Records
    // left over from an earlier row would therefore show up as extra ones in a later row.
    TRegistries registries;
    for (const TDirectoryCase& c : kDirectoryCases) {
        SCOPED_TRACE(c.label);
        Doc doc = Load(c.xml);
        TFeedsParser* p = FindDirectoryParser(*doc);
        // A row without a parser ends here, since there is nothing to call Parse on.
        if (!c.parser) {
            // The streamed part is evaluated only when the expectation fails, and then p is not
            // null, so the call on p is reached only with a real parser to name.
            EXPECT_EQ(p, nullptr) << p->ClassName();
            continue;
        }
        // The lines below dereference p, so a missing parser has to stop the test. ASSERT leaves
        // the whole function, which means the rows after this one are not run either.
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->ClassName(), c.parser);
        // Parse gives true even where the list stays empty, as for an opml without a body: a
        // document with no channels is not an error.
        EXPECT_TRUE(p->Parse(*doc));
        EXPECT_EQ(Records(*p), c.records);
    }
}

TEST(DirectoryParsers, RegistryHoldsTheFourInOrder) {
    TRegistries registries;
    // The registry pointer is dereferenced from here on, so its absence must end the test at once.
    ASSERT_TRUE(DirectoryParsers);
    // The order matters to FindDirectoryParser, which asks the members from the first to the last.
    // A parser added or moved in the registry needs the same change here and in the count below.
    const char* expected[] = {"TRSSFFeedsParser", "TRSSFeedsParser", "TOPMLFeedsParser", "TOCSFeedsParser"};
    ASSERT_EQ(DirectoryParsers->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(DirectoryParsers->Parsers(i).ClassName(), expected[i]);
        // The registry holds its members as TXMLDocumentParser, while FindDirectoryParser hands
        // out a TFeedsParser. The cast shows that each member really is of that derived type.
        EXPECT_NE(dynamic_cast<TFeedsParser*>(&DirectoryParsers->Parsers(i)), nullptr);
    }
    // With four members the valid indexes are 0 to 3, so 4 is the first one past the end and must
    // throw.
    EXPECT_THROW(DirectoryParsers->Parsers(4), std::out_of_range);
}

TEST(DirectoryParsers, InitialiseAndFinaliseLeaveNothing) {
    {
        // The inner block limits the life of the registries: its closing brace runs
        // XMLNewsFinalize, and the checks after it see the state the program has after shutdown.
        TRegistries registries;
        EXPECT_TRUE(DirectoryParsers);
        EXPECT_TRUE(ChannelParsers);
    }
    EXPECT_FALSE(DirectoryParsers);
    EXPECT_FALSE(ChannelParsers);
    Doc doc = Load("<rss/>");
    // The root is one that TRSSFeedsParser would take, so the null result comes from the absent
    // registry and not from the document. The lookup has to cope with an empty DirectoryParsers
    // pointer.
    EXPECT_EQ(FindDirectoryParser(*doc), nullptr);
}

// Which root names each of the nine parsers accepts.
TEST(RootNameIs, RootNamesAcrossAllParsers) {
    TRegistries registries;
    struct TCase {
        const char* xml;
        // Both registries are listed in one sequence, directory parsers first. An rss or rdf root
        // is taken by one parser of each kind, so those rows hold two names.
        std::vector<std::string> accepting;  // class names, registry order
    };
    // The rows show that letter case is ignored, that one prefix is dropped, even an empty one as
    // in :opml, and that the rest must match whole. So rssx is not rss, and a:b:opml, with two
    // colons, is not opml. The last row has no element at all: a processing instruction named rss
    // does not count as a root.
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
        // The directory registry has to come first, because the expected lists and the check on
        // accepting[0] below rely on that order.
        for (TXMLDocumentParsers* registry : {DirectoryParsers.get(), ChannelParsers.get()})
            for (int i = 0; i < registry->Count(); ++i)
                if (registry->Parsers(i).CanParse(*doc)) accepting.push_back(registry->Parsers(i).ClassName());
        // Compares the full list, so a parser that wrongly accepts a root fails the row just as
        // one that wrongly refuses it does.
        EXPECT_EQ(accepting, c.accepting);
        // Ties RootNameIs to the parsers' answers: it must be true just for the rows whose first
        // name is TRSSFeedsParser, which are rss, Rss and x:rss. The emptiness test comes first
        // because accepting[0] does not exist for a row that nobody accepts.
        EXPECT_EQ(RootNameIs(*doc, "RSS"), !c.accepting.empty() && c.accepting[0] == "TRSSFeedsParser");
    }
}

// A directory parser that counts how often it is asked; accepting or not.
class TProbeParser : public TFeedsParser {
public:
    explicit TProbeParser(bool accepts) : accepts_(accepts) {}
    bool CanParse(TXmlDDocument&) override {
        // Counts before answering, so a refusal is counted as well as an acceptance.
        ++asked;
        return accepts_;
    }
    bool Parse(TXmlDDocument& doc) override { return TFeedsParser::Parse(doc); }
    const char* ClassName() const noexcept override { return "TProbeParser"; }
    // Public so that the test can read it through the raw pointers it keeps.
    int asked = 0;

private:
    bool accepts_;
};

// In the real registry at most one member accepts a document, so the order
// and the early stop are shown with probes in a registry of our own.
TEST(FindDirectoryParser, AsksInOrderAndStopsAtTheFirstThatAccepts) {
    auto probes = std::make_unique<TXMLDocumentParsers>();
    // The registry takes ownership through unique_ptr below, so these raw pointers are only for
    // looking at the probes afterwards. They stay valid as long as the registry that holds them.
    auto* no = new TProbeParser(false);
    auto* yes = new TProbeParser(true);
    auto* never = new TProbeParser(true);
    // The order of these Add calls is the order in which the probes are asked.
    probes->Add(std::unique_ptr<TXMLDocumentParser>(no));
    probes->Add(std::unique_ptr<TXMLDocumentParser>(yes));
    probes->Add(std::unique_ptr<TXMLDocumentParser>(never));
    // FindDirectoryParser reads the global registry, so the probes are put in its place and
    // whatever was there is parked in the local variable.
    std::swap(DirectoryParsers, probes);
    Doc doc = Load("<anything/>");
    TFeedsParser* found = FindDirectoryParser(*doc);
    // Swapping back before the checks restores the global for other tests. It also returns the
    // probes to the local variable, which keeps them alive while their counters are read.
    std::swap(DirectoryParsers, probes);
    EXPECT_EQ(found, yes);
    EXPECT_EQ(no->asked, 1);
    EXPECT_EQ(yes->asked, 1);
    // This probe would accept too, so a count of 0 can only come from the search having stopped at
    // the one before it.
    EXPECT_EQ(never->asked, 0);
}

// The second Parse on a parser leaves only the second document's records;
// the first ones are freed (LeakSanitizer watches the sanitizer build).
TEST(DirectoryParsers, SecondParseReplacesTheFirstResult) {
    TRegistries registries;
    // Two records first and one afterwards: a Parse that appended would leave three, and one that
    // only overwrote from the front would leave two.
    Doc first = Load("<rss><channel><item><title>A</title></item><item><title>B</title></item></channel></rss>");
    Doc second = Load("<rss><channel><item><title>C</title></item></channel></rss>");
    TFeedsParser* p = FindDirectoryParser(*first);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Parse(*first));
    ASSERT_EQ(p->Channels.Count(), 2);
    // The second Parse proves something only if it runs on the same object, so the lookup must
    // return the registry's own parser again and not a new one.
    ASSERT_EQ(FindDirectoryParser(*second), p);
    ASSERT_TRUE(p->Parse(*second));
    EXPECT_EQ(Records(*p), (std::vector<TRec>{{"C", "", ""}}));
    // The records hold copies: they outlive the document.
    second.Reset();
    EXPECT_EQ(p->Channels[0].Title, "C");
}

// An error during the walk empties the result and gives false.
class TFailingWalk : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument&) override { return true; }
    bool Parse(TXmlDDocument& doc) override {
        TFeedsParser::Parse(doc);
        // Guarded runs the walk and turns an exception thrown in it into the result false, with
        // Channels emptied. The walk itself needs no cleanup code.
        return Guarded([&] {
            auto rec = NewChannelRec();
            rec->Title = "kept?";
            // This record is finished and already belongs to the list when the error comes, so it
            // must be removed again by the error handling.
            Channels.Add(std::move(rec));
            // Still owned by the local pointer at the throw, so unwinding the stack frees it
            // without the list knowing of it.
            auto half = NewChannelRec();  // the record under construction
            half->Title = "half";
            throw std::bad_alloc();
        });
    }
    const char* ClassName() const noexcept override { return "TFailingWalk"; }
};

// The parser is a local object and Parse is called directly, so this test needs no registries. An
// exception that escaped Parse would fail it too.
TEST(DirectoryParsers, AnErrorInTheWalkEmptiesTheResult) {
    TFailingWalk p;
    Doc doc = Load("<x/>");
    EXPECT_FALSE(p.Parse(*doc));
    EXPECT_EQ(p.Channels.Count(), 0);
}

// OPML as feed readers write it: every outline with an address is a channel,
// at any depth, with the folders around it. Each row: the body's content and
// the channels as {title, description, URL, folder}.
struct TOutlineRec {
    std::string Title, Description, URL, Folder;
    bool operator==(const TOutlineRec&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TOutlineRec& r) {
    return os << "{" << ::testing::PrintToString(r.Title) << ", " << ::testing::PrintToString(r.Description) << ", "
              << ::testing::PrintToString(r.URL) << ", " << ::testing::PrintToString(r.Folder) << "}";
}

// Like Records, but it also asks Folders for the folder path of each record. A channel that stands
// in no named folder gives an empty string there.
std::vector<TOutlineRec> OutlineRecords(const TFeedsParser& p) {
    std::vector<TOutlineRec> out;
    for (int i = 0; i < p.Channels.Count(); ++i) {
        const TChannelRec& c = p.Channels[i];
        out.push_back({c.Title, c.Description, c.URL, std::string(p.Folders.Of(c))});
    }
    return out;
}

TEST(OpmlOutlines, EachRuleGivesItsChannelsAndFolders) {
    // Folder paths join the names with " / ": channel C inside Tech, Security and Web gives "Tech
    // / Security / Web", and E at the top gives an empty path. In the row on references, &#233;
    // becomes the two UTF-8 bytes C3 A9, while &#0;, &#xD800; and &#; name no character and stay
    // as they were written.
    const struct {
        const char* label;
        // Only what goes inside the body element; the loop adds the opml, head and body around it.
        std::string body;
        std::vector<TOutlineRec> channels;
    } cases[] = {
        {"depth first, folders named by the path of their names",
         "<outline text=\"Tech\"><outline text=\"A\" xmlUrl=\"ua\"/>"
         "<outline text=\"Security\"><outline text=\"B\" xmlUrl=\"ub\"/><outline text=\"Web\">"
         "<outline text=\"C\" xmlUrl=\"uc\"/></outline></outline><outline text=\"D\" xmlUrl=\"ud\"/></outline>"
         "<outline text=\"E\" xmlUrl=\"ue\"/>",
         {{"A", "", "ua", "Tech"},
          {"B", "", "ub", "Tech / Security"},
          {"C", "", "uc", "Tech / Security / Web"},
          {"D", "", "ud", "Tech"},
          {"E", "", "ue", ""}}},
        {"missing attributes: no description is empty, no text takes the title, neither is an empty title",
         "<outline title=\"T1\" xmlUrl=\"u1\"/><outline text=\"\" title=\"T2\" xmlUrl=\"u2\"/>"
         "<outline text=\"X\" title=\"not this\" xmlUrl=\"u3\" description=\"d3\"/><outline xmlUrl=\"u4\"/>",
         {{"T1", "", "u1", ""}, {"T2", "", "u2", ""}, {"X", "d3", "u3", ""}, {"", "", "u4", ""}}},
        {"an outline without an address is no channel; an empty one neither, unless all three are written",
         "<outline text=\"NoUrl\" description=\"d\"/><outline text=\"Empty\" xmlUrl=\"\"/>"
         "<outline text=\"Blank\" xmlUrl=\" &#10;\"/><outline text=\"All\" description=\"d\" xmlUrl=\"\"/>",
         {{"All", "d", "", ""}}},
        {"a folder is named by its title where the text is missing; an unnamed one adds nothing",
         "<outline title=\"News\"><outline><outline text=\"A\" xmlUrl=\"ua\"/></outline></outline>"
         "<outline><outline text=\"B\" xmlUrl=\"ub\"/></outline>",
         {{"A", "", "ua", "News"}, {"B", "", "ub", ""}}},
        {"a channel that holds outlines is their folder as well",
         "<outline text=\"Hub\" xmlUrl=\"uh\"><outline text=\"Spoke\" xmlUrl=\"us\"/></outline>",
         {{"Hub", "", "uh", ""}, {"Spoke", "", "us", "Hub"}}},
        {"attribute names are case-sensitive",
         "<outline Text=\"A\" xmlurl=\"no\"/><outline TEXT=\"B\" XMLURL=\"no\"/><outline text=\"C\" xmlUrl=\"yes\"/>",
         {{"C", "", "yes", ""}}},
        {"only outlines hold outlines; other elements are not looked into",
         "<outline text=\"F\"><group><outline text=\"Hidden\" xmlUrl=\"u\"/></group>"
         "<outline text=\"Seen\" xmlUrl=\"v\"/></outline><other><outline text=\"No\" xmlUrl=\"w\"/></other>",
         {{"Seen", "", "v", "F"}}},
        {"references: the characters they name; the address trimmed of what surrounds it",
         "<outline text=\"Caf&#233; &#x2019;s &amp; more\" description=\"a&#10;b\" "
         "xmlUrl=\"  http://example.org/feed&#10;\"/>"
         "<outline text=\"Q\" xmlUrl=\"http://example.org/?a=1&#38;b=2\"/>"
         "<outline text=\"Bad &#0; &#xD800; &#;\" xmlUrl=\"\thttp://example.org/x \"/>",
         {{"Caf\xC3\xA9 \xE2\x80\x99s & more", "a\nb", "http://example.org/feed", ""},
          {"Q", "", "http://example.org/?a=1&b=2", ""},
          {"Bad &#0; &#xD800; &#;", "", "http://example.org/x", ""}}},
        {"whitespace in titles and folders is kept as written",
         "<outline text=\" Two  words \"><outline text=\" x \" xmlUrl=\"u\"/></outline>",
         {{" x ", "", "u", " Two  words "}}},
    };
    // Shared by all rows, so the same OPML parser runs each body in turn, and folders kept from an
    // earlier row would be seen in the next.
    TRegistries registries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Doc doc = Load("<opml version=\"2.0\"><head><title>t</title></head><body>" + c.body + "</body></opml>");
        TFeedsParser* p = FindDirectoryParser(*doc);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->Parse(*doc));
        EXPECT_EQ(OutlineRecords(*p), c.channels);
        // Folders must report itself empty exactly when no expected channel has a folder. An
        // outline that has no name, or holds no channel, does not count, so the row is judged by
        // its channels and not by its nesting.
        bool anyFolder = false;
        for (const auto& rec : c.channels) anyFolder |= !rec.Folder.empty();
        EXPECT_EQ(p->Folders.Empty(), !anyFolder);
    }
}

// Nesting as deep as the loader allows is walked without recursion, a
// folder's path is cut where a list cell ends, and the folders of the next
// document replace the first one's.
TEST(OpmlOutlines, DeepNestingAndASecondParse) {
    TRegistries registries;
    constexpr int kDepth = 1000;
    // Long names, and a channel at every level: the folders hold each name
    // once, not once per path below it.
    const std::string name(300, 'n');
    std::string xml = "<opml><body>";
    // Each turn opens one folder and puts a closed channel into it before the next folder opens.
    // Channel i therefore lies i + 1 folders deep, and the channels come in order of depth.
    for (int i = 0; i < kDepth; ++i) xml += "<outline text=\"" + name + "\"><outline text=\"c\" xmlUrl=\"u\"/>";
    for (int i = 0; i < kDepth; ++i) xml += "</outline>";
    xml += "</body></opml>";
    Doc doc = Load(xml);
    TFeedsParser* p = FindDirectoryParser(*doc);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Parse(*doc));
    // One channel per level, so the last index, kDepth - 1, is the deepest one.
    ASSERT_EQ(p->Channels.Count(), kDepth);
    EXPECT_EQ(p->Folders.FolderCount(), static_cast<std::size_t>(kDepth));
    EXPECT_EQ(p->Folders.Of(p->Channels[0]), name);
    const std::string deepest = p->Folders.Of(p->Channels[kDepth - 1]);
    // Uncut, the path would be 1000 names of 300 characters and 999 separators of 3, which is
    // 302997 characters. It is cut at kMaxPath, and the three dots are added after that limit, not
    // counted within it.
    EXPECT_EQ(deepest.size(), TChannelFolders::kMaxPath + 3);
    // 306 is the first name with 300 characters, the separator with 3 and the first 3 characters
    // of the second name, so the cut takes away the end of the path and keeps its start.
    EXPECT_EQ(deepest.substr(0, 306), name + " / nnn");
    EXPECT_EQ(deepest.substr(deepest.size() - 3), "...");

    Doc flat = Load("<opml><body><outline text=\"a\" xmlUrl=\"u\"/></body></opml>");
    // The channel stands directly in the body, so any folder reported after this Parse would be
    // left over from the deep document.
    ASSERT_TRUE(p->Parse(*flat));
    EXPECT_TRUE(p->Folders.Empty());
    EXPECT_EQ(p->Folders.FolderCount(), 0u);
    EXPECT_EQ(p->Folders.Of(p->Channels[0]), "");
}

// Two folders of one name in one parent are one folder, wherever they are
// in the document; the same name elsewhere is another folder.
TEST(OpmlOutlines, FoldersOfOneNameInOneParentAreOne) {
    TRegistries registries;
    Doc doc = Load("<opml><body>"
                   "<outline text=\"Tech\"><outline text=\"A\" xmlUrl=\"ua\"/></outline>"
                   "<outline text=\"News\"><outline text=\"Tech\"><outline text=\"B\" xmlUrl=\"ub\"/></outline></outline>"
                   "<outline text=\"Tech\"><outline text=\"C\" xmlUrl=\"uc\"/></outline>"
                   "<outline text=\"Empty\"><outline text=\"NoChannel\"/></outline>"
                   "</body></opml>");
    TFeedsParser* p = FindDirectoryParser(*doc);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Parse(*doc));
    ASSERT_EQ(p->Channels.Count(), 3);
    EXPECT_EQ(p->Folders.FolderCount(), 3u);  // Tech, News, News / Tech; Empty holds no channel
    // Channels come in document order, A, B, C. A and C lie in two separate outlines named Tech at
    // the top level and must share a folder, although News stands between them.
    EXPECT_EQ(p->Folders.FolderOf(p->Channels[0]), p->Folders.FolderOf(p->Channels[2]));
    // B also lies in a folder named Tech, but inside News, so the name alone must not decide which
    // folder it is.
    EXPECT_NE(p->Folders.FolderOf(p->Channels[0]), p->Folders.FolderOf(p->Channels[1]));
    EXPECT_EQ(p->Folders.Of(p->Channels[1]), "News / Tech");
}

}  // namespace
