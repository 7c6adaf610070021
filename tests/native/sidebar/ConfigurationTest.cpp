// The configuration store against a registry in memory: what Load takes from
// the registry, the exact layout Save leaves, and what the registry holds when
// Save fails or the process ends at any step of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MemoryRegistry.h"
#include "sidebar/Configuration.h"

namespace {

// The tabs and CurrentTabId live under the current user, while the band DLL's registration is
// looked up under ClassesRoot.
constexpr TRegRoot kUser = TRegRoot::CurrentUser;
const std::string kTally = "\\Software\\Vellomark\\Tallyrail";
const std::string kTabs = kTally + "\\Tabs";
const std::string kInproc = "\\CLSID\\{FC079985-9EF9-433B-A16D-19934BCAEF9A}\\InprocServer32";

using Tabs = std::vector<TSidebarTab>;

// The empty value name addresses the key's default value, which holds the title. keyName may
// contain a backslash, as in "A\\Inner", to build a key nested inside a tab key.
void PutTab(TMemoryRegistry& reg, const std::string& keyName, const TSidebarTab& t) {
    const std::string path = kTabs + "\\" + keyName;
    reg.SetString(kUser, path, "", t.Title);
    reg.SetString(kUser, path, "URL", t.URL);
    reg.SetString(kUser, path, "CustomizeURL", t.CustomizeURL);
    reg.SetInteger(kUser, path, "XML", t.XML ? 1 : 0);
}

// Uses the names Save gives its keys, Tab0 upwards, so a registry filled here has the same layout
// as one that was saved.
void PutTabs(TMemoryRegistry& reg, const Tabs& tabs) {
    for (std::size_t i = 0; i < tabs.size(); ++i) PutTab(reg, "Tab" + std::to_string(i), tabs[i]);
}

// Starts from a fresh TConfiguration, so the result depends on the registry alone. It is not a
// passive read: Load creates a missing Tabs key and puts back an interrupted Save, so take any
// dump of the raw state before calling this.
Tabs LoadTabs(IRegistry& reg) {
    TConfiguration config(reg);
    config.Load(false);
    return config.Tabs.Snapshot();
}

// What a reader that knows nothing of Save's steps sees: every tab key of Tabs
// with a title and a URL, in enumeration order.
Tabs PlainRead(IRegistry& reg) {
    // A missing Tabs key and one without usable tabs both give an empty list. A caller that needs
    // to tell them apart has to ask the registry whether the key exists.
    Tabs out;
    auto tabs = reg.Open(kUser, kTabs, false);
    if (!tabs) return out;
    for (const std::string& name : tabs->SubkeyNames()) {
        auto key = reg.Open(kUser, kTabs + "\\" + name, false);
        // Types are checked before values are read, so a half-written tab key is passed over
        // instead of raising an error.
        if (!key || key->ValueType("") == TRegValueType::None ||
            key->ValueType("URL") == TRegValueType::None)
            continue;
        TSidebarTab t{key->ReadString(""), key->ReadString("URL"), key->ReadString("CustomizeURL"), false};
        if (key->ValueType("XML") != TRegValueType::None) t.XML = key->ReadInteger("XML") != 0;
        out.push_back(t);
    }
    return out;
}

// What the Tabs key must hold, exactly, after a successful Save of `tabs`.
std::string Layout(const Tabs& tabs) {
    // An empty list expects an empty dump, because Save then removes the Tabs key altogether.
    // Otherwise the text names each key and value, so a surplus value left in a tab key makes the
    // comparison fail.
    if (tabs.empty()) return {};
    // This line stands for the Tabs key itself, whose path relative to the dumped key is empty.
    std::vector<std::string> lines{" |"};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const std::string k = "Tab" + std::to_string(i);
        lines.push_back(k + " |");
        lines.push_back(k + " | (default) = S \"" + tabs[i].Title + "\"");
        lines.push_back(k + " | URL = S \"" + tabs[i].URL + "\"");
        lines.push_back(k + " | CustomizeURL = S \"" + tabs[i].CustomizeURL + "\"");
        lines.push_back(k + " | XML = D " + (tabs[i].XML ? "1" : "0"));
    }
    // Lines are ordered as text, not by tab number: with eleven or more tabs the lines of Tab10
    // come before those of Tab2.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The keys beside Tabs that only exist while a Save runs.
bool NoSaveLeftovers(const TMemoryRegistry& reg) {
    // These keys are siblings of Tabs, not subkeys, so a dump of Tabs would never show them and
    // they need a check of their own.
    return !reg.Exists(kUser, kTally + "\\Tabs.new") && !reg.Exists(kUser, kTally + "\\Tabs.old") &&
           !reg.Exists(kUser, kTally + "\\Tabs.del");
}

// Replaces the list in memory without a Load. CurrentTabId is left alone, so a test that needs it
// sets it afterwards, when the clamp can see the new tabs.
void SetTabs(TConfiguration& config, const Tabs& tabs) {
    config.Tabs.Clear();
    for (const auto& t : tabs) config.Tabs.Add(t);
}

// kOld and kNew have no tab in common and differ in length, three against four. A mixture of the
// two, or a truncated list, therefore equals neither.
const Tabs kOld = {{"Old news", "http://old.example/a.xml", "http://old.example/c", true},
                   {"Old page", "http://old.example/p", "", false},
                   {"Old third", "http://old.example/3", "", true}};
const Tabs kNew = {{"New one", "http://new.example/1.rss", "", true},
                   {"New two", "http://new.example/2.rss", "http://new.example/cust", false},
                   {"New three", "http://new.example/3.rss", "", true},
                   {"New four", "http://new.example/4.rss", "", true}};

// ---------------------------------------------------------------- Load

TEST(ConfigurationLoad, MissingKeysAreCreatedAndGiveNoTabs) {
    // Load creates both the program's key and Tabs below it, but writes no values. With no stored
    // CurrentTabId and no tabs, the index stays at -1 even though Load was asked to read it.
    TMemoryRegistry reg;
    TConfiguration config(reg);
    EXPECT_EQ(config.CurrentTabId(), -1);
    EXPECT_FALSE(reg.Exists(kUser, kTally));  // the constructor reads nothing of it
    config.Load(true);
    EXPECT_EQ(config.Tabs.Count(), 0u);
    EXPECT_EQ(config.CurrentTabId(), -1);
    EXPECT_TRUE(reg.Exists(kUser, kTabs));
    EXPECT_EQ(reg.Dump(kUser, kTally), " |\nTabs |\n");
}

TEST(ConfigurationLoad, TakesTabsThatHaveTitleAndURLWhateverTheirKeyName) {
    struct Case {
        const char* what;
        void (*setUp)(TMemoryRegistry&);
        Tabs expected;
    };
    // Each case describes a registry and the list Load must make of it. A title and a URL have to
    // be present but may be empty; everything else has a default.
    const Case cases[] = {
        {"tab without default value is skipped",
         [](TMemoryRegistry& r) {
             r.SetString(kUser, kTabs + "\\Tab0", "URL", "http://x/");
             PutTab(r, "Tab1", {"B", "http://b/", "", true});
         },
         {{"B", "http://b/", "", true}}},
        {"tab without URL is skipped",
         [](TMemoryRegistry& r) {
             r.SetString(kUser, kTabs + "\\Tab0", "", "No URL");
             PutTab(r, "Tab1", {"B", "http://b/", "", true});
         },
         {{"B", "http://b/", "", true}}},
        {"a key named MyTab loads like any other",
         [](TMemoryRegistry& r) { PutTab(r, "MyTab", {"Mine", "http://m/", "http://m/c", false}); },
         {{"Mine", "http://m/", "http://m/c", false}}},
        {"missing CustomizeURL and XML read as empty and false",
         [](TMemoryRegistry& r) {
             r.SetString(kUser, kTabs + "\\T", "", "Bare");
             r.SetString(kUser, kTabs + "\\T", "URL", "http://bare/");
         },
         {{"Bare", "http://bare/", "", false}}},
        {"any non-zero XML is true",
         [](TMemoryRegistry& r) {
             PutTab(r, "A", {"A", "http://a/", "", false});
             r.SetInteger(kUser, kTabs + "\\A", "XML", 7);
             PutTab(r, "B", {"B", "http://b/", "", false});
             r.SetInteger(kUser, kTabs + "\\B", "XML", -1);
         },
         {{"A", "http://a/", "", true}, {"B", "http://b/", "", true}}},
        {"expandable strings read as stored; empty values of any type read as empty",
         [](TMemoryRegistry& r) {
             // The title here is a zero-length value of another type. It counts as present, so the
             // tab is kept with an empty title instead of being skipped.
             r.SetValue(kUser, kTabs + "\\A", "", TRegValueType::Other, "");
             r.SetValue(kUser, kTabs + "\\A", "URL", TRegValueType::ExpandString, "%TEMP%\\a.htm");
             r.SetValue(kUser, kTabs + "\\A", "CustomizeURL", TRegValueType::Integer, "");
         },
         {{"", "%TEMP%\\a.htm", "", false}}},
        {"subkeys of a tab key are ignored",
         [](TMemoryRegistry& r) {
             PutTab(r, "A", {"A", "http://a/", "", true});
             // The nested key would qualify as a tab by its values, but only direct subkeys of
             // Tabs count. The Save that follows must also drop it, since the expected layout has
             // no such key.
             PutTab(r, "A\\Inner", {"Inner", "http://i/", "", true});
         },
         {{"A", "http://a/", "", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryRegistry reg;
        c.setUp(reg);
        TConfiguration config(reg);
        config.Load(false);
        EXPECT_EQ(config.Tabs.Snapshot(), c.expected);
        // The next Save keeps exactly the loaded tabs, renamed Tab0, Tab1, ...
        config.Save(true, false);
        // A loaded MyTab comes back as Tab0, and keys that Load skipped are gone. Loading and
        // saving thus normalises the whole Tabs key.
        EXPECT_EQ(reg.Dump(kUser, kTabs), Layout(c.expected));
    }
}

TEST(ConfigurationLoad, OrdersNumberedTabKeysByTheirNumber) {
    struct Case {
        const char* what;
        std::vector<std::string> enumerated, expected;
    };
    // Numbered names are sorted among the positions they already occupy, while all others stay
    // put. In Zeta, Tab2, MyTab, Tab1, Alpha the numbered positions are 1 and 3, which receive
    // Tab1 and Tab2. The 20-digit and 21-digit numbers do not fit in 64 bits, so the order cannot
    // rest on converting them to an integer. Equal numbers such as tab007 and Tab7 need a stable
    // sort.
    const Case cases[] = {
        {"alphabetical enumeration of Save's names",
         {"Tab0", "Tab1", "Tab10", "Tab11", "Tab2", "Tab3"},
         {"Tab0", "Tab1", "Tab2", "Tab3", "Tab10", "Tab11"}},
        {"other names keep their places; the numbered ones are ordered among theirs",
         {"Zeta", "Tab2", "MyTab", "Tab1", "Alpha"},
         {"Zeta", "Tab1", "MyTab", "Tab2", "Alpha"}},
        {"alphabetical enumeration with names of the sidebar's own",
         {"Home", "Tab0", "Tab1", "Tab10", "Tab2", "Weather"},
         {"Home", "Tab0", "Tab1", "Tab2", "Tab10", "Weather"}},
        {"gaps keep the numbers' order", {"Tab9", "Tab40", "Tab3"}, {"Tab3", "Tab9", "Tab40"}},
        {"letter case and leading zeros; equal numbers keep their order",
         {"TAB10", "tab007", "Tab7", "Tab008"},
         {"tab007", "Tab7", "Tab008", "TAB10"}},
        {"numbers longer than any integer",
         {"Tab100000000000000000000", "Tab99999999999999999999", "Tab1"},
         {"Tab1", "Tab99999999999999999999", "Tab100000000000000000000"}},
        {"not a number: Tab alone, a sign, a blank, a suffix",
         {"Tab3", "Tab", "Tab-1", "Tab 1", "Tab1a", "Tab1"},
         {"Tab1", "Tab", "Tab-1", "Tab 1", "Tab1a", "Tab3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OrderTabKeyNames(c.enumerated), c.expected);
    }
}

TEST(ConfigurationLoad, ASubscriptionLeavesEveryStoredTabWhereItWas) {
    // A registry that enumerates alphabetically, as the real one does: with
    // twelve tabs, Tab10 and Tab11 come before Tab2.
    Tabs twelve;
    // If Load took the enumeration order, T10 would land at index 2 and the next Save would write
    // it as Tab2, reshuffling the user's tabs at every subscription. Alternating XML flags make a
    // swapped flag visible too.
    for (int i = 0; i < 12; ++i)
        twelve.push_back({"T" + std::to_string(i), "http://t/" + std::to_string(i), "", i % 2 == 0});
    TMemoryRegistry reg(TMemoryRegistry::Order::Alphabetical);
    PutTabs(reg, twelve);

    TConfiguration config(reg);
    config.Load(false);
    EXPECT_EQ(config.Tabs.Snapshot(), twelve);
    const TSidebarTab added{"New", "http://new/", "", true};
    config.Tabs.Add(added);
    config.Save(true, false);

    Tabs expected = twelve;
    expected.push_back(added);
    // Compares the raw keys, not just a reloaded list: a Load that reorders could hide tabs stored
    // under the wrong numbers.
    EXPECT_EQ(reg.Dump(kUser, kTabs), Layout(expected)) << "Tab0..Tab11 as they were, Tab12 the new one";
    EXPECT_EQ(LoadTabs(reg), expected);
}

TEST(ConfigurationLoad, AValueOfTheWrongTypeRaisesAndKeepsTheTabsReadBeforeIt) {
    struct Case {
        const char* what;
        const char* value;
        TRegValueType type;
        std::string bytes;
    };
    // Byte strings that contain NULs are given an explicit length, since a plain literal would end
    // at the first one. An integer of four zero bytes is still the wrong type for CustomizeURL;
    // only a value without any bytes is read as empty whatever its type.
    const Case cases[] = {
        {"title not a string", "", TRegValueType::Integer, std::string("\1\0\0\0", 4)},
        {"URL binary", "URL", TRegValueType::Other, "\x01\x02"},
        {"CustomizeURL an integer", "CustomizeURL", TRegValueType::Integer, std::string("\0\0\0\0", 4)},
        {"XML a string", "XML", TRegValueType::String, "1"},
        {"XML of eight bytes", "XML", TRegValueType::Other, std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryRegistry reg;
        PutTab(reg, "Tab0", kOld[0]);
        PutTab(reg, "Tab1", kOld[1]);
        // Spoils a single value of the middle tab. The intact Tab2 after it shows that Load stops
        // at the error and does not carry on with later keys.
        reg.SetValue(kUser, kTabs + "\\Tab1", c.value, c.type, c.bytes);
        PutTab(reg, "Tab2", kOld[2]);
        TConfiguration config(reg);
        EXPECT_THROW(config.Load(false), ERegistryValue);
        // The throw does not roll back: the list holds Tab0, read before the error, and nothing of
        // the half-read Tab1.
        EXPECT_EQ(config.Tabs.Snapshot(), Tabs{kOld[0]});
    }
    // A CurrentTabId of the wrong type raises after every tab has been read.
    TMemoryRegistry reg;
    PutTabs(reg, kOld);
    reg.SetString(kUser, kTally, "CurrentTabId", "1");
    TConfiguration config(reg);
    config.SetCurrentTabId(0);
    EXPECT_THROW(config.Load(true), ERegistryValue);
    EXPECT_EQ(config.Tabs.Snapshot(), kOld);
    // The bad CurrentTabId does no harm here because Load(false) does not read that value.
    EXPECT_NO_THROW(config.Load(false));
}

TEST(ConfigurationLoad, CurrentTabIdIsReadOnlyWhenAskedAndAlwaysClamped) {
    TMemoryRegistry reg;
    PutTabs(reg, kOld);
    // Three tabs are stored, so the valid indexes are 0 to 2 and the later value 99 comes out as
    // 2.
    reg.SetInteger(kUser, kTally, "CurrentTabId", 1);
    TConfiguration config(reg);
    config.Load(true);
    EXPECT_EQ(config.CurrentTabId(), 1);

    reg.SetInteger(kUser, kTally, "CurrentTabId", 0);
    config.Load(false);  // the sidebar's change is not taken
    EXPECT_EQ(config.CurrentTabId(), 1);

    reg.SetInteger(kUser, kTally, "CurrentTabId", 99);
    config.Load(true);
    EXPECT_EQ(config.CurrentTabId(), 2);

    // Fewer tabs in the registry now: the value in memory is clamped.
    TMemoryRegistry fewer;
    PutTab(fewer, "Tab0", kOld[0]);
    TConfiguration other(fewer);
    SetTabs(other, kOld);
    other.SetCurrentTabId(2);
    // Three tabs with index 2 shrink to one on this Load. The index must be clamped against the
    // new count, giving 0, although the stored value was not asked for.
    other.Load(false);
    EXPECT_EQ(other.CurrentTabId(), 0);
}

TEST(ConfigurationLoad, DiscardsTabsAppendedButNotSaved) {
    TMemoryRegistry reg;
    PutTabs(reg, kOld);
    TConfiguration config(reg);
    config.Load(false);
    config.Tabs.Add(kNew[0]);
    // Load replaces the list instead of merging into it, so a caller must Save an added tab before
    // loading again or lose it.
    config.Load(false);
    EXPECT_EQ(config.Tabs.Snapshot(), kOld);
}

TEST(Configuration, SetCurrentTabIdClampsToTheTabs) {
    struct Case {
        std::size_t tabs;
        int32_t index;
        int32_t stored;
    };
    // The result always lies between -1, meaning no current tab, and the last index. With no tabs
    // even 0 becomes -1. The extreme values would expose a clamp whose arithmetic overflows.
    const Case cases[] = {{3, 5, 2},  {3, -7, -1}, {3, 0, 0},   {3, 2, 2},   {3, -1, -1},
                          {0, 0, -1}, {0, 5, -1},  {0, -3, -1}, {1, INT32_MAX, 0}, {3, INT32_MIN, -1}};
    TMemoryRegistry reg;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tabs) + " tabs, index " + std::to_string(c.index));
        TConfiguration config(reg);
        // The clamp uses the tabs present at the time of the call, so they are added first. A case
        // may ask for at most three, the length of kOld.
        for (std::size_t i = 0; i < c.tabs; ++i) config.Tabs.Add(kOld[i]);
        config.SetCurrentTabId(c.index);
        EXPECT_EQ(config.CurrentTabId(), c.stored);
    }
}

// ---------------------------------------------------------------- SidebarPath

TEST(Configuration, FindsTheBandDllThroughItsCOMRegistration) {
    struct Case {
        const char* what;
        bool key;
        TRegValueType type;
        std::string bytes;
        std::string expected;
    };
    // Only the two string types give a path. Unlike a tab value of the wrong type, which makes
    // Load raise, any other type here yields an empty path, even binary data that reads like one.
    const Case cases[] = {
        {"no key", false, TRegValueType::None, "", ""},
        {"no default value", true, TRegValueType::None, "", ""},
        {"REG_SZ", true, TRegValueType::String, "C:\\Program Files\\Tallyrail\\Tallyhost.dll",
         "C:\\Program Files\\Tallyrail\\Tallyhost.dll"},
        {"REG_EXPAND_SZ, not expanded", true, TRegValueType::ExpandString,
         "%ProgramFiles%\\Tallyrail\\Tallyhost.dll", "%ProgramFiles%\\Tallyrail\\Tallyhost.dll"},
        {"REG_DWORD", true, TRegValueType::Integer, std::string("\1\0\0\0", 4), ""},
        {"REG_BINARY", true, TRegValueType::Other, "C:\\x.dll", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryRegistry reg;
        // The key is made separately from its value so that a key without a default value can be
        // tested apart from a missing key.
        if (c.key) reg.CreateKey(TRegRoot::ClassesRoot, kInproc);
        if (c.type != TRegValueType::None) reg.SetValue(TRegRoot::ClassesRoot, kInproc, "", c.type, c.bytes);
        // The same path under the current user does not count.
        reg.SetString(kUser, kInproc, "", "C:\\wrong.dll");
        TConfiguration config(reg);
        EXPECT_EQ(config.SidebarPath(), c.expected);
        // Only the case without a key can fail this check: asking for the path must not create the
        // registration it looks for.
        EXPECT_FALSE(reg.Exists(TRegRoot::ClassesRoot, kInproc) && !c.key);  // never created
    }
}

// ---------------------------------------------------------------- Save

TEST(ConfigurationSave, WritesExactlyWhatEachFlagAsksFor) {
    for (bool writeTabs : {false, true}) {
        for (bool writeCurrent : {false, true}) {
            SCOPED_TRACE(std::string("tabs ") + (writeTabs ? "yes" : "no") + ", current " +
                         (writeCurrent ? "yes" : "no"));
            TMemoryRegistry reg;
            PutTabs(reg, kOld);
            // A value Save knows nothing about. It survives while the tabs are not written, and
            // disappears when they are, because the tab keys are built anew and not updated in
            // place.
            reg.SetString(kUser, kTabs + "\\Tab1", "SidebarOnly", "lost on rewrite");
            reg.SetInteger(kUser, kTally, "CurrentTabId", 0);
            const std::string before = reg.Dump(kUser, kTabs);

            TConfiguration config(reg);
            SetTabs(config, kNew);
            // 3 is the last index of kNew, so it passes the clamp, and it differs from the 0
            // stored in the registry.
            config.SetCurrentTabId(3);
            // Counted after the setup, so that a Save with both flags off can be held to making no
            // change at all.
            const std::size_t changesBefore = reg.Changes();
            config.Save(writeTabs, writeCurrent);

            EXPECT_EQ(reg.Dump(kUser, kTabs), writeTabs ? Layout(kNew) : before);
            // The integer is stored as four bytes, lowest first, so 3 is "\3\0\0\0".
            EXPECT_EQ(*reg.RawValue(kUser, kTally, "CurrentTabId"),
                      writeCurrent ? std::string("\3\0\0\0", 4) : std::string("\0\0\0\0", 4));
            EXPECT_TRUE(NoSaveLeftovers(reg));
            if (!writeTabs && !writeCurrent) {
                EXPECT_EQ(reg.Changes(), changesBefore);
            }
            EXPECT_EQ(config.Tabs.Snapshot(), kNew);  // Save leaves the object as it was
            EXPECT_EQ(config.CurrentTabId(), 3);
        }
    }
}

TEST(ConfigurationSave, NoCurrentTabIsStoredWithAllBitsSet) {
    TMemoryRegistry reg;
    TConfiguration config(reg);
    // The program's key does not exist yet, so Save has to create it even when only the index is
    // written.
    config.Save(false, true);
    // -1 as a 32-bit two's complement integer is 0xFFFFFFFF.
    EXPECT_EQ(*reg.RawValue(kUser, kTally, "CurrentTabId"), std::string("\xFF\xFF\xFF\xFF", 4));
    // A stored 0 is out of range while there are no tabs, so Load has to clamp it back to -1.
    reg.SetInteger(kUser, kTally, "CurrentTabId", 0);
    config.Load(true);
    EXPECT_EQ(config.CurrentTabId(), -1);
}

// Here an empty list is stored as the absence of the key. Load brings an empty Tabs key back, so
// its mere presence says nothing about whether there are tabs.
TEST(ConfigurationSave, AnEmptyListRemovesTheTabsKeyUntilTheNextLoad) {
    TMemoryRegistry reg;
    PutTabs(reg, kOld);
    TConfiguration config(reg);
    config.Save(true, false);
    EXPECT_FALSE(reg.Exists(kUser, kTabs));
    EXPECT_TRUE(reg.Exists(kUser, kTally));
    EXPECT_TRUE(NoSaveLeftovers(reg));
    config.Save(true, false);  // again, with nothing there
    EXPECT_FALSE(reg.Exists(kUser, kTabs));
    config.Load(false);
    EXPECT_TRUE(reg.Exists(kUser, kTabs));
}

// A failure at any change Save makes, once or from then on: the registry holds
// the old list or the new one, complete; the error reaches the caller; a Save
// that reports success stored the new list in exactly its layout.
TEST(ConfigurationSave, AFailedWriteLeavesTheOldListOrTheNewOneComplete) {
    struct Case {
        const char* what;
        Tabs before, after;
    };
    const Case cases[] = {
        {"three tabs replaced by four", kOld, kNew},
        {"four tabs replaced by three", kNew, kOld},
        {"none before", {}, kNew},
        {"none after", kOld, {}},
    };
    for (const Case& c : cases) {
        // Every run needs its own registry, since a failed Save leaves changes behind. The extra
        // SidebarOnly value would break the layout check if Save wrote over Tab0 instead of
        // replacing it.
        auto fresh = [&] {
            auto reg = std::make_unique<TMemoryRegistry>();
            PutTabs(*reg, c.before);
            if (!c.before.empty()) reg->SetString(kUser, kTabs + "\\Tab0", "SidebarOnly", "x");
            return reg;
        };
        std::size_t total = 0;
        {
            // A trial run without failures counts the changes Save makes. The loops below then
            // fail each one in turn, without knowing what the steps are.
            auto reg = fresh();
            TConfiguration config(*reg);
            SetTabs(config, c.after);
            const std::size_t start = reg->Changes();
            config.Save(true, false);
            total = reg->Changes() - start;
        }
        ASSERT_GT(total, 0u);
        for (bool persistent : {false, true}) {
            // k runs up to and including total. Changes are counted from 0, so at k == total none
            // of Save's own changes fails, which makes that round the control case.
            for (std::size_t k = 0; k <= total; ++k) {
                SCOPED_TRACE(std::string(c.what) + ", change " + std::to_string(k) + " of " +
                             std::to_string(total) + (persistent ? " and all after it" : " alone") +
                             " fails");
                auto reg = fresh();
                TConfiguration config(*reg);
                SetTabs(config, c.after);
                // FailAt takes a position in the registry's running count of changes, so those
                // already made by the setup are added to k.
                reg->FailAt(reg->Changes() + k, persistent);
                bool failed = false;
                try {
                    config.Save(true, false);
                } catch (const ERegistryValue&) {
                    failed = true;
                }
                // The dump must come before LoadTabs, which may put back an interrupted Save and
                // so alter what is being examined. Failures are switched off in between because
                // Load makes changes of its own.
                const std::string live = reg->Dump(kUser, kTabs);
                reg->FailAt(SIZE_MAX, false);
                const Tabs stored = LoadTabs(*reg);
                EXPECT_TRUE(stored == c.before || stored == c.after);
                if (!failed) {
                    EXPECT_EQ(live, Layout(c.after));
                    // With a smaller k, Save may report success although a leftover key remains.
                    // Their absence is demanded at once only where nothing failed, and in all
                    // cases after the next Save.
                    if (k == total) {
                        EXPECT_TRUE(NoSaveLeftovers(*reg));
                    }
                }
                // Whatever happened, the next Save succeeds and tidies up.
                EXPECT_NO_THROW(config.Save(true, false));
                EXPECT_EQ(reg->Dump(kUser, kTabs), Layout(c.after));
                EXPECT_TRUE(NoSaveLeftovers(*reg));
            }
        }
    }
}

// As if the process ended before any one change: the next Load (here or in
// another process) finds the old list or the new one, complete. A reader that
// does not put back an interrupted Save sees one of them too, or, only in the
// moment between the two renames, no Tabs key.
TEST(ConfigurationSave, AnInterruptedSaveLeavesTheOldListOrTheNewOneComplete) {
    // Covers a longer and a shorter new list as well as the two cases where one side has no Tabs
    // key at all.
    for (const auto& [before, after] : {std::pair{kOld, kNew}, std::pair{kNew, kOld},
                                        std::pair{Tabs{}, kNew}, std::pair{kOld, Tabs{}}}) {
        std::size_t gaps = 0;
        // The number of changes is not known beforehand. The loop ends at the first k that Save
        // does not reach, which shows as a missing crash image.
        for (std::size_t k = 0;; ++k) {
            SCOPED_TRACE("ended before change " + std::to_string(k) + ", " +
                         std::to_string(before.size()) + " -> " + std::to_string(after.size()));
            TMemoryRegistry reg;
            PutTabs(reg, before);
            TConfiguration config(reg);
            SetTabs(config, after);
            // The image holds the registry as it stood before change k. What Save does afterwards,
            // including any error it raises, does not matter and is ignored below.
            reg.CrashAt(reg.Changes() + k);
            try {
                config.Save(true, false);
            } catch (const ERegistryValue&) {
            }
            if (!reg.CrashImage()) break;  // Save made fewer than k changes
            // A copy is needed because the steps below load from the image and save to it as if it
            // were a live registry.
            const auto image = reg.CrashImage()->Clone();
            // The plain read has to come before LoadTabs, which would repair the very state this
            // reader is meant to see.
            const Tabs seen = PlainRead(*image);
            // If the old or new list is empty, a missing Tabs key already matches it and is not
            // counted as a gap. Any other mismatch is accepted only if the key is gone, never if
            // it holds part of a list.
            if (!(seen == before || seen == after)) {
                EXPECT_FALSE(image->Exists(kUser, kTabs));
                ++gaps;
            }
            const Tabs loaded = LoadTabs(*image);
            EXPECT_TRUE(loaded == before || loaded == after);
            TConfiguration next(*image);
            SetTabs(next, after);
            EXPECT_NO_THROW(next.Save(true, false));
            EXPECT_EQ(image->Dump(kUser, kTabs), Layout(after));
            EXPECT_TRUE(NoSaveLeftovers(*image));
        }
        // Only one step of a Save may leave Tabs missing. A second gap would mean that the old key
        // goes away before its replacement is ready to be renamed.
        EXPECT_LE(gaps, 1u);
    }
}

// Readers in other processes during the moment between the two renames.
TEST(ConfigurationSave, AReaderBetweenTheRenamesDoesNotBreakTheSave) {
    // A reader that creates Tabs as it opens it: its empty key gives way.
    {
        TMemoryRegistry reg;
        PutTabs(reg, kOld);
        int readers = 0;
        reg.BeforeChange = [&](std::size_t, const std::string& what) {
            // The counter goes up only on this rename, so just the first attempt meets the reader.
            // Save has to get past the key that turned up and complete the rename on a later
            // attempt.
            if (what == "rename Tabs.new -> Tabs" && readers++ == 0) {
                EXPECT_FALSE(reg.Exists(kUser, kTabs));
                // Creates Tabs along with a Tab0 that has neither title nor URL. Nothing in it is
                // a tab, so Save may replace it without losing data.
                reg.CreateKey(kUser, kTabs + "\\Tab0");
            }
        };
        TConfiguration config(reg);
        SetTabs(config, kNew);
        EXPECT_NO_THROW(config.Save(true, false));
        reg.BeforeChange = nullptr;
        EXPECT_EQ(reg.Dump(kUser, kTabs), Layout(kNew));
        EXPECT_TRUE(NoSaveLeftovers(reg));
    }
    // A Load of this program puts the old list back: the Save fails, the old
    // list is complete.
    {
        TMemoryRegistry reg;
        PutTabs(reg, kOld);
        bool reloaded = false;
        reg.BeforeChange = [&](std::size_t, const std::string& what) {
            if (what == "rename Tabs.new -> Tabs" && !reloaded) {
                // Set before the Load, because the Load changes the registry too and those changes
                // also reach this callback; the flag keeps it from running again.
                reloaded = true;
                EXPECT_EQ(LoadTabs(reg), kOld);
            }
        };
        TConfiguration config(reg);
        SetTabs(config, kNew);
        // Unlike the empty key above, Tabs now holds a complete list. Save must give up and report
        // the error instead of overwriting it, and the caller can then save again.
        EXPECT_THROW(config.Save(true, false), ERegistryValue);
        reg.BeforeChange = nullptr;
        EXPECT_EQ(LoadTabs(reg), kOld);
        EXPECT_TRUE(NoSaveLeftovers(reg));
    }
}

TEST(TPointerList, OwnsItsTabsInOrder) {
    TPointerList list;
    // The reference returned by Add must survive later additions: each tab stays at its address
    // however the list grows, which a plain vector of tabs would not guarantee.
    TSidebarTab& a = list.Add(TSidebarTab{"A", "u", "", true});
    list.Add(std::make_unique<TSidebarTab>(TSidebarTab{"B", "v", "", false}));
    EXPECT_EQ(&list[0], &a);
    EXPECT_EQ(list[1].Title, "B");
    // A null pointer is refused on entry, so code that walks the list need not check for one. The
    // list still has two tabs afterwards, which makes index 2 the first invalid one.
    EXPECT_THROW(list.Add(std::unique_ptr<TSidebarTab>{}), std::invalid_argument);
    EXPECT_THROW(list[2], std::out_of_range);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

}  // namespace
