// Which rows are in the sidebar already: the tab list as the configuration
// loads it from the registry, matched by URL, and the tip that names the tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryRegistry.h"
#include "app/BrowserLogic.h"
#include "sidebar/Configuration.h"

namespace {

// Tabs go under this key because config.Load has to find them there; a different path here would
// leave config.Tabs without the test's entries.
const std::string kTabs = "\\Software\\Vellomark\\Tallyrail\\Tabs";

// The title goes into the subkey's default value, the one with an empty name, and the address into
// the value "URL". A set sees neither until config.Load has read the key and Assign has taken
// config.Tabs.
void PutTab(TMemoryRegistry& reg, const std::string& key, const std::string& title, const std::string& url) {
    reg.SetString(TRegRoot::CurrentUser, kTabs + "\\" + key, "", title);
    reg.SetString(TRegRoot::CurrentUser, kTabs + "\\" + key, "URL", url);
}

// Titles answers with a null pointer when no tab matches. That becomes an empty vector here, so a
// case can expect "no mark" with a plain comparison. The result is a copy and outlives a later
// Assign.
std::vector<std::string> TitlesOf(const TSubscribedSet& set, const std::string& url) {
    const std::vector<std::string>* titles = set.Titles(url);
    return titles ? *titles : std::vector<std::string>{};
}

}  // namespace

TEST(SubscribedSet, MatchesTheNormalFormOfEveryTabInTabOrder) {
    TMemoryRegistry reg;
    PutTab(reg, "Tab0", "Start page", "http://start.example/");
    PutTab(reg, "Tab1", "Harbour", "http://regional.example/harbour/news.rss");
    PutTab(reg, "Tab2", "Empty", "");
    // Placed between the two Harbour tabs, so that their order has to hold across an entry that
    // marks nothing.
    PutTab(reg, "Tab3", "Harbour again", "https://Regional.Example:443/harbour/news.rss#top");
    // The order matters: the registry is filled first, Load builds config.Tabs from it, and Assign
    // builds the set from that list.
    TConfiguration config(reg);
    config.Load(false);
    TSubscribedSet set;
    set.Assign(config.Tabs);

    struct Case {
        const char* url;
        std::vector<std::string> titles;  // empty: no mark
    };
    const Case cases[] = {
        {"http://regional.example/harbour/news.rss", {"Harbour", "Harbour again"}},
        {"http://start.example/", {"Start page"}},
        // The same address written another way is the same channel.
        {"http://start.example", {"Start page"}},
        {"HTTP://START.EXAMPLE/", {"Start page"}},
        {"https://start.example:443", {"Start page"}},
        {"http://start.example:80/#news", {"Start page"}},
        {"http://Regional.example/harbour/news.rss", {"Harbour", "Harbour again"}},
        // Another path, port or query is another channel.
        {"http://regional.example/harbour/news.rss ", {}},
        {"http://regional.example/harbour/NEWS.rss", {}},
        {"http://regional.example/harbour/news.rss/", {}},
        {"http://start.example:8080/", {}},
        {"http://start.example:443/", {}},
        {"http://start.example/?a=1", {}},
        {"ftp://start.example/", {}},
        // A tab without a URL marks no row, not even one without a URL.
        {"", {}},
    };
    for (const Case& c : cases) {
        // The quotes make the trailing space of one case and the empty address of another visible
        // in a failure message.
        SCOPED_TRACE(std::string("'") + c.url + "'");
        EXPECT_EQ(set.Contains(c.url), !c.titles.empty());
        EXPECT_EQ(TitlesOf(set, c.url), c.titles);
    }
    // A null pointer has to end the test here, since the next check dereferences it.
    ASSERT_NE(set.URLs("http://regional.example/harbour/news.rss"), nullptr);
    // The addresses come back as the tabs spell them, not in normal form, and in tab order like
    // the titles. SubscribedTip needs that spelling to show where a tab really points.
    EXPECT_EQ(*set.URLs("http://regional.example/harbour/news.rss"),
              (std::vector<std::string>{"http://regional.example/harbour/news.rss",
                                        "https://Regional.Example:443/harbour/news.rss#top"}));
}

