// Lookfar does its whole job as a process: it downloads a directory from a
// loopback server, shows the browser window, sorts it, subscribes the row the
// keyboard picked through the subscribe dialog, and the registry, the
// stand-in sidebar's listener and a second Lookfar window all see the new
// tab. Windows of the other process are read with messages (the list view's
// rows through memory in that process, RemoteList.h) and photographed into
// the build tree.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipboardUtil.h"
#include "LookfarProcess.h"
#include "LookfarTexts.h"
#include "LoopbackHttpServer.h"
#include "RemoteList.h"
#include "Screenshot.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/BrowserLogic.h"
#include "app/BrowserRes.h"
#include "platform/Registry.h"

using namespace testutil;

namespace {

// Twelve channels in the rssfeeds format, in no particular order.
const char kDirectory[] =
    "<?xml version=\"1.0\"?>\r\n<rssfeeds>\r\n"
    "<channel><title>Harbour Town Gazette</title><description>Local news from the harbour</description>"
    "<link>http://regional.example/harbour/news.rss</link></channel>\r\n"
    "<channel><title>Byteward Daily</title><description>Hardware reviews and chip news</description>"
    "<link>http://techfeeds.example/byteward/rss.xml</link></channel>\r\n"
    "<channel><title>Night Sky Calendar</title><description>Eclipses and meteor showers</description>"
    "<link>http://culture.example/nightsky/feed.xml</link></channel>\r\n"
    "<channel><title>Chess Tournament Live</title><description>Pairings, results and games</description>"
    "<link>http://sportsbiz.example/chess/full.rss</link></channel>\r\n"
    "<channel><title>apple Growers</title><description>Orchards &amp; cider</description>"
    "<link>http://fruit.example/apple.rss</link></channel>\r\n"
    "<channel><title>Kitchen Physics</title><description>Why bread rises</description>"
    "<link>http://culture.example/kitchen/feed.xml</link></channel>\r\n"
    "<channel><title>Rail Works Notices</title><description>Engineering works and buses</description>"
    "<link>http://regional.example/railworks/news.rss</link></channel>\r\n"
    "<channel><title>Testing Times</title><description>Unit tests and fuzzing</description>"
    "<link>http://techfeeds.example/testing/rss.xml</link></channel>\r\n"
    "<channel><title>Zero Day Watch</title><description>Vulnerabilities in the wild</description>"
    "<link>http://techfeeds.example/zeroday/rss.xml</link></channel>\r\n"
    "<channel><title>Marathon Calendar</title><description>Races near you</description>"
    "<link>http://sportsbiz.example/marathons/full.rss</link></channel>\r\n"
    "<channel><title>Energy Prices Today</title><description>Tariffs compared</description>"
    "<link>http://sportsbiz.example/energy/full.rss</link></channel>\r\n"
    "<channel><title>Quiet Hours Reading Club</title><description>Book discussions</description>"
    "<link>http://culture.example/reading/feed.xml</link></channel>\r\n"
    "</rssfeeds>\r\n";

// Titles of the rows that carry the mark of a channel in the sidebar.
std::vector<std::string> RemoteMarked(HWND list) {
    std::vector<std::string> out;
    const std::vector<std::string> titles = RemoteColumn(list, 0);
    for (int i = 0; i < static_cast<int>(titles.size()); ++i)
        if (RemoteItemImage(list, i) == kSubscribedImage) out.push_back(titles[static_cast<size_t>(i)]);
    return out;
}

void PutTab(const std::string& key, const std::string& title, const std::string& url,
            const std::string& customize) {
    PutSidebarTab(key, title, url, customize, false);
}

// Until `done()` holds (a bound only keeps a failing test from hanging).
bool WaitUntil(const std::function<bool()>& done) { return PumpUntil(done, 20000); }

// The stand-in help file's title is the viewer's caption.
void ExpectHelpOpens(ChildProcess& lookfar, HWND browser, const std::string& shot) {
    PostKey(GetDlgItem(browser, IDC_LVBROWSER), VK_F1);
    const HWND viewer = lookfar.WaitForWindow(kHelpViewerCaption);
    ASSERT_NE(viewer, nullptr) << "F1 opened no help viewer";
    if (!shot.empty()) {
        EXPECT_TRUE(Shot(viewer, shot));
    }
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForGone(viewer));
}

class BrowserEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kTallyrailKey);
        // The sidebar is installed beside Lookfar: its help file lies there.
        const auto reg = RunProcess(ProgramCommand("TallyRegister.exe"));
        ASSERT_TRUE(reg.finished);
        ASSERT_EQ(reg.exitCode, 0u);
        server_.Route("/channels.xml", HttpRoute{200, kDirectory});
        dir_ = std::make_unique<TempDir>("browser e2e");
        listenerOut_ = dir_->Path() + "listener.txt";
    }
    void TearDown() override {
        platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kTallyrailKey);
        RunProcess(ProgramCommand("TallyRegister.exe", "/unregister"));
    }
    std::string Directory() const { return server_.Url("/channels.xml"); }
    std::unique_ptr<ChildProcess> StartListener() {
        auto p = std::make_unique<ChildProcess>(
            ProgramCommand("TallyListener.exe", "/out \"" + listenerOut_ + "\""));
        EXPECT_NE(WaitForListenerReading(listenerOut_, 0).rfind("notice 0", 0), std::string::npos);
        return p;
    }
    // Selects a row with the keyboard (Home, then Down), presses Enter, types
    // the title into the subscribe dialog and confirms with Enter; returns the
    // listener's reading of the notice that follows (its `notices`-th).
    std::string Subscribe(ChildProcess& lookfar, HWND browser, int row, const std::string& title,
                          int notices, const std::string& shot = "") {
        const HWND list = GetDlgItem(browser, IDC_LVBROWSER);
        PostKey(list, VK_HOME);
        for (int i = 0; i < row; ++i) PostKey(list, VK_DOWN);
        PostKey(list, VK_RETURN);
        const HWND dialog = lookfar.WaitForDialog(kAddCaption);
        EXPECT_NE(dialog, nullptr) << "no subscribe dialog";
        if (!dialog) return {};
        const HWND edit = GetDlgItem(dialog, IDC_EDTITLE);
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
        if (!shot.empty()) {
            EXPECT_TRUE(Shot(dialog, shot));
        }
        PostKey(edit, VK_RETURN);
        EXPECT_TRUE(WaitForGone(dialog)) << "the dialog stayed open";
        // The notice goes out after the save.
        return WaitForListenerReading(listenerOut_, notices);
    }

    LoopbackHttpServer server_;
    std::unique_ptr<TempDir> dir_;
    std::string listenerOut_;
};

}  // namespace

