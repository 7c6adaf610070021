// What a subscription leaves in the registry: the new tab last, the earlier
// tabs kept and renumbered, the current tab untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryRegistry.h"
#include "app/BrowserLogic.h"
#include "sidebar/Configuration.h"

namespace {

// Runs SubscribeChannel against a registry kept in memory and checks what is stored and what stays
// in the configuration. Each test loads a TConfiguration first, because the subscription adds to
// the list held there and then writes that list out. What was stored is checked either as a raw
// dump or by loading a second TConfiguration from the same registry.
constexpr TRegRoot kUser = TRegRoot::CurrentUser;
const std::string kTally = "\\Software\\Vellomark\\Tallyrail";
const std::string kTabs = kTally + "\\Tabs";

// The empty value name is the key's default value, which holds the title. The key name is the
// caller's choice, so a test can start from names that differ from the Tab0, Tab1 pattern a save
// produces.
void PutTab(TMemoryRegistry& reg, const std::string& key, const std::string& title,
            const std::string& url, const std::string& customize, int xml) {
    reg.SetString(kUser, kTabs + "\\" + key, "", title);
    reg.SetString(kUser, kTabs + "\\" + key, "URL", url);
    reg.SetString(kUser, kTabs + "\\" + key, "CustomizeURL", customize);
    reg.SetInteger(kUser, kTabs + "\\" + key, "XML", xml);
}

}  // namespace

TEST(SubscribeChannel, AppendsTheTabLastAndRewritesTheWholeList) {
    TMemoryRegistry reg;
    // Key names the sidebar may have used; they come back as Tab0, Tab1.
    PutTab(reg, "Home", "Start page", "http://start.example/", "http://start.example/custom", 0);
    PutTab(reg, "Tab7", "Weather", "http://weather.example/rss", "", 1);
    // Gives the last check a known value: a save that reset or moved the current tab would change
    // these bytes.
    reg.SetInteger(kUser, kTally, "CurrentTabId", 1);

    TConfiguration config(reg);
    config.Load(false);
    // The spaces around the title are deliberate; the dump expects them back untrimmed.
    SubscribeChannel(config, "  Harbour Town Gazette (edited) ", "http://regional.example/harbourtown/news.rss");

    // Comparing the full dump also shows that the old keys Home and Tab7 are gone, since a
    // leftover key would add lines.
    EXPECT_EQ(reg.Dump(kUser, kTabs),
              " |\n"
              "Tab0 |\n"
              "Tab0 | (default) = S \"Start page\"\n"
              "Tab0 | CustomizeURL = S \"http://start.example/custom\"\n"
              "Tab0 | URL = S \"http://start.example/\"\n"
              "Tab0 | XML = D 0\n"
              "Tab1 |\n"
              "Tab1 | (default) = S \"Weather\"\n"
              "Tab1 | CustomizeURL = S \"\"\n"
              "Tab1 | URL = S \"http://weather.example/rss\"\n"
              "Tab1 | XML = D 1\n"
              "Tab2 |\n"
              "Tab2 | (default) = S \"  Harbour Town Gazette (edited) \"\n"
              "Tab2 | CustomizeURL = S \"\"\n"
              "Tab2 | URL = S \"http://regional.example/harbourtown/news.rss\"\n"
              "Tab2 | XML = D 1\n");
    // The current tab is the sidebar's business: left as it was.
    EXPECT_EQ(reg.RawValue(kUser, kTally, "CurrentTabId"), std::string("\x01\x00\x00\x00", 4));
}

TEST(SubscribeChannel, TheSameChannelTwiceGivesTwoTabs) {
    TMemoryRegistry reg;
    TConfiguration config(reg);
    config.Load(false);
    SubscribeChannel(config, "Byteward Daily", "http://techfeeds.example/byteward/rss.xml");
    SubscribeChannel(config, "Byteward Daily", "http://techfeeds.example/byteward/rss.xml");

    // A second configuration sees what was saved, not what config still holds in memory.
    TConfiguration reread(reg);
    reread.Load(false);
    ASSERT_EQ(reread.Tabs.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reread.Tabs[i], (TSidebarTab{"Byteward Daily", "http://techfeeds.example/byteward/rss.xml", "", true}));
    }
}

TEST(SubscribeChannel, AFailedSaveRaisesAndKeepsTheNewTabInMemory) {
    TMemoryRegistry reg;
    PutTab(reg, "Tab0", "Weather", "http://weather.example/rss", "", 1);
    TConfiguration config(reg);
    config.Load(false);
    // Changes() is read after the seeding, so the stored Weather tab stands and the first write of
    // the save already fails.
    reg.FailAt(reg.Changes(), true);  // every write from now on fails
    EXPECT_THROW(SubscribeChannel(config, "Chess", "http://sportsbiz.example/chesslive/full.rss"),
                 ERegistryValue);
    ASSERT_EQ(config.Tabs.Count(), 2u);
    EXPECT_EQ(config.Tabs[1].Title, "Chess");
    // The stored list is still the old one.
    TConfiguration reread(reg);
    // The failure applies to writes, so this load still works.
    reread.Load(false);
    ASSERT_EQ(reread.Tabs.Count(), 1u);
    EXPECT_EQ(reread.Tabs[0].Title, "Weather");
}
