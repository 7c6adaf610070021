// The configuration store on the real registry under Wine, read back by the
// system's reg.exe, and written by reg.exe for Load to read.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SidebarTestUtil.h"
#include "WinTestUtil.h"
#include "platform/Registry.h"
#include "platform/WideText.h"
#include "sidebar/ConfigurationWin.h"

using sidebartest::RunReg;

namespace {

const std::string kTally = "Software\\Vellomark\\Tallyrail";
const std::string kTallyFull = "HKEY_CURRENT_USER\\" + kTally;
using Tabs = std::vector<TSidebarTab>;

// reg.exe's listing as sorted lines "KEY" and "KEY | name | type | data".
std::vector<std::string> Describe(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string key;
    for (const std::string& line : lines) {
        if (line.rfind("HKEY_", 0) == 0) {
            key = line;
            out.push_back(key);
            continue;
        }
        if (line.rfind("    ", 0) != 0) continue;
        const std::string rest = line.substr(4);
        const size_t a = rest.find("    ");
        if (a == std::string::npos) continue;
        const std::string name = rest.substr(0, a);
        const std::string afterName = rest.substr(a + 4);
        // With no second gap, substr takes the whole remainder as the type and the data becomes
        // empty. An empty string value therefore reads the same whether or not the separator after
        // its type is printed.
        const size_t b = afterName.find("    ");
        const std::string type = afterName.substr(0, b);
        const std::string data = b == std::string::npos ? "" : afterName.substr(b + 4);
        out.push_back(key + " | " + name + " | " + type + " | " + data);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Matches how reg.exe prints a DWORD: lower-case hex without padding. 1 gives 0x1, and -1 cast to
// unsigned gives 0xffffffff.
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

// What reg.exe must list after a Save of `tabs` with CurrentTabId `current`.
std::vector<std::string> Expected(const Tabs& tabs, int32_t current) {
    // The root key and CurrentTabId are expected even when there are no tabs, while the Tabs key
    // is expected only with at least one. Tab numbers come from the position in `tabs`, so the
    // caller's order is part of what is checked.
    std::vector<std::string> out{kTallyFull,
                                 kTallyFull + " | CurrentTabId | REG_DWORD | " +
                                     Hex(static_cast<uint32_t>(current))};
    if (!tabs.empty()) out.push_back(kTallyFull + "\\Tabs");
    for (size_t i = 0; i < tabs.size(); ++i) {
        const std::string k = kTallyFull + "\\Tabs\\Tab" + std::to_string(i);
        out.push_back(k);
        out.push_back(k + " | (Default) | REG_SZ | " + tabs[i].Title);
        out.push_back(k + " | URL | REG_SZ | " + tabs[i].URL);
        out.push_back(k + " | CustomizeURL | REG_SZ | " + tabs[i].CustomizeURL);
        out.push_back(k + " | XML | REG_DWORD | " + (tabs[i].XML ? "0x1" : "0x0"));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The /s switch lists the whole subtree, so a leftover key or value shows up as an extra line and
// breaks the equality with Expected(). The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
std::vector<std::string> QueryTallyrail() {
    const auto r = RunReg("query \"HKCU\\" + kTally + "\" /s");
    EXPECT_EQ(r.exitCode, 0u);
    return Describe(r.lines);
}

// /f suppresses the overwrite prompt, which would otherwise wait for an answer. Where valueArgs
// has no /t, reg.exe writes REG_SZ.
void RegAdd(const std::string& subkey, const std::string& valueArgs) {
    const auto r = RunReg("add \"HKCU\\" + kTally + subkey + "\" " + valueArgs + " /f");
    ASSERT_EQ(r.exitCode, 0u) << valueArgs;
}

const Tabs kThree = {{"News & Views", "http://127.0.0.1/news.rss", "", true},
                     {"Weather page", "http://weather.example/today?x=1", "http://weather.example/set", false},
                     {"Third tab", "http://third.example/", "", true}};

class ConfigurationRegistry : public ::testing::Test {
protected:
    // Deleting the whole subtree also removes any Tabs.old or Tabs.new, so each test starts with
    // no stored state.
    void SetUp() override { platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kTally); }
    void TearDown() override { platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kTally); }
};

TEST_F(ConfigurationRegistry, SaveLeavesExactlyTheLayoutAndLoadReadsItBack) {
    {
        // The block destroys this object before the read-back, and a fresh one loads below, so the
        // tabs compared there can only have come from the registry.
        TConfiguration config;
        config.Load(false);
        EXPECT_EQ(RunReg("query \"HKCU\\" + kTally + "\\Tabs\"").exitCode, 0u);  // Load made it
        for (const auto& t : kThree) config.Tabs.Add(t);
        config.SetCurrentTabId(1);
        config.Save(true, true);
    }
    EXPECT_EQ(QueryTallyrail(), Expected(kThree, 1));

    TConfiguration config;
    config.Load(true);
    Tabs loaded = config.Tabs.Snapshot();
    // Both sides are sorted by title because this step compares content only; the numbering was
    // already checked through Expected() above.
    std::sort(loaded.begin(), loaded.end(), [](auto& a, auto& b) { return a.Title < b.Title; });
    Tabs sorted = kThree;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.Title < b.Title; });
    EXPECT_EQ(loaded, sorted);
    EXPECT_EQ(config.CurrentTabId(), 1);

    // Fewer tabs and no current tab: the rest goes, -1 has all bits set.
    config.Tabs.Clear();
    config.Tabs.Add(kThree[2]);
    config.SetCurrentTabId(-1);
    config.Save(true, true);
    // The remaining tab was stored as Tab2 and must now be Tab0, with Tab1 and Tab2 gone.
    EXPECT_EQ(QueryTallyrail(), Expected({kThree[2]}, -1));

    // No tabs: the Tabs key goes until the next Load.
    config.Tabs.Clear();
    config.Save(true, false);
    EXPECT_EQ(QueryTallyrail(), Expected({}, -1));
    config.Load(false);
    EXPECT_EQ(RunReg("query \"HKCU\\" + kTally + "\\Tabs\"").exitCode, 0u);
}

TEST_F(ConfigurationRegistry, LoadsWhatAnotherProgramWroteAndSaveRenumbersIt) {
    RegAdd("\\Tabs\\MyTab", "/ve /d \"Mine\"");
    // The URL must load with %TEMP% still in it, not expanded. CustomizeURL and XML are absent
    // from MyTab, and load as an empty string and false.
    RegAdd("\\Tabs\\MyTab", "/v URL /t REG_EXPAND_SZ /d \"%TEMP%\\page.htm\"");
    RegAdd("\\Tabs\\MyTab", "/v SidebarOnly /d kept-until-save");
    // Having a title but no URL, this key must not become a tab, which is why two tabs are
    // expected from three keys.
    RegAdd("\\Tabs\\NoURL", "/ve /d \"Skipped\"");
    RegAdd("\\Tabs\\Odd", "/ve /d \"Odd\"");
    RegAdd("\\Tabs\\Odd", "/v URL /d \"http://odd/\"");
    // Any nonzero number counts as true: 7 loads as true and is saved back as 1.
    RegAdd("\\Tabs\\Odd", "/v XML /t REG_DWORD /d 7");
    RegAdd("", "/v CurrentTabId /t REG_DWORD /d 5");

    TConfiguration config;
    config.Load(true);
    Tabs loaded = config.Tabs.Snapshot();
    ASSERT_EQ(loaded.size(), 2u);
    std::sort(loaded.begin(), loaded.end(), [](auto& a, auto& b) { return a.Title < b.Title; });
    EXPECT_EQ(loaded[0], (TSidebarTab{"Mine", "%TEMP%\\page.htm", "", false}));
    EXPECT_EQ(loaded[1], (TSidebarTab{"Odd", "http://odd/", "", true}));
    EXPECT_EQ(config.CurrentTabId(), 1);  // 5 clamped to two tabs

    config.Save(true, true);
    // Besides renumbering to Tab0 and Tab1 in list order, the exact match requires that
    // SidebarOnly is gone and that the expandable URL is now a plain REG_SZ.
    EXPECT_EQ(QueryTallyrail(), Expected(config.Tabs.Snapshot(), 1));
}

TEST_F(ConfigurationRegistry, AValueOfTheWrongTypeRaisesAndKeepsTheTabsReadBeforeIt) {
    RegAdd("\\Tabs\\A", "/ve /d \"A\"");
    RegAdd("\\Tabs\\A", "/v URL /d \"http://a/\"");
    RegAdd("\\Tabs\\B", "/ve /d \"B\"");
    RegAdd("\\Tabs\\B", "/v URL /t REG_BINARY /d 0102");
    RegAdd("\\Tabs\\C", "/ve /d \"C\"");
    RegAdd("\\Tabs\\C", "/v URL /d \"http://c/\"");
    // The tabs enumerated before B are the ones kept.
    Tabs before;
    // Takes the order from the registry itself instead of assuming it. If the keys come as A, B,
    // C, only A is expected.
    for (const std::string& name :
         platform::TRegKey::OpenRead(HKEY_CURRENT_USER, kTally + "\\Tabs").SubkeyNames()) {
        if (name == "B") break;
        before.push_back({name, "http://" + std::string(1, static_cast<char>(name[0] + 32)) + "/", "", false});
    }
    TConfiguration config;
    EXPECT_THROW(config.Load(false), ERegistryValue);
    EXPECT_EQ(config.Tabs.Snapshot(), before);
}

// The real registry enumerates subkeys alphabetically (Tab10 before Tab2):
// a subscription must still leave every stored TabN holding what it held and
// put the new tab after the highest.
TEST_F(ConfigurationRegistry, ASubscriptionLeavesEveryStoredTabWhereItWas) {
    Tabs twelve;
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        const TSidebarTab t{"Tab number " + n, "http://t.example/" + n, "", i % 3 == 0};
        // The keys are written directly rather than through Save, so the starting numbers do not
        // depend on the code under test.
        auto key = platform::TRegKey::Open(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab" + n, true);
        ASSERT_TRUE(key);
        key.WriteString("", t.Title);
        key.WriteString("URL", t.URL);
        key.WriteString("CustomizeURL", t.CustomizeURL);
        key.WriteInteger("XML", t.XML ? 1 : 0);
        twelve.push_back(t);
    }
    const auto names = platform::TRegKey::OpenRead(HKEY_CURRENT_USER, kTally + "\\Tabs").SubkeyNames();
    ASSERT_EQ(names.size(), 12u);
    // Alphabetical order runs Tab0, Tab1, Tab10, Tab11, Tab2, so index 2 tells it apart from
    // numeric order, where Tab2 would stand there.
    EXPECT_EQ(names[2], "Tab10") << "this registry does not enumerate alphabetically: the case is not shown";

    TConfiguration config;
    config.Load(false);
    // Position i must hold TabI despite the enumeration order, since Save numbers by position.
    // Otherwise Tab10's content would move to Tab2.
    EXPECT_EQ(config.Tabs.Snapshot(), twelve);
    const TSidebarTab added{"Subscribed", "http://127.0.0.1/new.rss", "", true};
    config.Tabs.Add(added);
    config.SetCurrentTabId(4);
    config.Save(true, true);

    Tabs expected = twelve;
    expected.push_back(added);
    // The new tab is at index 12, so it must appear as Tab12 after the untouched Tab0 to Tab11.
    EXPECT_EQ(QueryTallyrail(), Expected(expected, 4));
}

// A Save that ended between its two renames left the list in Tabs.old only:
// the next Load puts it back, through the real rename.
TEST_F(ConfigurationRegistry, LoadPutsBackTheListOfAnInterruptedSave) {
    // There is no Tabs key at this point. Tabs.old holds the complete list, while Tabs.new stands
    // for a half-written one whose content must not be loaded.
    RegAdd("\\Tabs.old\\Tab0", "/ve /d \"Kept\"");
    RegAdd("\\Tabs.old\\Tab0", "/v URL /d \"http://kept/\"");
    RegAdd("\\Tabs.new\\Tab0", "/ve /d \"Half\"");
    TConfiguration config;
    config.Load(false);
    EXPECT_EQ(config.Tabs.Snapshot(), (Tabs{{"Kept", "http://kept/", "", false}}));
    // A nonzero exit code means the key is no longer there: the list was moved back, not copied.
    EXPECT_NE(RunReg("query \"HKCU\\" + kTally + "\\Tabs.old\"").exitCode, 0u);
    config.Save(true, false);
    const auto lines = QueryTallyrail();
    // The dot makes the search match Tabs.old and Tabs.new but not Tabs\Tab0, so zero hits means
    // Save left neither behind.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Tabs.") != std::string::npos; }),
              0);
}