TEST_F(BrowserEndToEnd, SortSubscribeAndASecondWindowAppendsAfterTheFirst) {
    PutTab("Home", "Start page", "http://start.example/", "http://start.example/customize");
    PutTab("Weather", "Weather", "http://weather.example/rss", "");
    auto listener = StartListener();

    ChildProcess first(LookfarCommand(Directory()));
    const LookfarBrowser firstWindows = WaitForBrowser(first);
    const HWND browser = firstWindows.window, list = firstWindows.list, status = firstWindows.status;
    ASSERT_NE(browser, nullptr) << "no browser window";
    const std::vector<std::string> names = RemoteColumn(list, 0);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "apple Growers");
    EXPECT_EQ(RemotePanel(status, 0), "12 channels");
    EXPECT_EQ(RemotePanel(status, 1), kHint);

    // F1 opens the help topic in the sidebar's help file, found beside the
    // registered band DLL, with no row selected (and again later with one).
    ExpectHelpOpens(first, browser, "browser-help-viewer");

    // A click on the Description header keeps the ascending order.
    const HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT r{};
    {
        RemoteBuffer rb(header, sizeof r);
        SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(rb.At(0)));
        ASSERT_TRUE(rb.Read(0, &r, sizeof r));
    }
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(header, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> column = RemoteColumn(list, 1);
        return !column.empty() && column.front() == "Book discussions";
    }))
        << "the click did not sort by description";
    const std::vector<std::string> descriptions = RemoteColumn(list, 1);
    ASSERT_EQ(descriptions.size(), 12u);
    EXPECT_EQ(descriptions.front(), "Book discussions");
    EXPECT_EQ(descriptions.back(), "Why bread rises");
    for (size_t i = 1; i < descriptions.size(); ++i)
        EXPECT_LE(lstrcmpiA(descriptions[i - 1].c_str(), descriptions[i].c_str()), 0) << i;
    EXPECT_TRUE(Shot(browser, "browser-sorted-by-description"));

    // Row 1 by description: "Eclipses and meteor showers".
    const std::string reading = Subscribe(first, browser, 1, "My night sky", 1, "browser-subscribe-dialog");
    EXPECT_NE(reading.find("Tab2|My night sky|http://culture.example/nightsky/feed.xml||1\n"),
              std::string::npos)
        << reading;
    EXPECT_EQ(RemotePanel(status, 1), "http://culture.example/nightsky/feed.xml");
    EXPECT_EQ(StoredSidebarTabs(), (std::vector<std::string>{
                                       "Tab0:Start page|http://start.example/|http://start.example/customize|0",
                                       "Tab1:Weather|http://weather.example/rss||0",
                                       "Tab2:My night sky|http://culture.example/nightsky/feed.xml||1",
                                   }));

    // A second instance opens its own browser window while the first is open.
    ChildProcess second(LookfarCommand(Directory()));
    const LookfarBrowser browser2 = WaitForBrowser(second);
    ASSERT_NE(browser2.window, nullptr) << "no second browser window";
    // The second window subscribes; the first one then subscribes again: each
    // appends after the other's tab because each reloads on the other's notice.
    EXPECT_NE(Subscribe(second, browser2.window, 0, "Second window's apple", 2).find("Tab3|Second window's apple|"),
              std::string::npos);
    // The listener has the notice; the first window may have it a moment
    // later (a broadcast reaches one window after another): its mark on the
    // second's channel shows that it reloaded.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> marked = RemoteMarked(list);
        return std::find(marked.begin(), marked.end(), "apple Growers") != marked.end();
    })) << "the first window did not reload on the second's notice";
    EXPECT_NE(Subscribe(first, browser, 0, "First window again", 3).find("Tab4|First window again|"),
              std::string::npos);
    const std::vector<std::string> tabs = StoredSidebarTabs();
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(tabs[2], "Tab2:My night sky|http://culture.example/nightsky/feed.xml||1");
    EXPECT_EQ(tabs[3], "Tab3:Second window's apple|http://fruit.example/apple.rss||1");
    // Row 0 of the first window is sorted by description.
    EXPECT_EQ(tabs[4], "Tab4:First window again|http://culture.example/reading/feed.xml||1");

    ExpectHelpOpens(first, browser, "");

    // The About box through the popup menu's command; Esc closes it.
    PostMessageA(browser, WM_COMMAND, IDM_ABOUT, 0);
    const HWND about = first.WaitForDialog(kAboutCaption);
    ASSERT_NE(about, nullptr) << "no About box";
    EXPECT_TRUE(Shot(about, "browser-about-box"));
    PostKey(GetDlgItem(about, IDOK), VK_ESCAPE);
    EXPECT_TRUE(WaitForGone(about));

    // The close command ends each program normally.
    for (auto [process, window] : {std::pair{&first, browser}, std::pair{&second, browser2.window}}) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(process->WaitForExit());
        EXPECT_EQ(process->ExitCode(), 0u);
    }
    // Nothing is saved on closing: the registry is as the last subscription left it.
    EXPECT_EQ(StoredSidebarTabs(), tabs);
    const HWND listenerWindow = listener->WaitForWindow(kListenerCaption, 2000);
    if (listenerWindow) PostMessageA(listenerWindow, WM_CLOSE, 0, 0);
}

