// An HTML page read by the preview: not a channel, but the channels its
// head names, whether the page is well-formed XML or not.
#include <gtest/gtest.h>

#include <string>

#include "app/PreviewLogic.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"

namespace {

// Gives ReadChannel an address for the page as its third argument. Links in the page are resolved
// against it, so the expected addresses in this suite depend on both its host and its /blog/
// directory.
class PreviewPage : public ::testing::Test {
protected:
    void SetUp() override { XMLNewsInitialize(); }
    void TearDown() override { XMLNewsFinalize(); }
    static TPreviewContent Read(const std::string& body) {
        TMemoryStream stream(body);
        return ReadChannel(stream, PortableCharsets(), "https://example.com/blog/");
    }
};

}  // namespace

TEST_F(PreviewPage, APageIsNoChannelButNamesItsChannels) {
    struct Case {
        const char* what;
        std::string body;
        TOutcomeKind kind;
        std::vector<std::string> channels;
    };
    // "atom.xml" is resolved in the page's directory and "/rss" from the root of its host. Links
    // to file, ftp and javascript addresses are left out, and when no other link remains the page
    // counts as naming none. The scheme is compared without regard to case, and the address is
    // kept as written.
    const Case cases[] = {
        {"a page that is not XML",
         "<!DOCTYPE html><html><head><meta charset=utf-8><title>Blog</title>"
         "<link rel=alternate type=application/atom+xml href=atom.xml></head><body><p>Hi<br></body></html>",
         TOutcomeKind::PageNamesChannel, {"https://example.com/blog/atom.xml"}},
        {"a page that is XML",
         "<?xml version=\"1.0\"?><html><head><link rel=\"alternate\" type=\"application/rss+xml\" "
         "href=\"/rss\"/><link rel=\"alternate\" type=\"application/rdf+xml\" href=\"/rdf\"/></head>"
         "<body/></html>",
         TOutcomeKind::PageNamesChannel, {"https://example.com/rss", "https://example.com/rdf"}},
        {"a page that names none", "<html><head><title>x</title></head><body>Hi</body></html>",
         TOutcomeKind::HtmlPage, {}},
        {"only channels on the web are followed",
         "<html><head><link rel=alternate type=application/rss+xml href=file:///c:/windows/win.ini>"
         "<link rel=alternate type=application/rss+xml href=ftp://example.com/feed.xml>"
         "<link rel=alternate type=application/rss+xml href=javascript:alert(1)>"
         "<link rel=alternate type=application/rss+xml href=HTTPS://example.com/feed.xml></head></html>",
         TOutcomeKind::PageNamesChannel, {"HTTPS://example.com/feed.xml"}},
        {"a page that names only others", "<html><head><link rel=alternate type=application/rss+xml "
         "href=file:///etc/passwd></head></html>",
         TOutcomeKind::HtmlPage, {}},
        {"not HTML and not XML", "just text", TOutcomeKind::Malformed, {}},
        {"XML of another kind", "<?xml version=\"1.0\"?><rssfeeds/>", TOutcomeKind::NotAChannel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPreviewContent p = Read(c.body);
        EXPECT_FALSE(p.Read);
        EXPECT_FALSE(p.Failure.empty());
        // Made anew for each row, so the kind and the channels checked come from this read alone.
        TChannelOutcome o;
        TakeReadOutcome(o, p);
        EXPECT_EQ(o.Kind, c.kind);
        EXPECT_EQ(o.Channels, c.channels);
    }
    // Here one outcome takes two reads in turn: the second must replace the first, or the page
    // without channels would still name one.
    TChannelOutcome o;
    // The rows are picked by position, so a row put in before them changes which page is read
    // here.
    TakeReadOutcome(o, Read(cases[0].body));
    EXPECT_EQ(OutcomeWords(o, 0), "The page names its channel: https://example.com/blog/atom.xml");
    TakeReadOutcome(o, Read(cases[2].body));
    EXPECT_EQ(OutcomeWords(o, 0), "Not a channel: an HTML page");
}