// ------------------------------------------------------------ text beyond ASCII

const std::wstring kTabsW = L"Software\\Vellomark\\Tallyrail\\Tabs";

// Text in a code page as the system converts it: what an 8-bit reader gets.
std::string InCodePage(const std::wstring& text, UINT codePage) {
    return platform::Narrow(text, codePage);
}

// One tab as text in wide characters, written here independently of the
// store's own conversion, and what the store must hold for it in UTF-8.
struct WideTab {
    const char* what;
    std::wstring title, url, customize;
};

// Titles and addresses in several scripts, an emoji (a surrogate pair), and a
// title no ANSI code page holds whole (Greek, Cyrillic, Chinese, Persian and
// Hebrew together). The first is ASCII, which must stay as it always was.
const WideTab kScripts[] = {
    {"ASCII", L"News & Views", L"http://127.0.0.1/news.rss", L""},
    {"accented Latin", L"Caf\u00E9 cr\u00E8me", L"http://caf\u00E9.example/cr\u00E8me.xml", L""},
    {"Cyrillic", L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438 \u043D\u0430\u0443\u043A\u0438",
     L"http://\u043D\u0430\u0443\u043A\u0430.example/\u043B\u0435\u043D\u0442\u0430.xml",
     L"http://\u043D\u0430\u0443\u043A\u0430.example/\u043D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0430"},
    {"CJK", L"\u79D1\u5B66\u65B0\u95FB \u6BCF\u65E5", L"http://news.example/\u79D1\u5B66?q=\u65B0\u95FB", L""},
    {"emoji", L"Weather \U0001F326 today", L"http://weather.example/\U0001F326.rss", L""},
    {"no code page holds it",
     L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u00B7 \u0420\u0443\u0441\u0441\u043A\u0438\u0439 \u00B7 "
     L"\u4E2D\u6587 \u00B7 \u0641\u0627\u0631\u0633\u06CC \u00B7 \u05E2\u05D1\u05E8\u05D9\u05EA",
     L"http://mix.example/\u0641\u0627\u0631\u0633\u06CC", L"http://mix.example/\u4E2D\u6587"},
};

