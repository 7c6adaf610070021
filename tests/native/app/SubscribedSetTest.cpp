// Which rows are in the sidebar already: the tab list as the configuration
// loads it from the registry, matched by URL, and the tip that names the tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryRegistry.h"
#include "app/BrowserLogic.h"
#include "sidebar/Configuration.h"

namespace {

const std::string kTabs = "\\Software\\Vellomark\\Tallyrail\\Tabs";

void PutTab(TMemoryRegistry& reg, const std::string& key, const std::string& title, const std::string& url) {
    reg.SetString(TRegRoot::CurrentUser, kTabs + "\\" + key, "", title);
    reg.SetString(TRegRoot::CurrentUser, kTabs + "\\" + key, "URL", url);
}

std::vector<std::string> TitlesOf(const TSubscribedSet& set, const std::string& url) {
    const std::vector<std::string>* titles = set.Titles(url);
    return titles ? *titles : std::vector<std::string>{};
}

}  // namespace

TEST(SubscribedSet, MatchesTheExactURLOfEveryTabInTabOrder) {
    TMemoryRegistry reg;
    PutTab(reg, "Tab0", "Start page", "http://start.example/");
    PutTab(reg, "Tab1", "Harbour", "http://regional.example/harbour/news.rss");
    PutTab(reg, "Tab2", "Empty", "");
    PutTab(reg, "Tab3", "Harbour again", "http://regional.example/harbour/news.rss");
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
        // Written differently is another URL: no guessing.
        {"http://start.example", {}},
        {"HTTP://START.EXAMPLE/", {}},
        {"http://Regional.example/harbour/news.rss", {}},
        {"http://regional.example/harbour/news.rss ", {}},
        {"http://regional.example/harbour/NEWS.rss", {}},
        // A tab without a URL marks no row, not even one without a URL.
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.url + "'");
        EXPECT_EQ(set.Contains(c.url), !c.titles.empty());
        EXPECT_EQ(TitlesOf(set, c.url), c.titles);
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

    reg.DeleteTree(TRegRoot::CurrentUser, kTabs);
    PutTab(reg, "Tab0", "New", "http://new.example/rss");
    config.Load(false);
    set.Assign(config.Tabs);
    EXPECT_FALSE(set.Contains("http://old.example/rss"));
    EXPECT_EQ(TitlesOf(set, "http://new.example/rss"), std::vector<std::string>{"New"});

    // Our own subscription appends to the same list.
    SubscribeChannel(config, "Mine", "http://mine.example/rss");
    set.Assign(config.Tabs);
    EXPECT_EQ(TitlesOf(set, "http://mine.example/rss"), std::vector<std::string>{"Mine"});

    TPointerList none;
    set.Assign(none);
    EXPECT_FALSE(set.Contains("http://new.example/rss"));
}

TEST(SubscribedTip, NamesTheTabOrTheTabs) {
    struct Case {
        std::vector<std::string> titles;
        const char* tip;
    };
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
