// Atom read by the preview besides the registry's five formats: the feed's
// title and subtitle, each entry's title in any text type, its link, its
// summary or content, its date, and links resolved against xml:base. What a
// person reads is checked through the same text rules as every format's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PreviewLogic.h"
#include "news/ChannelFormats.h"
#include "news/XMLNews.h"
#include "text/HtmlText.h"
#include "xml/XStream.h"
#include "xml/XXmlDom.h"

namespace {

// Feeds Atom documents held in strings to ReadChannel and checks the preview content that comes
// back. Read wraps the bytes in a stream and passes on the document's address, against which
// relative links resolve; Feed builds a small document around one entry, so a table row needs only
// the markup it is about. Titles and descriptions are compared after HtmlToText, because the
// content holds them as markup. XMLNewsInitialize and XMLNewsFinalize bracket each test, so
// nothing may be read outside a test body.
class PreviewAtom : public ::testing::Test {
protected:
    void SetUp() override { XMLNewsInitialize(); }
    void TearDown() override { XMLNewsFinalize(); }
    // The default address serves the tests that don't care about it; an empty one leaves relative
    // links without a document to resolve against. A document that can't be read shows as Read
    // being false, with the reason in Failure.
    static TPreviewContent Read(const std::string& body, const std::string& address = "http://example.com/feed.atom") {
        TMemoryStream stream(body);
        return ReadChannel(stream, PortableCharsets(), address);
    }
    // The feed around one entry.
    static std::string Feed(const std::string& entry, const std::string& feedAttributes = "") {
        // feedAttributes goes in directly after the namespace's closing quote, so a value that
        // isn't empty must begin with a blank, as " xml:base=..." does. Nothing is escaped: both
        // arguments must already be XML.
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\"" +
               feedAttributes + "><title>F</title>" + entry + "</feed>";
    }
};

// The title is escaped twice: XML turns &amp;eacute; into &eacute;, and only reading that as HTML
// gives the accented letter. The subtitle has no type, so its angle brackets are plain text and
// must survive. The self link stands first, so taking simply the first link would give the wrong
// address. The second entry has published but no updated, and its date carries an offset.
constexpr char kFeed[] = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title type="html">Caf&amp;eacute; &lt;b&gt;news&lt;/b&gt;</title>
  <subtitle>What &lt;happens&gt; at the caf&#233;</subtitle>
  <link rel="self" href="http://example.com/feed.atom"/>
  <link href="http://example.com/"/>
  <updated>2024-03-05T12:00:00Z</updated>
  <entry>
    <title>First</title>
    <link rel="alternate" href="http://example.com/1"/>
    <updated>2024-03-04T10:00:00Z</updated>
    <summary>One</summary>
  </entry>
  <entry>
    <title>Second</title>
    <link href="http://example.com/2"/>
    <published>2024-03-05T11:00:00+01:00</published>
    <content type="html">&lt;p&gt;Two&lt;/p&gt;</content>
  </entry>
</feed>)";

}  // namespace

TEST_F(PreviewAtom, AnAtomFeedIsReadWithItsChannelAndEntries) {
    const TPreviewContent c = Read(kFeed);
    // An assertion that ends the test, with the reason printed, since the checks below mean
    // nothing for a feed that wasn't read.
    ASSERT_TRUE(c.Read) << c.Failure;
    EXPECT_EQ(c.Format, "Atom");
    // The channel's title is compared as it stands, already plain text, while the description and
    // the item titles still go through HtmlToText.
    EXPECT_EQ(c.Title, "Caf\xC3\xA9 news");
    EXPECT_EQ(HtmlToText(c.Description), "What <happens> at the caf\xC3\xA9");
    EXPECT_EQ(c.Link, "http://example.com/");
    EXPECT_TRUE(c.TitlesAreMarkup);
    ASSERT_EQ(c.Items.size(), 2u);
    EXPECT_EQ(c.TotalItems, 2u);
    EXPECT_EQ(HtmlToText(c.Items[0].Title), "First");
    EXPECT_EQ(c.Items[0].Link, "http://example.com/1");
    EXPECT_EQ(HtmlToText(c.Items[0].Description), "One");
    EXPECT_EQ(HtmlToText(c.Items[1].Description), "Two");
    EXPECT_EQ(c.Items[0].Date.Instant, 1709546400);
    // 11:00 at +01:00 is 10:00 UTC, exactly 86400 seconds after the first entry's date.
    EXPECT_EQ(c.Items[1].Date.Instant, 1709632800);
    // The newest date comes from the entries: the feed's own updated, 12:00 UTC, is two hours
    // later and isn't used.
    EXPECT_EQ(c.Newest.Instant, 1709632800);
    EXPECT_EQ(ChannelStatusText(c, 2, 1709632800 + 3 * 86400), "Atom channel, 2 items, newest item 3 days old, UTF-8.");
    // The same content, carried into an outcome, must give the same format and age as the status
    // line above.
    TChannelOutcome o;
    TakeReadOutcome(o, c);
    EXPECT_EQ(OutcomeWords(o, 1709632800 + 3 * 86400), "Alive: Atom channel, newest item 3 days old");
    // The registry still answers as before: none of its formats is Atom.
    TMemoryStream stream{std::string(kFeed)};
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    doc->LoadFromStream(stream);
    // ReadChannel therefore has to recognise Atom apart from the registry; a parser found here
    // would mean that the registry's answers had changed.
    EXPECT_EQ(FindChannelParser(*doc), nullptr);
}

