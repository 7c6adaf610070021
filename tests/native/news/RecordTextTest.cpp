// The records' texts: what the list's store keeps, what a copy owns, and the
// string operations the record's readers use.
#include "news/DirectoryFormats.h"
#include "news/RecordText.h"
#include "news/XMLNews.h"
#include "tests/native/news/NewsTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Texts of every length up to past a block's, and one far longer than the
// largest block, stay what they were while the store grows around them.
TEST(TextStore, KeepsEveryTextWhileItGrows) {
    TTextStore store;
    std::vector<std::string> expected;
    std::vector<TRecText> kept;
    for (int i = 0; i < 3000; ++i) {
        std::string s(static_cast<std::size_t>(i * 7 % 5000), static_cast<char>('a' + i % 26));
        if (i == 1500) s.assign(3u << 20, 'z');  // longer than any block
        expected.push_back(s);
        kept.push_back(store.Keep(s));
    }
    ASSERT_GE(store.Capacity(), std::size_t{3} << 20);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].View(), expected[i]) << "text " << i;
        ASSERT_EQ(kept[i].c_str()[kept[i].size()], '\0') << "text " << i;
    }
    store.Clear();
    EXPECT_EQ(store.Capacity(), 0u);
}

// A copy owns its text: it outlives the store of the text it was copied from
// (under the sanitizers a read of the freed store would be reported).
TEST(RecText, CopyOutlivesTheStore) {
    TTextStore store;
    const TRecText kept = store.Keep("http://example.invalid/feed.xml");
    TRecText copy = kept;
    TRecText assigned;
    assigned = kept;
    store.Clear();
    EXPECT_EQ(copy, "http://example.invalid/feed.xml");
    EXPECT_EQ(assigned, "http://example.invalid/feed.xml");
    EXPECT_STREQ(copy.c_str(), "http://example.invalid/feed.xml");
}

TEST(RecText, ReadsAndWritesLikeAString) {
    TRecText t;
    EXPECT_TRUE(t.empty());
    EXPECT_STREQ(t.c_str(), "");
    t = std::string("alpha");
    EXPECT_EQ(t, "alpha");
    t = "beta";
    EXPECT_EQ(t.size(), 4u);
    t = std::string_view("gamma delta").substr(0, 5);
    EXPECT_EQ(t, std::string("gamma"));
    t = t;  // itself
    EXPECT_EQ(t, "gamma");
    t += " ray";
    EXPECT_EQ(t, "gamma ray");
    const std::string s = t;
    EXPECT_EQ(s, "gamma ray");
    EXPECT_EQ(t + "|" + t, "gamma ray|gamma ray");
    EXPECT_EQ("<" + t, "<gamma ray");
    EXPECT_TRUE(TRecText("a") < TRecText("b"));
    TRecText moved = std::move(t);
    EXPECT_EQ(moved, "gamma ray");
    EXPECT_TRUE(t.empty());  // NOLINT: a moved text is left empty
    moved.clear();
    EXPECT_TRUE(moved.empty());
    const std::string nul("a\0b", 3);
    t = nul;
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(std::string_view(t), nul);
}

// A parser's records read their texts from the list's store, a text made of
// several pieces (a reference, a CDATA section, an element inside) whole; a
// record copied out keeps them after the list is cleared.
TEST(RecText, ParsedRecordsAndTheirCopies) {
    news_test::TRegistries registries;
    auto doc = news_test::Load(
        "<rssfeeds><channel><title>A &amp; <![CDATA[B]]> <b>C</b></title>"
        "<description>first</description><description>second</description>"
        "<link>\n  http://example.invalid/a  \n</link></channel>"
        "<channel><title>Two</title><link>http://example.invalid/b</link></channel></rssfeeds>");
    TRSSFFeedsParser parser;
    ASSERT_TRUE(parser.Parse(*doc));
    ASSERT_EQ(parser.Channels.Count(), 2);
    EXPECT_EQ(parser.Channels[0].Title, "A & B C");
    EXPECT_EQ(parser.Channels[0].Description, "second");
    EXPECT_EQ(parser.Channels[0].URL, "http://example.invalid/a");
    EXPECT_GT(parser.Channels.Texts().Capacity(), 0u);
    const TChannelRec copy = parser.Channels[0];
    parser.Channels.Clear();
    EXPECT_EQ(parser.Channels.Texts().Capacity(), 0u);
    EXPECT_EQ(copy.Title, "A & B C");
    EXPECT_EQ(copy.URL, "http://example.invalid/a");
}

}  // namespace
