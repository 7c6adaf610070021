// The channels a web page names in its head, found by a forgiving scan.
#include "text/PageChannels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks which channel links a web page's HTML yields, and whether a text is taken for an HTML
// page in the first place. Addresses runs ChannelsNamedByPage and keeps only the addresses, in the
// order returned, so a test can compare a whole list at once; its default page address is what
// relative links are resolved against. Titles and types are checked on the full result instead.
// Further tests feed in oversized and unclosed input to hold the scan to its limits, and
// LooksLikeHtmlPage is tried on the openings of pages, feeds and plain text.
std::vector<std::string> Addresses(std::string_view html, std::string_view page = "https://example.com/blog/") {
    std::vector<std::string> out;
    for (const TNamedChannel& c : ChannelsNamedByPage(html, page)) out.push_back(c.Address);
    return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(PageChannels, TheHeadsChannelLinksAreFoundAndMadeAbsolute) {
    struct Case {
        const char* what;
        std::string html;
        // The complete expected list, in order; an empty one means that the page must yield no
        // channel.
        V addresses;
    };
    const Case cases[] = {
        {"one RSS link, relative",
         "<!DOCTYPE html><html><head><title>Blog</title>"
         "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"feed.xml\"></head><body></body></html>",
         {"https://example.com/blog/feed.xml"}},
        {"several, of all three types, each address once, in page order",
         "<html><head>"
         "<link rel=alternate type=application/atom+xml href=/atom.xml>"
         "<LINK REL='Alternate' TYPE='Application/RSS+XML; charset=utf-8' HREF='//feeds.example.net/rss'>"
         "<link rel=\"alternate\" type=\"application/rdf+xml\" href=\"index.rdf\"/>"
         "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"https://example.com/atom.xml\">"
         "</head></html>",
         {"https://example.com/atom.xml", "https://feeds.example.net/rss", "https://example.com/blog/index.rdf"}},
        {"links that name no channel are passed over",
         "<html><head>"
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">"
         "<link rel=\"alternate\" hreflang=\"fr\" href=\"/fr/\">"
         "<link rel=\"alternate stylesheet\" type=\"text/css\" href=\"dark.css\">"
         "<link rel=\"alternate\" type=\"text/html\" href=\"/print\">"
         "<link rel=\"icon\" type=\"application/rss+xml\" href=\"not-alternate.xml\">"
         "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"  \">"
         "<link rel=\"home alternate\" type=\"application/rss+xml\" href=\"feed.rss\">"
         "</head></html>",
         {"https://example.com/blog/feed.rss"}},
        {"a <base> counts for every link, even one before it",
         "<head><link rel=alternate type=application/rss+xml href=a.xml>"
         "<base href=\"https://static.example.org/site/\">"
         "<link rel=alternate type=application/rss+xml href=b.xml></head>",
         {"https://static.example.org/site/a.xml", "https://static.example.org/site/b.xml"}},
        {"references in the address are decoded",
         "<head><link rel=alternate type=application/rss+xml href=\"/feed?a=1&amp;b=2\"></head>",
         {"https://example.com/feed?a=1&b=2"}},
        {"only the head: a link in the body is not the page's channel",
         "<html><head><title>x</title></head><body>"
         "<link rel=alternate type=application/rss+xml href=body.xml></body></html>",
         {}},
        {"no head element: read up to the body",
         "<html><link rel=alternate type=application/rss+xml href=nohead.xml><body>"
         "<link rel=alternate type=application/rss+xml href=body.xml></body></html>",
         {"https://example.com/blog/nohead.xml"}},
        {"comments, scripts, styles and titles hold no links",
         "<html><head><!-- <link rel=alternate type=application/rss+xml href=c1.xml> -->"
         "<script>document.write('<link rel=alternate type=application/rss+xml href=c2.xml>')</script>"
         "<style>/* <link rel=alternate type=application/rss+xml href=c3.xml> */</style>"
         "<title><link rel=alternate type=application/rss+xml href=c4.xml></title>"
         "<link rel=alternate type=application/rss+xml href=real.xml></head></html>",
         {"https://example.com/blog/real.xml"}},
        {"a page cut short in a tag", "<html><head><link rel=alternate type=application/rss+xml href=\"cut", {}},
        {"not HTML at all", "just some text with a < and a > in it", {}},
        {"an RSS document", "<?xml version=\"1.0\"?><rss><channel><link>http://example.com/</link></channel></rss>",
         {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        // The label is traced rather than the page, which would bury the failure message in
        // markup.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Addresses(c.html), c.addresses);
    }
}

TEST(PageChannels, ALinksTitleAndTypeComeWithIt) {
    // The page address has no path here, yet "atom" must still resolve with a slash after the
    // host.
    const auto named = ChannelsNamedByPage(
        "<head><link rel=alternate type=\"application/atom+xml\" title=\"Caf&eacute; &amp; news\" href=atom>"
        "</head>",
        "http://example.com");
    // Must stop the test on a wrong count, because the lines below index the first element.
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].Address, "http://example.com/atom");
    // The title is decoded like an address: &eacute; becomes the UTF-8 bytes C3 A9 and &amp; a
    // plain ampersand.
    EXPECT_EQ(named[0].Title, "Caf\xC3\xA9 & news");
    EXPECT_EQ(named[0].Type, "application/atom+xml");
}

// However many a page names, only the first ones are read; an unclosed
// comment or script ends the scan instead of rereading the page.
TEST(PageChannels, AnyPageIsReadOnceAndNamesAtMostTheFirstChannels) {
    // Each link gets its own address, f0.xml to f999.xml, so dropping duplicates cannot lower the
    // count and only the limit can.
    std::string html = "<head>";
    for (int i = 0; i < 1000; ++i)
        html += "<link rel=alternate type=application/rss+xml href=f" + std::to_string(i) + ".xml>";
    EXPECT_EQ(ChannelsNamedByPage(html, "http://e/").size(), kMaxNamedChannels);
    // A scan that searched for the comment's end again from each of the 1,048,576 "<" would take
    // time growing with the square of the length. The link after them still belongs to the
    // unclosed comment and must not be found.
    EXPECT_TRUE(Addresses("<head><!-- " + std::string(1 << 20, '<') + "<link rel=alternate "
                          "type=application/rss+xml href=x>").empty());
    // The end tag is cut off, so the script stays open to the end of the text.
    EXPECT_TRUE(Addresses("<head><script>" + std::string(1 << 20, '<') + "</scrip").empty());
}

TEST(PageChannels, APageIsKnownByHowItStarts) {
    struct Case {
        const char* text;
        bool html;
    };
    // A byte order mark, blanks, an XML declaration and comments may come before the tag that
    // decides. That tag's name must match as a whole, so "<htmlfeed>" is refused, and a DOCTYPE
    // counts only when it names html, in either case of letters. A page may also leave out the
    // html element and open with head or meta.
    const Case cases[] = {
        {"<!DOCTYPE html>\n<html>", true},
        {"<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", true},
        {"\xEF\xBB\xBF  <html lang=en>", true},
        {"<?xml version=\"1.0\"?>\n<!-- generated -->\n<html xmlns=\"http://www.w3.org/1999/xhtml\">", true},
        {"<HEAD><TITLE>x</TITLE>", true},
        {"<meta charset=utf-8><title>", true},
        {"<?xml version=\"1.0\"?><rss version=\"2.0\">", false},
        {"<feed xmlns=\"http://www.w3.org/2005/Atom\">", false},
        {"<htmlfeed>", false},
        {"<!DOCTYPE rss>", false},
        {"plain text", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LooksLikeHtmlPage(c.text), c.html);
    }
}