TSidebarTab Utf8Tab(const WideTab& w, bool xml) {
    return {platform::WideToUtf8(w.title), platform::WideToUtf8(w.url), platform::WideToUtf8(w.customize), xml};
}

// The value as the wide-character function reads it.
std::wstring ReadWide(const std::wstring& key, const wchar_t* name) {
    return platform::TRegKey::OpenRead(HKEY_CURRENT_USER, std::wstring_view(key)).ReadString(std::wstring_view(name));
}

// reg.exe's export of the Tabs key: UTF-16, every character as stored.
std::wstring ExportTabs() {
    char tmp[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    GetTempFileNameA(tmp, "rex", 0, file);
    DeleteFileA(file);
    const auto r = RunReg("export \"HKCU\\" + kTally + "\\Tabs\" \"" + file + "\" /y");
    EXPECT_EQ(r.exitCode, 0u);
    const std::string bytes = testutil::ReadFileText(file);
    DeleteFileA(file);
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}

// A subscription's title goes in through the wide-character functions: the
// registry holds exactly the characters the user confirmed, so reg.exe, a
// wide reader and the next Load get them whole, and an 8-bit reader gets what
// the system's conversion to its code page gives (the same bytes as always
// for ASCII).
TEST_F(ConfigurationRegistry, TitlesInEveryScriptAreStoredAsTheirCharacters) {
    Tabs saved;
    for (const WideTab& w : kScripts) saved.push_back(Utf8Tab(w, true));
    {
        TConfiguration config;
        config.Load(false);
        for (const auto& t : saved) config.Tabs.Add(t);
        config.Save(true, false);
    }
    const std::wstring exported = ExportTabs();
    const UINT oem = GetOEMCP();
    const auto listed = QueryTallyrail();
    for (size_t i = 0; i < std::size(kScripts); ++i) {
        const WideTab& w = kScripts[i];
        SCOPED_TRACE(w.what);
        const std::wstring key = kTabsW + L"\\Tab" + std::to_wstring(i);
        EXPECT_EQ(ReadWide(key, L""), w.title);
        EXPECT_EQ(ReadWide(key, L"URL"), w.url);
        EXPECT_EQ(ReadWide(key, L"CustomizeURL"), w.customize);
        EXPECT_NE(exported.find(L"\r\n@=\"" + w.title + L"\"\r\n"), std::wstring::npos);
        EXPECT_NE(exported.find(L"\r\n\"URL\"=\"" + w.url + L"\"\r\n"), std::wstring::npos);

        const auto key8 = platform::TRegKey::OpenRead(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab" + std::to_string(i));
        EXPECT_EQ(key8.ReadString(""), InCodePage(w.title, CP_ACP));
        EXPECT_EQ(key8.ReadString("URL"), InCodePage(w.url, CP_ACP));
        // reg query writes to a file in the OEM code page.
        const std::string line = kTallyFull + "\\Tabs\\Tab" + std::to_string(i) + " | (Default) | REG_SZ | " +
                                 InCodePage(w.title, oem);
        EXPECT_NE(std::find(listed.begin(), listed.end(), line), listed.end()) << line;
    }
    // ASCII is what the 8-bit functions always stored.
    EXPECT_EQ(platform::TRegKey::OpenRead(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab0").ReadString(""), "News & Views");
    if (GetACP() == 1252) {
        EXPECT_EQ(platform::TRegKey::OpenRead(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab1").ReadString(""),
                  "Caf\xE9 cr\xE8me");
    }

    TConfiguration config;
    config.Load(false);
    EXPECT_EQ(config.Tabs.Snapshot(), saved);
}

// What others wrote stays as it was through a Load and a Save: tabs that
// 8-bit code wrote in the ANSI code page (read as the characters they are,
// and written back so that an 8-bit reader gets the same bytes), and tabs a
// wide-character program wrote with characters the code page lacks, under a
// key name the code page lacks, or with a surrogate standing alone.
TEST_F(ConfigurationRegistry, ALoadAndASaveKeepEveryCharacterOthersWrote) {
    // Bytes as 8-bit code wrote them: a letter of the code page, and UTF-8
    // read as the code page (what a subscription used to store).
    const std::string eightBit = InCodePage(L"\u00C4pfel t\u00E4glich", CP_ACP);
    const std::string mojibake = "\xC3\x84pfel";
    {
        auto a = platform::TRegKey::Open(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab0", true);
        a.WriteString("", eightBit);
        a.WriteString("URL", "http://obst.example/heute.rss");
        auto b = platform::TRegKey::Open(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab1", true);
        b.WriteString("", mojibake);
        b.WriteString("URL", "http://obst.example/apfel.rss");
    }
    const std::wstring cyrillicKey = L"\u0412\u043A\u043B\u0430\u0434\u043A\u0430";
    const std::wstring cyrillicTitle = L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438";
    const std::wstring lone = std::wstring(L"half ") + wchar_t(0xD83D) + L" a pair";
    {
        auto c = platform::TRegKey::Open(HKEY_CURRENT_USER, std::wstring_view(kTabsW + L"\\Tab2"), true);
        c.WriteString(std::wstring_view(L""), std::wstring_view(lone));
        c.WriteString(std::wstring_view(L"URL"), std::wstring_view(L"http://half.example/"));
        auto d = platform::TRegKey::Open(HKEY_CURRENT_USER, std::wstring_view(kTabsW + L"\\" + cyrillicKey), true);
        d.WriteString(std::wstring_view(L""), std::wstring_view(cyrillicTitle));
        d.WriteString(std::wstring_view(L"URL"), std::wstring_view(L"http://\u043D\u043E\u0432\u043E.example/"));
    }

    TConfiguration config;
    config.Load(false);
    ASSERT_EQ(config.Tabs.Count(), 4u);
    EXPECT_EQ(config.Tabs[0].Title, platform::WideToUtf8(platform::Widen(eightBit, CP_ACP)));
    EXPECT_EQ(config.Tabs[1].Title, platform::WideToUtf8(platform::Widen(mojibake, CP_ACP)));
    config.Tabs.Add(TSidebarTab{"Added", "http://added.example/", "", true});
    config.Save(true, false);

    // The key names Save gives, in the order Load took them: the numbered
    // ones first, then the one of another form.
    EXPECT_EQ(platform::TRegKey::OpenRead(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab0").ReadString(""), eightBit);
    EXPECT_EQ(platform::TRegKey::OpenRead(HKEY_CURRENT_USER, kTally + "\\Tabs\\Tab1").ReadString(""), mojibake);
    EXPECT_EQ(ReadWide(kTabsW + L"\\Tab2", L""), lone);
    EXPECT_EQ(ReadWide(kTabsW + L"\\Tab3", L""), cyrillicTitle);
    EXPECT_EQ(ReadWide(kTabsW + L"\\Tab3", L"URL"), L"http://\u043D\u043E\u0432\u043E.example/");
    EXPECT_EQ(ReadWide(kTabsW + L"\\Tab4", L""), L"Added");
    // Nothing is left under the name the code page lacks.
    EXPECT_FALSE(platform::TRegKey::OpenRead(HKEY_CURRENT_USER, std::wstring_view(kTabsW + L"\\" + cyrillicKey)));

    // A second round changes nothing.
    const std::wstring before = ExportTabs();
    TConfiguration again;
    again.Load(false);
    again.Save(true, false);
    EXPECT_EQ(ExportTabs(), before);
}

// The conversion the store goes through, both ways: UTF-8 to wide and back
// loses nothing; text that is not UTF-8 was never decoded and is read in the
// ANSI code page, as the 8-bit functions read it.
TEST(WideText, Utf8AndWideTextRoundTrip) {
    const std::wstring texts[] = {
        L"", L"plain", L"Caf\u00E9", L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438", L"\u79D1\u5B66",
        L"\U0001F326 and \U0001F600", std::wstring(1, wchar_t(0xDC00)) + L"x" + wchar_t(0xD800),
    };
    for (const std::wstring& t : texts) {
        EXPECT_EQ(platform::Utf8ToWide(platform::WideToUtf8(t)), t);
        if (t.find(wchar_t(0xD800)) == std::wstring::npos) {
            EXPECT_EQ(platform::WideToUtf8(t), platform::Narrow(t, CP_UTF8));
        }
    }
    EXPECT_EQ(platform::WideToUtf8(L"\U0001F326"), "\xF0\x9F\x8C\xA6");
    for (const char* notUtf8 : {"\xC4pfel", "ab\xC3", "\xE0\x80\xAF", "\xF4\x90\x80\x80", "\x80"})
        EXPECT_EQ(platform::Utf8ToWide(notUtf8), platform::Widen(notUtf8, CP_ACP)) << notUtf8;
}

}  // namespace