TEST(NormalAddress, FoldsWhatNamesTheSameChannel) {
    // Ports compare as numbers, so "0080" counts as 80, and an empty port is dropped. Only a path
    // that is just "/" goes, even before a query; "//" stays. Case is folded in scheme and host,
    // not in user name, path or query. Text without a scheme and "://" comes back unchanged.
    const struct {
        const char* url;
        const char* normal;
    } cases[] = {
        {"http://example.org/feed", "http://example.org/feed"},
        {"HTTPS://Example.ORG/Feed", "http://example.org/Feed"},
        {"http://example.org", "http://example.org"},
        {"http://example.org/", "http://example.org"},
        {"http://example.org/?q=A", "http://example.org?q=A"},
        {"http://example.org//", "http://example.org//"},
        {"http://example.org:80/a", "http://example.org/a"},
        {"https://example.org:443/a", "http://example.org/a"},
        {"https://example.org:80/a", "http://example.org:80/a"},
        {"http://example.org:443/a", "http://example.org:443/a"},
        {"http://example.org:0080/a", "http://example.org/a"},
        {"http://example.org:/a", "http://example.org/a"},
        {"http://example.org:8080/a", "http://example.org:8080/a"},
        {"http://example.org/a#part", "http://example.org/a"},
        {"http://example.org#part", "http://example.org"},
        {"http://User:Pw@Example.org/a", "http://User:Pw@example.org/a"},
        {"http://[::1]:80/a", "http://[::1]/a"},
        {"http://[FE80::1]/a", "http://[fe80::1]/a"},
        {"FTP://Example.org:21/a", "ftp://example.org:21/a"},
        {"mailto:Someone@Example.org", "mailto:Someone@Example.org"},
        {"example.org/feed", "example.org/feed"},
        {"", ""},
        {"://x", "://x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(NormalAddress(c.url), c.normal);
    }
}

// The tip says which address is subscribed when it is not the row's own.
TEST(SubscribedTip, NamesTheSubscribedAddressWhenItDiffers) {
    const struct {
        std::vector<std::string> titles, urls;
        const char* row;
        const char* tip;
    } cases[] = {
        {{"Sky"}, {"http://sky.example/rss"}, "http://sky.example/rss", "Already in the sidebar as \"Sky\""},
        {{"Sky"},
         {"https://sky.example/rss"},
         "http://sky.example/rss",
         "Already in the sidebar as \"Sky\", at https://sky.example/rss"},
        {{"A", "B"},
         {"http://sky.example/rss", "https://sky.example/rss"},
         "http://sky.example/rss",
         "Already in the sidebar in 2 tabs: \"A\" and \"B\", at the addresses http://sky.example/rss and "
         "https://sky.example/rss"},
        {{"A", "B"},
         {"https://sky.example/rss", "https://sky.example/rss"},
         "http://sky.example/rss",
         "Already in the sidebar in 2 tabs: \"A\" and \"B\", at https://sky.example/rss"},
        {{"1", "2", "3", "4"},
         {"https://s/", "http://S/", "https://s", "http://s:80"},
         "http://s",
         "Already in the sidebar in 4 tabs: \"1\", \"2\", \"3\" and \"4\", at the addresses https://s/, "
         "http://S/, https://s and 1 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        EXPECT_EQ(SubscribedTip(c.titles, c.urls, c.row), c.tip);
    }
}

// The set follows the tab list: a reload after another window's change
// replaces it, so a removed tab's mark goes and an added one's comes.
TEST(SubscribedSet, AssignReplacesTheWholeSet) {
    TMemoryRegistry reg;
    PutTab(reg, "Tab0", "Old", "http://old.example/rss");
    TConfiguration config(reg);
    config.Load(false);
    TSubscribedSet set;
    set.Assign(config.Tabs);
    EXPECT_TRUE(set.Contains("http://old.example/rss"));

    // The new tab reuses the key Tab0 with another address, so neither an old entry left in
    // config.Tabs nor one kept by the set would go unnoticed.
    reg.DeleteTree(TRegRoot::CurrentUser, kTabs);
    PutTab(reg, "Tab0", "New", "http://new.example/rss");
    config.Load(false);
    set.Assign(config.Tabs);
    EXPECT_FALSE(set.Contains("http://old.example/rss"));
    EXPECT_EQ(TitlesOf(set, "http://new.example/rss"), std::vector<std::string>{"New"});

    // Our own subscription appends to the same list.
    SubscribeChannel(config, "Mine", "http://mine.example/rss");
    // No Load comes between: SubscribeChannel has changed config.Tabs itself, and the set learns
    // of it through this Assign.
    set.Assign(config.Tabs);
    EXPECT_EQ(TitlesOf(set, "http://mine.example/rss"), std::vector<std::string>{"Mine"});

    // An empty list has to clear the set; the address checked next was in it until now.
    TPointerList none;
    set.Assign(none);
    EXPECT_FALSE(set.Contains("http://new.example/rss"));
}

// The number of tabs counts every entry, while the names are grouped in order of first appearance:
// Sky, Moon, Sky, Sky gives 4 tabs but two names.
TEST(SubscribedTip, NamesTheTabOrTheTabs) {
    struct Case {
        std::vector<std::string> titles;
        const char* tip;
    };
    // Five different titles are named at most. With six, the last is counted as "1 more" and not
    // named, and "and" then stands before the count instead of before the last title.
    const Case cases[] = {
        {{"Night Sky"}, "Already in the sidebar as \"Night Sky\""},
        {{""}, "Already in the sidebar as \"\""},
        {{"A", "B"}, "Already in the sidebar in 2 tabs: \"A\" and \"B\""},
        {{"A", "B", "C"}, "Already in the sidebar in 3 tabs: \"A\", \"B\" and \"C\""},
        // The same title in several tabs is named once, with how often.
        {{"Sky", "Sky"}, "Already in the sidebar in 2 tabs: \"Sky\" twice"},
        {{"Sky", "Moon", "Sky", "Sky"}, "Already in the sidebar in 4 tabs: \"Sky\" 3 times and \"Moon\""},
        // Many titles: a few are named, the rest counted.
        {{"1", "2", "3", "4", "5", "6", "7"},
         "Already in the sidebar in 7 tabs: \"1\", \"2\", \"3\", \"4\", \"5\" and 2 more"},
        {{"1", "2", "3", "4", "5", "6"}, "Already in the sidebar in 6 tabs: \"1\", \"2\", \"3\", \"4\", \"5\" and 1 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        EXPECT_EQ(SubscribedTip(c.titles), c.tip);
    }
}
