// References made absolute against the address they are relative to.
#include "text/WebAddress.h"

#include <gtest/gtest.h>

// Results are compared as whole strings, so a trailing slash or a kept query counts as much as the
// path.
TEST(WebAddress, ReferencesResolveAsBrowsersResolveThem) {
    struct Case {
        const char* base;
        const char* reference;
        const char* resolved;
    };
    // The base of the standard's own examples, and the forms pages write.
    const char* b = "http://a/b/c/d;p?q";
    // The base's last segment, "d;p", gives way to a relative path: "../g" starts from /b/c/,
    // climbs to /b/ and gives /b/g. "?y" keeps that segment, while "#s" and the empty reference
    // keep the query too. In "g;x=1/../y" the ".." removes "g;x=1" whole. A base that is no
    // address leaves the reference as written.
    const Case cases[] = {
        {b, "g", "http://a/b/c/g"},
        {b, "./g", "http://a/b/c/g"},
        {b, "g/", "http://a/b/c/g/"},
        {b, "/g", "http://a/g"},
        {b, "//g", "http://g"},
        {b, "?y", "http://a/b/c/d;p?y"},
        {b, "g?y", "http://a/b/c/g?y"},
        {b, "#s", "http://a/b/c/d;p?q#s"},
        {b, "", "http://a/b/c/d;p?q"},
        {b, ".", "http://a/b/c/"},
        {b, "..", "http://a/b/"},
        {b, "../g", "http://a/b/g"},
        {b, "../../g", "http://a/g"},
        {b, "../../../../g", "http://a/g"},
        {b, "/./g", "http://a/g"},
        {b, "g.", "http://a/b/c/g."},
        {b, "./../g", "http://a/b/g"},
        {b, "g;x=1/../y", "http://a/b/c/y"},
        {"https://example.com", "feed.xml", "https://example.com/feed.xml"},
        {"https://example.com/blog/", "/feed.atom", "https://example.com/feed.atom"},
        {"https://example.com/blog/index.html", "  feed/  ", "https://example.com/blog/feed/"},
        {"https://example.com/blog/", "//cdn.example.net/rss", "https://cdn.example.net/rss"},
        {"https://example.com/blog/", "http://other.example/x/../feed", "http://other.example/feed"},
        {"", "feed.xml", "feed.xml"},
        {"not a url", "feed.xml", "feed.xml"},
    };
    for (const Case& c : cases) {
        // The first operand must be a std::string, since two char pointers cannot be added.
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        EXPECT_EQ(ResolveWebAddress(c.base, c.reference), c.resolved);
    }
}

// A path of many ".." is resolved in one pass, never again and again.
TEST(WebAddress, AnyNumberOfDotSegmentsEndsAtTheRoot) {
    std::string reference;
    // Two of the 100000 climbs use up "b" and "c"; the rest must stay at the root.
    for (int i = 0; i < 100000; ++i) reference += "../";
    reference += "feed";
    EXPECT_EQ(ResolveWebAddress("http://a/b/c/", reference), "http://a/feed");
}