// Each text type shown as text: "text" as written, "html" as HTML,
// "xhtml" from its div; and Atom 0.3's MIME types and modes.
TEST_F(PreviewAtom, EveryTypeOfTextIsShownAsText) {
    struct Case {
        const char* what;
        // The whole title element and not just its text, so that a row can choose type, mode and
        // namespace.
        std::string title;
        std::string shown;
    };
    // In the first row XML yields AT&T <b> 1 < 2, and every character must be shown. The item's
    // title is kept as markup, so plain text has to be escaped in it; otherwise HtmlToText would
    // take <b> for a tag and drop it, as it rightly does in the html rows. Text in base64 gives an
    // empty title, but the entry still counts as an item.
    const Case cases[] = {
        {"no type is text", "<title>AT&amp;T &lt;b&gt; 1 &lt; 2</title>", "AT&T <b> 1 < 2"},
        {"text", "<title type=\"text\">a  &lt;br&gt;  b</title>", "a <br> b"},
        {"html", "<title type=\"html\">a &lt;b&gt;bold&lt;/b&gt; &amp;amp; &amp;#8217;</title>", "a bold & \xE2\x80\x99"},
        {"html in CDATA", "<title type=\"html\"><![CDATA[x <i>y</i> &eacute;]]></title>", "x y \xC3\xA9"},
        {"xhtml", "<title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">An <b>xhtml</b> &amp; "
                  "title</div></title>",
         "An xhtml & title"},
        {"xhtml with a prefix",
         "<title type=\"xhtml\"><x:div xmlns:x=\"http://www.w3.org/1999/xhtml\">Pre<x:br/>fixed</x:div></title>",
         "Prefixed"},
        {"0.3 escaped HTML", "<title type=\"text/html\" mode=\"escaped\">&lt;em&gt;old&lt;/em&gt;</title>", "old"},
        {"0.3 inline xhtml", "<title type=\"application/xhtml+xml\" mode=\"xml\"><div>in <em>line</em></div></title>",
         "in line"},
        {"0.3 plain text", "<title type=\"text/plain\">&lt;p&gt;</title>", "<p>"},
        {"0.3 base64 is not shown", "<title mode=\"base64\">PGI+</title>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPreviewContent p = Read(Feed("<entry>" + c.title + "</entry>"));
        ASSERT_TRUE(p.Read) << p.Failure;
        ASSERT_EQ(p.Items.size(), 1u);
        // SingleLine folds runs of blanks, so "a  <br>  b" is expected with single ones.
        EXPECT_EQ(SingleLine(HtmlToText(p.Items[0].Title)), c.shown);
    }
}

TEST_F(PreviewAtom, AnEntrysLinkDateAndTextAreTheOnesAReaderShows) {
    struct Case {
        const char* what;
        std::string entry;
        std::string link;
        int64_t date;  // 0: none
        std::string text;
    };
    // Links: the first one that is alternate or has no rel wins, so "plain" beats the alternate
    // after it; failing that, the first link of any kind. Dates and texts go by element name and
    // not by position: updated wins although published is written first, and summary wins over an
    // earlier content. A date that can't be read counts as absent, and a date without a time is
    // midnight UTC, 1072915200 for the first day of 2004.
    const Case cases[] = {
        {"alternate over the others",
         "<link rel=\"self\" href=\"http://e.com/self\"/><link rel=\"alternate\" href=\"http://e.com/alt\"/>", "http://e.com/alt",
         0, ""},
        {"a link without rel is the alternate",
         "<link rel=\"edit\" href=\"http://e.com/edit\"/><link href=\"http://e.com/plain\"/>"
         "<link rel=\"alternate\" href=\"http://e.com/later\"/>",
         "http://e.com/plain", 0, ""},
        {"else the first of any kind",
         "<link rel=\"enclosure\" href=\"http://e.com/a.mp3\"/><link rel=\"related\" href=\"http://e.com/r\"/>",
         "http://e.com/a.mp3", 0, ""},
        {"updated before published",
         "<published>2024-01-01T00:00:00Z</published><updated>2024-01-02T00:00:00Z</updated>", "", 1704153600, ""},
        {"published when not updated", "<published>2024-01-01T00:00:00Z</published>", "", 1704067200, ""},
        {"an unreadable updated gives way to published",
         "<updated>soon</updated><published>2024-01-01T00:00:00Z</published>", "", 1704067200, ""},
        {"0.3 modified before issued",
         "<issued>2004-01-01T00:00:00Z</issued><modified>2004-01-02T00:00:00Z</modified>", "", 1073001600, ""},
        {"0.3 issued", "<issued>2004-01-01</issued>", "", 1072915200, ""},
        {"summary before content", "<content>Long</content><summary>Short</summary>", "", 0, "Short"},
        {"content when there is no summary", "<content type=\"xhtml\"><div><p>A</p><p>B</p></div></content>", "", 0,
         "A\n\nB"},
        {"nothing at all", "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPreviewContent p = Read(Feed("<entry><title>T</title>" + c.entry + "</entry>"));
        ASSERT_TRUE(p.Read) << p.Failure;
        ASSERT_EQ(p.Items.size(), 1u);
        EXPECT_EQ(p.Items[0].Link, c.link);
        // Known is checked in every row, so a date made up for an entry without a readable one
        // fails here; the instant is compared only where one is expected.
        EXPECT_EQ(p.Items[0].Date.Known, c.date != 0);
        if (c.date) EXPECT_EQ(p.Items[0].Date.Instant, c.date);
        EXPECT_EQ(HtmlToText(p.Items[0].Description), c.text);
    }
}

TEST_F(PreviewAtom, LinksResolveAgainstXmlBaseAndTheDocumentsAddress) {
    struct Case {
        const char* what;
        std::string feedAttributes;
        std::string entry;
        std::string link;
    };
    // Bases nest from the document's address through feed and entry to the link itself, each
    // resolved against the one outside it. In the fourth row "/a/" replaces the feed's /blog/,
    // "b/" makes that /a/b/, and "../c" climbs back to /a/c. The slash at the end matters:
    // "posts/1" against /feed.atom replaces the file name and gives /posts/1.
    const Case cases[] = {
        {"against the document's address", "", "<entry><link href=\"posts/1\"/></entry>", "http://example.com/posts/1"},
        {"against the feed's base", " xml:base=\"http://base.example/blog/\"", "<entry><link href=\"posts/1\"/></entry>",
         "http://base.example/blog/posts/1"},
        {"the entry's base against the feed's", " xml:base=\"http://base.example/blog/\"",
         "<entry xml:base=\"2024/\"><link href=\"post\"/></entry>", "http://base.example/blog/2024/post"},
        {"the link's own base last", " xml:base=\"http://base.example/blog/\"",
         "<entry xml:base=\"/a/\"><link xml:base=\"b/\" href=\"../c\"/></entry>", "http://base.example/a/c"},
        {"a relative feed base against the document's", " xml:base=\"/site/\"", "<entry><link href=\"x\"/></entry>",
         "http://example.com/site/x"},
        {"an absolute link stays", " xml:base=\"http://base.example/\"",
         "<entry><link href=\"https://other.example/p\"/></entry>", "https://other.example/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPreviewContent p = Read(Feed(c.entry, c.feedAttributes));
        ASSERT_TRUE(p.Read) << p.Failure;
        ASSERT_EQ(p.Items.size(), 1u);
        EXPECT_EQ(p.Items[0].Link, c.link);
    }
    // Without an address or a base, a relative link is shown as written.
    EXPECT_EQ(Read(Feed("<entry><link href=\"posts/1\"/></entry>"), "").Items.at(0).Link, "posts/1");
}

// The root must be named feed in exactly that case, and be in the Atom namespace, in Atom 0.3's,
// or in none. A foreign namespace is refused even when the element names match, and a prefix makes
// no difference.
TEST_F(PreviewAtom, OnlyAnAtomFeedIsReadAsOne) {
    struct Case {
        std::string body;
        bool read;
        std::string title;
    };
    const Case cases[] = {
        // Atom 0.3: tagline for subtitle, its own namespace.
        {"<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>Old</title><tagline>Line</tagline></feed>",
         true, "Old"},
        {"<atom:feed xmlns:atom=\"http://www.w3.org/2005/Atom\"><atom:title>Prefixed</atom:title>"
         "<atom:entry><atom:title>E</atom:title></atom:entry></atom:feed>",
         true, "Prefixed"},
        {"<feed><title>No namespace</title></feed>", true, "No namespace"},
        {"<feed xmlns=\"http://example.com/not-atom\"><title>Other</title></feed>", false, ""},
        {"<Feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Case</title></Feed>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const TPreviewContent p = Read(c.body);
        // A refused document must also leave the title empty, which the next check covers.
        EXPECT_EQ(p.Read, c.read) << p.Failure;
        EXPECT_EQ(p.Title, c.title);
    }
    // Rows are picked by position here: 0 must stay the 0.3 feed with its tagline and 1 the
    // prefixed feed with one entry, so add new rows after them.
    const TPreviewContent old = Read(cases[0].body);
    EXPECT_EQ(old.Description, "Line");
    EXPECT_EQ(Read(cases[1].body).Items.size(), 1u);
}