// The marks follow the sidebar's tab list as Lookfar's own subscription and
// another program change it; typing a name selects its row; Copy puts the
// selected URL on the clipboard that other programs read. (The rows' tips
// are read by the forms test: a list view's notifications carry pointers
// and do not cross processes.)
TEST_F(BrowserEndToEnd, MarksFollowTheSidebarTypingFindsAndCopyReachesOtherPrograms) {
    PutTab("Tab0", "Harbour", "http://regional.example/harbour/news.rss", "");
    auto listener = StartListener();
    ChildProcess lookfar(LookfarCommand(Directory()));
    const LookfarBrowser windows = WaitForBrowser(lookfar);
    const HWND browser = windows.window, list = windows.list, status = windows.status;
    ASSERT_NE(browser, nullptr) << "no browser window";
    EXPECT_EQ(RemoteMarked(list), std::vector<std::string>{"Harbour Town Gazette"});
    EXPECT_TRUE(Shot(browser, "browser-marks-one-channel-already-in-the-sidebar"));

    // Name ascending: apple, Byteward, Chess, Energy, Harbour, Kitchen, ...
    PostMessageA(list, WM_CHAR, 'k', 1);
    PostMessageA(list, WM_CHAR, 'I', 1);
    EXPECT_TRUE(WaitUntil([&] { return RemotePanel(status, 1) == "http://culture.example/kitchen/feed.xml"; }))
        << "typing found no row: " << RemotePanel(status, 1);
    EXPECT_EQ(RemotePanel(status, 0), "12 channels");

    EXPECT_NE(Subscribe(lookfar, browser, 5, "Kitchen", 1).find("Tab1|Kitchen|http://culture.example/kitchen/feed.xml"),
              std::string::npos);
    EXPECT_TRUE(WaitUntil([&] {
        return RemoteMarked(list) == std::vector<std::string>{"Harbour Town Gazette", "Kitchen Physics"};
    })) << "no mark after subscribing";
    EXPECT_TRUE(Shot(browser, "browser-marks-after-subscribing"));

    // Another program changes the tab list and broadcasts the notice.
    platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kSidebarTabsKey);
    PutTab("Tab0", "Zero days", "http://techfeeds.example/zeroday/rss.xml", "");
    PutTab("Tab1", "Kitchen", "http://culture.example/kitchen/feed.xml", "");
    PutTab("Tab2", "Kitchen at home", "http://culture.example/kitchen/feed.xml", "");
    {
        ChildProcess other(ProgramCommand("TallyListener.exe", "/broadcast"));
        ASSERT_TRUE(other.Started());
        EXPECT_TRUE(WaitUntil([&] {
            return RemoteMarked(list) == std::vector<std::string>{"Kitchen Physics", "Zero Day Watch"};
        })) << "the marks did not follow the other program's change";
        const HWND otherWindow = other.WaitForWindow(kListenerCaption, 2000);
        if (otherWindow) PostMessageA(otherWindow, WM_CLOSE, 0, 0);
        EXPECT_TRUE(other.WaitForExit());
    }
    EXPECT_TRUE(Shot(browser, "browser-marks-after-another-program-changed-the-tabs"));

    // Copy, as Ctrl+C gives it, on the row still selected. The test reads
    // the clipboard while Lookfar may be writing it: each side finds it
    // busy now and then, and tries again.
    ASSERT_TRUE(PutClipboardText("before the copy"));
    PostMessageA(browser, WM_COMMAND, IDM_COPY, 0);
    std::optional<std::string> copied;
    EXPECT_TRUE(WaitUntil([&] {
        copied = ClipboardBytes(CF_TEXT);
        return copied == "http://culture.example/kitchen/feed.xml";
    })) << copied.value_or("<clipboard busy>");
    EXPECT_EQ(FindVisibleWindow(lookfar.Id(), kBrowserTitle, kDialogClass), nullptr) << "an error box";

    PostMessageA(browser, WM_CLOSE, 0, 0);
    EXPECT_TRUE(lookfar.WaitForExit());
    EXPECT_EQ(lookfar.ExitCode(), 0u);
    const HWND listenerWindow = listener->WaitForWindow(kListenerCaption, 2000);
    if (listenerWindow) PostMessageA(listenerWindow, WM_CLOSE, 0, 0);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
