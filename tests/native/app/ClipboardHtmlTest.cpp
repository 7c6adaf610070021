// The "HTML Format" text that Copy puts beside the URL: its header's byte
// offsets must point at the document and the fragment, or a program that
// pastes it takes the wrong bytes.
#include <gtest/gtest.h>

#include <string>

#include "app/BrowserLogic.h"

namespace {

// The ten digits after "Name:" in the header, which comes first.
std::size_t HeaderNumber(const std::string& text, const std::string& name) {
    const std::size_t at = text.find(name + ":");
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? 0 : std::stoul(text.substr(at + name.size() + 1, 10));
}

}  // namespace

TEST(ClipboardHtml, TheOffsetsFrameTheLinkAndTheDocument) {
    struct Case {
        const char* name;
        std::string title, url, fragment;
    };
    const Case cases[] = {
        {"plain", "Night Sky", "http://culture.example/nightsky/feed.xml",
         "<a href=\"http://culture.example/nightsky/feed.xml\">Night Sky</a>"},
        {"markup in both", "Fish & <Chips> \"daily\"", "http://x.example/?a=1&b='2'",
         "<a href=\"http://x.example/?a=1&amp;b=&apos;2&apos;\">Fish &amp; &lt;Chips&gt; &quot;daily&quot;</a>"},
        {"no title", "", "http://x.example/", "<a href=\"http://x.example/\">http://x.example/</a>"},
        // UTF-8: offsets count bytes.
        {"non-ASCII", "\xC3\x84pfel \xE2\x80\x93 heute", "http://obst.example/",
         "<a href=\"http://obst.example/\">\xC3\x84pfel \xE2\x80\x93 heute</a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = ClipboardHtml(c.title, c.url);
        ASSERT_EQ(html.rfind("Version:0.9\r\n", 0), 0u) << html;
        const std::size_t startHtml = HeaderNumber(html, "StartHTML");
        const std::size_t endHtml = HeaderNumber(html, "EndHTML");
        const std::size_t startFragment = HeaderNumber(html, "StartFragment");
        const std::size_t endFragment = HeaderNumber(html, "EndFragment");
        ASSERT_LE(startHtml, startFragment);
        ASSERT_LE(startFragment, endFragment);
        ASSERT_LE(endFragment, endHtml);
        EXPECT_EQ(endHtml, html.size());
        EXPECT_EQ(html.substr(startHtml, 6), "<html>");
        EXPECT_EQ(html.substr(startFragment, endFragment - startFragment), c.fragment);
        EXPECT_EQ(html.substr(startFragment - 20, 20), "<!--StartFragment-->");
        EXPECT_EQ(html.substr(endFragment, 18), "<!--EndFragment-->");
        EXPECT_EQ(html.substr(html.size() - 7), "</html>");
    }
}
