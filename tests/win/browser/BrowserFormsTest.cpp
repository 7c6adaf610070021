// The browser window, the subscribe dialog and the About box as real forms,
// driven by window messages: rows and header images read back from the list
// view, the status bar, the Subscribe item, the dialog's OK rule, what a
// subscription leaves in the registry and who hears about it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BrowserFixture.h"
#include "ClipboardUtil.h"
#include "LookfarTexts.h"
#include "Screenshot.h"
#include "SidebarTestUtil.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/About.h"
#include "app/AddFeeds.h"
#include "app/Browser.h"
#include "app/BrowserRes.h"
#include "news/DirectoryFormats.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XXmlDom.h"
#include "platform/Application.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/WideText.h"
#include "sidebar/ConfigurationWin.h"
#include "sidebar/HiddenWindow.h"

using platform::Application;
using platform::TRegKey;
using testutil::ClipboardBytes;
using testutil::ClipboardUnicode;
using testutil::kAddCaption;
using testutil::kHint;
using testutil::ModalDriver;
using testutil::PostKey;
using testutil::PutClipboardText;
using testutil::TextOf;

namespace {

constexpr const char* kTabsKey = testutil::kSidebarTabsKey;

// A visible top-level window of this process with this caption, or null.
HWND FindOwnWindow(const std::string& caption) {
    return testutil::FindVisibleWindow(GetCurrentProcessId(), caption);
}

void PutTab(const std::string& key, const std::string& title, const std::string& url) {
    testutil::PutSidebarTab(key, title, url, "", true);
}

class BrowserForms : public testutil::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Titles that show the sort's rules: case folded for a-z only, an
        // underscore after the letters, a non-ASCII letter by its byte value.
        parser_.Add("Banana Bulletin", "Fruit prices each morning", "http://fruit.example/banana.rss");
        parser_.Add("apple Orchard News", "Zesty notes from the orchard", "http://fruit.example/apple.rss");
        parser_.Add("_Drafts", "Unfinished experiments", "http://lab.example/drafts.rss");
        parser_.Add("\xC4pfel Heute", "Apfelernte und Markt", "http://obst.example/heute.rss");
        parser_.Add("Cherry Times", "all about cherries", "http://fruit.example/cherry.rss");
    }

    HWND Status() const { return browser_->Item(IDC_SBSTATUS); }

    std::vector<std::string> Column(int sub) const {
        std::vector<std::string> out;
        const int n = ListView_GetItemCount(List());
        for (int i = 0; i < n; ++i) {
            char buf[512] = {};
            ListView_GetItemText(List(), i, sub, buf, sizeof buf);
            out.emplace_back(buf);
        }
        return out;
    }
    std::string Panel(int part) const {
        char buf[1024] = {};
        SendMessageA(Status(), SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    // The image a header shows, as the list view and as its header control
    // report it (-1: none).
    int HeaderImage(int column) const {
        LVCOLUMNA c{};
        c.mask = LVCF_FMT | LVCF_IMAGE;
        SendMessageA(List(), LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
        HDITEMA hd{};
        hd.mask = HDI_FORMAT | HDI_IMAGE;
        SendMessageA(ListView_GetHeader(List()), HDM_GETITEMA, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&hd));
        const int fromList = (c.fmt & LVCFMT_IMAGE) ? c.iImage : -1;
        const int fromHeader = (hd.fmt & HDF_IMAGE) ? hd.iImage : -1;
        EXPECT_EQ(fromList, fromHeader) << "column " << column;
        return fromList;
    }
    // A left click in the middle of a column's header, as the mouse gives it.
    void ClickHeader(int column) {
        const HWND header = ListView_GetHeader(List());
        RECT r{};
        Header_GetItemRect(header, column, &r);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(header, WM_LBUTTONUP, 0, at);
        Application().ProcessMessages();
    }
};

}  // namespace

TEST_F(BrowserForms, ShowsTheChannelsSortedByNameWithTheUpTriangle) {
    Open();
    EXPECT_EQ(browser_->Caption(), "Browse XML news channels");
    EXPECT_EQ(Application().Title(), "Browse a list of XML news channels");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"apple Orchard News", "Banana Bulletin", "Cherry Times",
                                                   "_Drafts", "\xC4pfel Heute"}));
    EXPECT_EQ(Column(1)[0], "Zesty notes from the orchard");
    EXPECT_EQ(HeaderImage(0), 0);
    EXPECT_EQ(HeaderImage(1), -1);
    // Owner data: the control stores no rows, it asks for them.
    EXPECT_TRUE(GetWindowLongPtrA(List(), GWL_STYLE) & LVS_OWNERDATA);
    RECT w;
    GetWindowRect(browser_->Handle(), &w);
    EXPECT_EQ(w.right - w.left, 870);
    EXPECT_EQ(w.bottom - w.top, 640);
    // The status bar along the bottom, 19 pixels high, its first panel 100
    // wide; the list fills the rest.
    RECT client, bar, list;
    GetClientRect(browser_->Handle(), &client);
    GetWindowRect(Status(), &bar);
    GetWindowRect(List(), &list);
    MapWindowPoints(nullptr, browser_->Handle(), reinterpret_cast<POINT*>(&bar), 2);
    MapWindowPoints(nullptr, browser_->Handle(), reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(bar.bottom - bar.top, 19);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.bottom, bar.top);
    EXPECT_EQ(list.right - list.left, client.right);
    int parts[2] = {};
    EXPECT_EQ(SendMessageA(Status(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts)), 2);
    EXPECT_EQ(parts[0], 100);
    EXPECT_EQ(parts[1], -1);
    // Resizing keeps the layout.
    SetWindowPos(browser_->Handle(), nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    Application().ProcessMessages();
    GetClientRect(browser_->Handle(), &client);
    GetWindowRect(Status(), &bar);
    GetWindowRect(List(), &list);
    MapWindowPoints(nullptr, browser_->Handle(), reinterpret_cast<POINT*>(&bar), 2);
    MapWindowPoints(nullptr, browser_->Handle(), reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(list.bottom, bar.top);
    EXPECT_EQ(list.right - list.left, client.right);
}

TEST_F(BrowserForms, HeaderClicksSortTheRowsAndMoveTheImage) {
    Open();
    struct Step {
        int click;
        int images[2];
        std::vector<std::string> titles;
    };
    const std::vector<std::string> byNameAsc = {"apple Orchard News", "Banana Bulletin", "Cherry Times",
                                                "_Drafts", "\xC4pfel Heute"};
    const std::vector<std::string> byNameDesc(byNameAsc.rbegin(), byNameAsc.rend());
    // Descriptions: "all about" < "Apfelernte" < "Fruit" < "Unfinished" < "Zesty".
    const std::vector<std::string> byDescAsc = {"Cherry Times", "\xC4pfel Heute", "Banana Bulletin",
                                                "_Drafts", "apple Orchard News"};
    const std::vector<std::string> byDescDesc(byDescAsc.rbegin(), byDescAsc.rend());
    const Step steps[] = {
        {0, {1, -1}, byNameDesc},  // first click on Name turns it descending
        {1, {-1, 1}, byDescDesc},  // Description keeps the direction
        {1, {-1, 0}, byDescAsc},
        {0, {0, -1}, byNameAsc},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("click on column " + std::to_string(s.click));
        ClickHeader(s.click);
        EXPECT_EQ(HeaderImage(0), s.images[0]);
        EXPECT_EQ(HeaderImage(1), s.images[1]);
        EXPECT_EQ(Column(0), s.titles);
        // Each row's description still belongs to its title.
        for (int i = 0; i < parser_.Channels.Count(); ++i)
            EXPECT_EQ(Column(1)[static_cast<std::size_t>(i)], parser_.Channels[i].Description);
    }
    EXPECT_EQ(browser_->SortColumn(), 0);
    EXPECT_FALSE(browser_->SortDescending());
}

// A directory with folders, read by the real OPML parser: the Folder column
// comes between Name and Description and sorts like the others; a directory
// without folders keeps its two columns.
TEST_F(BrowserForms, ANestedOpmlDirectoryShowsItsFoldersInAColumnOfItsOwn) {
    Open();
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(List())), 2);
    browser_.reset();

    TOPMLFeedsParser opml;
    {
        TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
        TMemoryStream stream(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\"><head><title>Mine</title></head><body>\n"
            "  <outline text=\"Tech\">\n"
            "    <outline text=\"Security\">\n"
            "      <outline text=\"Krebs\" title=\"Krebs on Security\" xmlUrl=\"https://krebs.example/feed/\"/>\n"
            "    </outline>\n"
            "    <outline title=\"Ars\" xmlUrl=\"http://ars.example/rss&#10;\" description=\"Tech news\"/>\n"
            "  </outline>\n"
            "  <outline text=\"Cooking\"><outline text=\"Bread &#38; Butter\" xmlUrl=\"http://bread.example/\"/>"
            "</outline>\n"
            "  <outline text=\"Loose\" xmlUrl=\"http://loose.example/rss\"/>\n"
            "</body></opml>\n");
        doc->LoadFromStream(stream);
        ASSERT_TRUE(opml.Parse(*doc));
    }
    browser_ = testutil::OpenBrowser(opml, previewLimits_);
    const HWND header = ListView_GetHeader(List());
    ASSERT_EQ(Header_GetItemCount(header), 3);
    // The header in the order it shows its columns.
    int order[3] = {};
    ASSERT_TRUE(ListView_GetColumnOrderArray(List(), 3, order));
    std::vector<std::string> captions;
    for (int column : order) {
        char text[64] = {};
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT;
        c.pszText = text;
        c.cchTextMax = sizeof text;
        SendMessageA(List(), LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
        captions.emplace_back(text);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Name", "Folder", "Description"}));

    EXPECT_EQ(Column(0), (std::vector<std::string>{"Ars", "Bread & Butter", "Krebs", "Loose"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Tech", "Cooking", "Tech / Security", ""}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Tech news", "", "", ""}));
    Select(0);
    EXPECT_EQ(Panel(1), "http://ars.example/rss");

    ClickHeader(2);
    EXPECT_EQ(HeaderImage(0), -1);
    EXPECT_EQ(HeaderImage(1), -1);
    EXPECT_EQ(HeaderImage(2), 0);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "Cooking", "Tech", "Tech / Security"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Loose", "Bread & Butter", "Ars", "Krebs"}));
    ClickHeader(2);
    EXPECT_EQ(HeaderImage(2), 1);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Tech / Security", "Tech", "Cooking", ""}));
    ClickHeader(0);
    EXPECT_EQ(HeaderImage(0), 1);
    EXPECT_EQ(HeaderImage(2), -1);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Loose", "Krebs", "Bread & Butter", "Ars"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "Tech / Security", "Cooking", "Tech"}));
    EXPECT_TRUE(testutil::Shot(browser_->Handle(), "browser-opml-directory-with-folders"));
    browser_.reset();  // before the parser it shows goes
}

TEST_F(BrowserForms, StatusBarAndSubscribeFollowTheSelection) {
    Open();
    EXPECT_EQ(Panel(0), "5 channels");
    EXPECT_EQ(Panel(1), kHint);
    EXPECT_FALSE(browser_->SubscribeEnabled());
    Select(1);
    EXPECT_EQ(Panel(1), "http://fruit.example/banana.rss");
    EXPECT_TRUE(browser_->SubscribeEnabled());
    // The keyboard moves the selection as in any list.
    struct Key {
        WPARAM key;
        const char* url;
    };
    const Key keys[] = {{VK_END, "http://obst.example/heute.rss"},
                        {VK_UP, "http://lab.example/drafts.rss"},
                        {VK_HOME, "http://fruit.example/apple.rss"},
                        {VK_DOWN, "http://fruit.example/banana.rss"},
                        {VK_NEXT, "http://obst.example/heute.rss"}};
    SetFocus(List());
    for (const Key& k : keys) {
        SCOPED_TRACE(k.url);
        PostKey(List(), k.key);
        Application().ProcessMessages();
        EXPECT_EQ(Panel(1), k.url);
    }
    // Clearing the selection brings the hint back and disables Subscribe.
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED);
    Application().ProcessMessages();
    EXPECT_EQ(Panel(1), kHint);
    EXPECT_FALSE(browser_->SubscribeEnabled());
}

TEST_F(BrowserForms, AnEmptyDirectoryShowsNoRowsAndTheHint) {
    testutil::TTestDirectory empty;
    browser_ = testutil::OpenBrowser(empty);
    EXPECT_EQ(ListView_GetItemCount(List()), 0);
    EXPECT_EQ(Panel(0), "0 channels");
    EXPECT_EQ(Panel(1), kHint);
    EXPECT_FALSE(browser_->SubscribeEnabled());
    browser_.reset();  // before the directory it shows
}

TEST_F(BrowserForms, EnterAndDoubleClickWithoutSelectionOpenNothing) {
    Open();
    ModalDriver driver(kAddCaption, [](HWND h) { PostMessageA(h, WM_COMMAND, IDCANCEL, 0); });
    SetFocus(List());
    PostKey(List(), VK_RETURN);
    Application().ProcessMessages();
    NMHDR dbl{List(), IDC_LVBROWSER, static_cast<UINT>(NM_DBLCLK)};
    SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&dbl));
    Application().ProcessMessages();
    EXPECT_FALSE(driver.Seen());
    EXPECT_TRUE(testutil::StoredSidebarTabs().empty());
}

TEST_F(BrowserForms, SubscribingAppendsTheEditedTitleSavesAndBroadcasts) {
    PutTab("Tab0", "Start page", "http://start.example/");
    PutTab("Tab1", "Weather", "http://weather.example/rss");
    THiddenWindow listener;
    int notices = 0;
    listener.OnChange = [&](THiddenWindow&) { ++notices; };
    Open();
    Select(2);  // Cherry Times
    std::string shownTitle, shownURL;
    bool okReadOnly = false;
    ModalDriver driver(kAddCaption, [&](HWND h) {
        shownTitle = TextOf(GetDlgItem(h, IDC_EDTITLE));
        shownURL = TextOf(GetDlgItem(h, IDC_EDURL));
        okReadOnly = GetWindowLongPtrA(GetDlgItem(h, IDC_EDURL), GWL_STYLE) & ES_READONLY;
        SendMessageA(GetDlgItem(h, IDC_EDTITLE), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(" Cherry Times (mine) "));
        PostKey(GetDlgItem(h, IDC_EDTITLE), VK_RETURN);
    });
    SetFocus(List());
    PostKey(List(), VK_RETURN);
    Application().ProcessMessages();
    ASSERT_TRUE(driver.Seen());
    Application().ProcessMessages();
    EXPECT_EQ(shownTitle, "Cherry Times");
    EXPECT_EQ(shownURL, "http://fruit.example/cherry.rss");
    EXPECT_TRUE(okReadOnly);
    EXPECT_EQ(testutil::StoredSidebarTabs(), (std::vector<std::string>{
                                "Tab0:Start page|http://start.example/||1",
                                "Tab1:Weather|http://weather.example/rss||1",
                                "Tab2: Cherry Times (mine) |http://fruit.example/cherry.rss||1",
                            }));
    EXPECT_EQ(notices, 1);
}

TEST_F(BrowserForms, ACancelledDialogSavesAndBroadcastsNothing) {
    PutTab("Tab0", "Start page", "http://start.example/");
    PutTab("MyTab", "Weather", "http://weather.example/rss");  // a Save would rename it
    THiddenWindow listener;
    int notices = 0;
    listener.OnChange = [&](THiddenWindow&) { ++notices; };
    Open();
    Select(0);
    const auto before = testutil::StoredSidebarTabs();
    struct Way {
        const char* name;
        std::function<void(HWND)> act;
    };
    const Way ways[] = {
        {"Cancel", [](HWND h) { PostMessageA(h, WM_COMMAND, IDCANCEL, 0); }},
        {"Esc", [](HWND h) { PostKey(GetDlgItem(h, IDC_EDTITLE), VK_ESCAPE); }},
        {"close box", [](HWND h) { PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        ModalDriver driver(kAddCaption, w.act);
        NMHDR dbl{List(), IDC_LVBROWSER, static_cast<UINT>(NM_DBLCLK)};
        SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&dbl));
        EXPECT_TRUE(driver.Seen());
        Application().ProcessMessages();
        EXPECT_EQ(testutil::StoredSidebarTabs(), before);
        EXPECT_EQ(notices, 0);
    }
}

TEST_F(BrowserForms, ANoticeFromAnotherWindowReloadsBeforeTheNextSubscription) {
    PutTab("Tab0", "Start page", "http://start.example/");
    Open();
    // Another party adds a tab and tells everybody.
    PutTab("Tab1", "Added elsewhere", "http://elsewhere.example/rss");
    {
        THiddenWindow other;
        other.Broadcast();
    }
    Application().ProcessMessages();
    Select(0);
    ModalDriver driver(kAddCaption, [](HWND h) { PostMessageA(h, WM_COMMAND, IDOK, 0); });
    SetFocus(List());
    PostKey(List(), VK_RETURN);
    Application().ProcessMessages();
    ASSERT_TRUE(driver.Seen());
    Application().ProcessMessages();
    EXPECT_EQ(testutil::StoredSidebarTabs(), (std::vector<std::string>{
                                "Tab0:Start page|http://start.example/||1",
                                "Tab1:Added elsewhere|http://elsewhere.example/rss||1",
                                "Tab2:apple Orchard News|http://fruit.example/apple.rss||1",
                            }));
}

// A notice that the browser cannot reload after (a tab's title of the wrong
// type) shows the error box, and the window stays; the sender, another
// thread waiting in its broadcast, gets its SendMessage back at once instead
// of waiting for the user to dismiss the box.
TEST_F(BrowserForms, ANoticeThatFailsToReloadAnswersTheSenderBeforeTheErrorBox) {
    Open();
    {
        TRegKey bad = TRegKey::Open(HKEY_CURRENT_USER, std::string(kTabsKey) + "\\Tab0", true);
        bad.WriteInteger("", 7);
        bad.WriteString("URL", "http://x.example/");
    }
    // The error box carries the application's title.
    const testutil::SentIntoAnError r = testutil::SendIntoAnError(testutil::kBrowserTitle, [] {
        THiddenWindow other;  // on the sender's thread
        other.Broadcast();
    });
    ASSERT_TRUE(r.boxSeen) << "no error box";
    EXPECT_EQ(r.boxText, "Invalid data type for (default)");
    EXPECT_TRUE(r.returnedWhileBoxOpen) << "the sender waited for the box to be dismissed";
    EXPECT_TRUE(IsWindowVisible(browser_->Handle()));
}

TEST_F(BrowserForms, AWrongTypedTabEndsTheCreationWithTheError) {
    TRegKey bad = TRegKey::Open(HKEY_CURRENT_USER, std::string(kTabsKey) + "\\Tab0", true);
    bad.WriteInteger("", 7);  // a title must be a string
    bad.WriteString("URL", "http://x.example/");
    bad.Close();
    const std::vector<HWND> before = testutil::TopLevelWindowsOf(GetCurrentProcessId());
    EXPECT_THROW(platform::CreateForm<TfrmBrowser>(), std::exception);
    // No dialog is left, shown or hidden. (Other windows may come and stay:
    // the system makes some of its own for the process when first needed.)
    for (HWND h : testutil::TopLevelWindowsOf(GetCurrentProcessId())) {
        if (std::find(before.begin(), before.end(), h) == before.end()) {
            EXPECT_NE(testutil::ClassOf(h), testutil::kDialogClass) << testutil::TextOf(h);
        }
    }
}

// The context menu from the keyboard: the menu key and Shift+F10 open it,
// Subscribe is its bold default item, disabled until a row is selected, and
// its items are reached by their letters.
TEST_F(BrowserForms, TheKeyboardOpensThePopupMenu) {
    Open();
    struct Look {
        bool seen = false;
        int count = -1;
        UINT defaultItem = 0;
        bool subscribeGrayed = false;
        bool previewGrayed = false;
        std::string items;
    };
    // Finds the menu window of this process, reads its menu, and answers with
    // a key sent to the list (the menu's loop takes the thread's keys). It
    // looks until it finds the menu or `stop` is signalled: the menu's loop
    // runs inside the pump, so once the pump is over, a menu that opened has
    // been found.
    platform::TEvent stop("", true, false);
    auto watch = [this, &stop](Look& look, WPARAM answerKey, bool asChar) {
        stop.ResetEvent();
        return std::thread([this, &stop, &look, answerKey, asChar] {
            HWND menu = nullptr;
            while (!menu) {
                for (HWND h : testutil::TopLevelWindowsOf(GetCurrentProcessId()))
                    if (testutil::ClassOf(h) == "#32768" && IsWindowVisible(h)) menu = h;
                if (!menu && stop.WaitFor(10) == platform::TEvent::TWaitResult::Signaled) return;
            }
            look.seen = true;
            HMENU m = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
            look.count = GetMenuItemCount(m);
            look.defaultItem = GetMenuDefaultItem(m, FALSE, GMDI_USEDISABLED);
            look.subscribeGrayed = GetMenuState(m, IDM_SUBSCRIBE, MF_BYCOMMAND) & MF_GRAYED;
            look.previewGrayed = GetMenuState(m, IDM_PREVIEW, MF_BYCOMMAND) & MF_GRAYED;
            for (int i = 0; i < look.count; ++i) {
                char text[64] = {};
                GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                look.items += std::string(text) + ";";
            }
            if (asChar)
                PostMessageA(List(), WM_CHAR, answerKey, 1);
            else
                PostKey(List(), answerKey);
        });
    };
    SetFocus(List());
    {
        Look look;
        std::thread t = watch(look, VK_ESCAPE, false);
        PostKey(List(), VK_APPS);
        Application().ProcessMessages();
        stop.SetEvent();
        t.join();
        ASSERT_TRUE(look.seen) << "the menu key opened no menu";
        // The specified items, unchanged and in their order, then Preview
        // and Check channels.
        EXPECT_EQ(look.count, 7);
        EXPECT_EQ(look.items, "&Subscribe\tEnter;;&Help\tF1;&About;;&Preview\tCtrl+P;&Check channels\tF5;");
        EXPECT_TRUE(look.previewGrayed);
        EXPECT_EQ(look.defaultItem, static_cast<UINT>(IDM_SUBSCRIBE));
        EXPECT_TRUE(look.subscribeGrayed);
    }
    Select(0);
    {
        Look look;
        std::thread t = watch(look, VK_ESCAPE, false);
        PostMessageA(List(), WM_KEYDOWN, VK_SHIFT, 1);
        PostMessageA(List(), WM_KEYDOWN, VK_F10, 1);
        // The shortcut table reads the shift state from the keyboard.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        Application().ProcessMessages();
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        stop.SetEvent();
        t.join();
        ASSERT_TRUE(look.seen) << "Shift+F10 opened no menu";
        EXPECT_FALSE(look.subscribeGrayed);
    }
    // 'a' chooses About from the open menu.
    Look look;
    std::thread t = watch(look, 'a', true);
    ModalDriver about(testutil::kAboutCaption, [](HWND h) { PostKey(GetDlgItem(h, IDOK), VK_RETURN); });
    PostKey(List(), VK_APPS);
    Application().ProcessMessages();
    stop.SetEvent();
    t.join();
    EXPECT_TRUE(about.Seen());
}

// The subscribe dialog on its own: OK is enabled exactly when both boxes hold
// a character, as the title is typed or cleared.
TEST(AddFeedsDialog, OKFollowsBothBoxes) {
    struct Case {
        const char* title;
        const char* url;
        bool enabled;
    };
    const Case cases[] = {
        {"", "http://x.example/", false},
        {"Harbour", "", false},
        {"", "", false},
        {"   ", "http://x.example/", true},
        {"Harbour", "http://x.example/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.title + "' '" + c.url + "'");
        auto dlg = platform::CreateForm<TfrmAddFeeds>();
        dlg->SetItemText(IDC_EDTITLE, c.title);
        dlg->SetItemText(IDC_EDURL, c.url);
        dlg->Show();
        Application().ProcessMessages();
        EXPECT_EQ(IsWindowEnabled(dlg->Item(IDOK)) != 0, c.enabled);
        // Typing a character into the title box.
        SetFocus(dlg->Item(IDC_EDTITLE));
        SendMessageA(dlg->Item(IDC_EDTITLE), WM_CHAR, 'x', 1);
        EXPECT_EQ(IsWindowEnabled(dlg->Item(IDOK)) != 0, c.url[0] != '\0');
        // Clearing it.
        SendMessageA(dlg->Item(IDC_EDTITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        EXPECT_FALSE(IsWindowEnabled(dlg->Item(IDOK)));
    }
}

TEST(AddFeedsDialog, LayoutAsDesigned) {
    auto dlg = platform::CreateForm<TfrmAddFeeds>();
    testutil::ExpectLayout(dlg->Handle(), 458, 154,
                           {{IDC_EDTITLE, 56, 40, 385, 21}, {IDC_EDURL, 56, 72, 385, 21},
                            {IDOK, 272, 120, 75, 25}, {IDCANCEL, 368, 120, 75, 25}});
    // Tab order: the title box first, then the URL box.
    EXPECT_EQ(GetNextDlgTabItem(dlg->Handle(), dlg->Item(IDC_EDTITLE), FALSE), dlg->Item(IDC_EDURL));
}

TEST(AboutBox, LayoutAsDesigned) {
    // The panel at 8,8; its items at their offsets inside it.
    auto box = platform::CreateForm<TAboutBox>();
    testutil::ExpectLayout(box->Handle(), 298, 213,
                           {{IDC_PANEL1, 8, 8, 281, 161}, {IDC_PROGRAMICON, 16, 16, 65, 57},
                            {IDC_PRODUCTNAME, 96, 24, 180, 14}, {IDC_VERSION, 96, 48, 180, 14},
                            {IDC_COMMENTS, 16, 120, 265, 26}, {IDOK, 111, 180, 75, 25}});
}

TEST(ShowAddFeedsDialog, GivesBackTheTitleOnlyWhenAccepted) {
    struct Case {
        const char* name;
        std::string url;
        std::function<void(HWND)> act;
        bool result;
        std::string title;
    };
    auto typeAndEnter = [](const char* text) {
        return [text](HWND h) {
            SendMessageA(GetDlgItem(h, IDC_EDTITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
            PostKey(GetDlgItem(h, IDC_EDTITLE), VK_RETURN);
        };
    };
    const Case cases[] = {
        {"Enter after editing", "http://x.example/", typeAndEnter("  "), true, "  "},
        {"OK as typed", "http://x.example/", typeAndEnter("New title"), true, "New title"},
        {"Esc", "http://x.example/", [](HWND h) { PostKey(GetDlgItem(h, IDC_EDTITLE), VK_ESCAPE); }, false,
         "Old"},
        // Enter on a cleared title does nothing; Esc then leaves. Both are
        // queued at once and handled in order: had the Enter closed the
        // dialog, the result would say so and the Esc would find no window.
        {"cleared then Enter, Esc", "http://x.example/",
         [](HWND h) {
             SendMessageA(GetDlgItem(h, IDC_EDTITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
             PostKey(GetDlgItem(h, IDC_EDTITLE), VK_RETURN);
             PostKey(GetDlgItem(h, IDC_EDTITLE), VK_ESCAPE);
         },
         false, "Old"},
        // No URL: OK stays disabled whatever the title; Cancel then leaves.
        {"empty URL", "",
         [](HWND h) {
             SendMessageA(GetDlgItem(h, IDC_EDTITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("T"));
             PostMessageA(h, WM_COMMAND, IDOK, 0);
             PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
         },
         false, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = "Old";
        ModalDriver driver(kAddCaption, c.act);
        const bool result = ShowAddFeedsDialog(title, c.url);
        EXPECT_TRUE(driver.Seen());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(FindOwnWindow(kAddCaption), nullptr);  // destroyed
    }
}

TEST(AboutBox, EnterEscAndTheButtonCloseIt) {
    const std::function<void(HWND)> ways[] = {
        [](HWND h) { PostKey(GetDlgItem(h, IDOK), VK_RETURN); },
        [](HWND h) { PostKey(GetDlgItem(h, IDOK), VK_ESCAPE); },
        [](HWND h) { PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDOK))); },
    };
    for (const auto& way : ways) {
        std::string product, version, comments;
        bool hasIcon = false;
        RECT client{};
        ModalDriver driver(testutil::kAboutCaption, [&](HWND h) {
            product = TextOf(GetDlgItem(h, IDC_PRODUCTNAME));
            version = TextOf(GetDlgItem(h, IDC_VERSION));
            comments = TextOf(GetDlgItem(h, IDC_COMMENTS));
            hasIcon = SendMessageA(GetDlgItem(h, IDC_PROGRAMICON), STM_GETICON, 0, 0) != 0;
            GetClientRect(h, &client);
            way(h);
        });
        ShowAboutBox();
        ASSERT_TRUE(driver.Seen());
        EXPECT_EQ(product, "Lookfar");
        EXPECT_EQ(version, "v1.2.0.0");
        EXPECT_EQ(comments, "This module is internally used by Tallyrail for Internet Explorer");
        EXPECT_TRUE(hasIcon);
        EXPECT_EQ(client.right, 298);
        EXPECT_EQ(client.bottom, 213);
        EXPECT_EQ(FindOwnWindow(testutil::kAboutCaption), nullptr);
    }
}

TEST(SortImages, TwoMaskedSixteenPixelTriangles) {
    const platform::TImageList images = CreateSortImages();
    const HIMAGELIST il = images.Get();
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(il), 2);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(il, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    // The mask leaves the corners transparent and the triangle opaque: draw
    // each image onto white and onto black and compare.
    for (int image = 0; image < 2; ++image) {
        SCOPED_TRACE(image);
        const platform::TWindowDC screen(nullptr);
        const platform::TMemoryDC memory(CreateCompatibleDC(screen.Get()));
        const platform::TBitmap bmp(CreateCompatibleBitmap(screen.Get(), 16, 16));
        const platform::TSelectObject into(memory.Get(), bmp.Get());
        const HDC dc = memory.Get();
        int opaque = 0, transparent = 0;
        for (COLORREF back : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
            const platform::TBrush b(CreateSolidBrush(back));
            RECT all{0, 0, 16, 16};
            FillRect(dc, &all, b.Get());
            ImageList_Draw(il, image, dc, 0, 0, ILD_TRANSPARENT);
            if (back == RGB(0, 0, 0)) {
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) ++transparent;
                        else ++opaque;
                    }
            }
        }
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // a corner shows the background
        EXPECT_GT(opaque, 10);
        EXPECT_GT(transparent, 150);
        // Up and down: the top row of the up triangle is narrower than its base.
        int topRow = -1, bottomRow = -1;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (GetPixel(dc, x, y) != RGB(0, 0, 0)) {
                    if (topRow < 0) topRow = y;
                    bottomRow = y;
                }
        int topWidth = 0, bottomWidth = 0;
        for (int x = 0; x < 16; ++x) {
            if (GetPixel(dc, x, topRow) != RGB(0, 0, 0)) ++topWidth;
            if (GetPixel(dc, x, bottomRow) != RGB(0, 0, 0)) ++bottomWidth;
        }
        if (image == 0) EXPECT_LT(topWidth, bottomWidth);
        else EXPECT_GT(topWidth, bottomWidth);
    }
}

namespace {

// The image the first column shows for a row, as the list view gets it from
// the window.
int RowImage(HWND list, int row) {
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = -7;  // the window must answer
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

// A row's info tip as the window answers the list view. `shown` is the text
// the list view puts in first when the row's text is cut short ("" when it
// is shown whole).
template <class TChar, class TTip, UINT code>
std::basic_string<TChar> AskTip(HWND form, HWND list, int row, const std::basic_string<TChar>& shown) {
    TChar buf[INFOTIPSIZE] = {};
    std::copy(shown.begin(), shown.end(), buf);
    TTip tip{};
    tip.hdr = {list, IDC_LVBROWSER, code};
    tip.dwFlags = shown.empty() ? LVGIT_UNFOLDED : 0;
    tip.pszText = buf;
    tip.cchTextMax = INFOTIPSIZE;
    tip.iItem = row;
    SendMessageA(form, WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&tip));
    return buf;
}

// A row's cell as the window answers the list view, in the list view's
// character set of the moment and with a buffer of 8 characters: its text
// and its image.
template <class TChar, class TInfo, UINT code>
std::pair<std::basic_string<TChar>, int> AskCell(HWND form, HWND list, int row, int column) {
    TChar buf[8] = {};
    TInfo info{};
    info.hdr = {list, IDC_LVBROWSER, code};
    info.item.mask = LVIF_TEXT | LVIF_IMAGE;
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.iImage = -7;  // the window must answer
    info.item.pszText = buf;
    info.item.cchTextMax = 8;
    SendMessageA(form, WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&info));
    return {buf, info.item.iImage};
}

// Whether the screen shows the mark's green in a row's icon cell.
bool ShowsMark(HWND list, int row) {
    UpdateWindow(list);
    RECT r{};
    r.left = LVIR_ICON;
    if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r))) return false;
    const platform::TWindowDC dc(list);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(dc.Get(), x, y) == RGB(0, 128, 0)) return true;
    return false;
}

// A key pressed with Ctrl held: the shortcut table reads Ctrl from the
// keyboard state.
void PressWithControl(HWND target, WPARAM key) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostKey(target, key);
    Application().ProcessMessages();
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// The browser with the rows marked, and the tips it gives.
class BrowserMarks : public BrowserForms {
protected:
    // Titles of the marked rows in row order; every other row shows no image.
    std::vector<std::string> MarkedTitles() const {
        std::vector<std::string> out;
        const std::vector<std::string> titles = Column(0);
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
            const int image = RowImage(List(), i);
            if (image == kSubscribedImage) out.push_back(titles[static_cast<std::size_t>(i)]);
            else EXPECT_EQ(image, -1) << titles[static_cast<std::size_t>(i)];
        }
        return out;
    }
    int RowOf(const std::string& title) const {
        const std::vector<std::string> titles = Column(0);
        const auto it = std::find(titles.begin(), titles.end(), title);
        return it == titles.end() ? -1 : static_cast<int>(it - titles.begin());
    }
    std::string Tip(const std::string& title, const std::string& shown = "") const {
        return AskTip<char, NMLVGETINFOTIPA, LVN_GETINFOTIPA>(browser_->Handle(), List(), RowOf(title), shown);
    }
    std::wstring TipW(const std::string& title) const {
        return AskTip<wchar_t, NMLVGETINFOTIPW, LVN_GETINFOTIPW>(browser_->Handle(), List(), RowOf(title), L"");
    }
    // A double click on the selected row, OK in the subscribe dialog.
    void SubscribeSelected() {
        ModalDriver driver(kAddCaption, [](HWND h) { PostMessageA(h, WM_COMMAND, IDOK, 0); });
        NMHDR dbl{List(), IDC_LVBROWSER, static_cast<UINT>(NM_DBLCLK)};
        SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&dbl));
        ASSERT_TRUE(driver.Seen());
        Application().ProcessMessages();
    }
};

}  // namespace

TEST_F(BrowserMarks, RowsInTheSidebarShowTheMarkAndSayUnderWhichTitles) {
    PutTab("Tab0", "Start page", "http://start.example/");
    PutTab("Tab1", "My cherries", "http://fruit.example/cherry.rss");
    PutTab("Tab2", "Bananas", "http://fruit.example/banana.rss");
    PutTab("Tab3", "Bananas again", "http://fruit.example/banana.rss");
    PutTab("Tab4", "\xC4pfel daily", "http://obst.example/heute.rss");
    PutTab("Tab5", "Shouting", "HTTP://FRUIT.EXAMPLE/APPLE.rss");  // another path: another URL
    Open();
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(List()) & LVS_EX_INFOTIP);
    EXPECT_EQ(MarkedTitles(), (std::vector<std::string>{"Banana Bulletin", "Cherry Times", "\xC4pfel Heute"}));
    EXPECT_TRUE(ShowsMark(List(), RowOf("Cherry Times")));
    EXPECT_FALSE(ShowsMark(List(), RowOf("apple Orchard News")));

    EXPECT_EQ(Tip("Cherry Times"), "Already in the sidebar as \"My cherries\"");
    EXPECT_EQ(Tip("Banana Bulletin"), "Already in the sidebar in 2 tabs: \"Bananas\" and \"Bananas again\"");
    // A row cut short keeps its text in the tip, the note below it.
    EXPECT_EQ(Tip("Cherry Times", "Cherry Times"), "Cherry Times\r\nAlready in the sidebar as \"My cherries\"");
    EXPECT_EQ(TipW("\xC4pfel Heute"), L"Already in the sidebar as \"\u00C4pfel daily\"");
    // Other rows keep the list view's own tip.
    EXPECT_EQ(Tip("apple Orchard News"), "");
    EXPECT_EQ(Tip("apple Orchard News", "apple Orchard News"), "apple Orchard News");

    // The header's images and the status bar are as they were.
    EXPECT_EQ(HeaderImage(0), 0);
    EXPECT_EQ(HeaderImage(1), -1);
    Select(RowOf("Cherry Times"));
    EXPECT_EQ(Panel(0), "5 channels");
    EXPECT_EQ(Panel(1), "http://fruit.example/cherry.rss");
    // The marks go with their channels when the rows are sorted.
    ClickHeader(1);
    EXPECT_EQ(MarkedTitles(), (std::vector<std::string>{"Cherry Times", "\xC4pfel Heute", "Banana Bulletin"}));
    EXPECT_EQ(HeaderImage(1), 0);
}

// An address written another way (the host's case, the default port, https
// for http) is the same channel: the row is marked, and its tip says which
// address the tab holds.
TEST_F(BrowserMarks, ASubscriptionUnderAnotherFormOfTheAddressMarksTheRow) {
    PutTab("Tab0", "Secure apples", "https://Fruit.Example:443/apple.rss#latest");
    PutTab("Tab1", "My cherries", "http://fruit.example:80/cherry.rss");
    Open();
    EXPECT_EQ(MarkedTitles(), (std::vector<std::string>{"apple Orchard News", "Cherry Times"}));
    EXPECT_EQ(Tip("apple Orchard News"),
              "Already in the sidebar as \"Secure apples\", at https://Fruit.Example:443/apple.rss#latest");
    EXPECT_EQ(Tip("Cherry Times"), "Already in the sidebar as \"My cherries\", at http://fruit.example:80/cherry.rss");
    EXPECT_EQ(Tip("Banana Bulletin"), "");
}

// The list view asks for a row in either character set, with a buffer of its
// choice: both answers carry the mark, and a text longer than the buffer is
// cut, not lost.
TEST_F(BrowserMarks, BothCharacterSetsGetTheMarkAndTheTextCutToTheBuffer) {
    PutTab("Tab0", "My cherries", "http://fruit.example/cherry.rss");
    Open();
    const int cherry = RowOf("Cherry Times");
    const int apple = RowOf("apple Orchard News");
    for (const int row : {cherry, apple}) {
        SCOPED_TRACE(row == cherry ? "marked" : "unmarked");
        const int image = row == cherry ? kSubscribedImage : -1;
        const std::string cut = row == cherry ? "Cherry " : "apple O";

        const auto narrow = AskCell<char, NMLVDISPINFOA, LVN_GETDISPINFOA>(browser_->Handle(), List(), row, 0);
        EXPECT_EQ(narrow.second, image);
        EXPECT_EQ(narrow.first, cut);
        const auto wide = AskCell<wchar_t, NMLVDISPINFOW, LVN_GETDISPINFOW>(browser_->Handle(), List(), row, 0);
        EXPECT_EQ(wide.second, image);
        EXPECT_EQ(wide.first, std::wstring(cut.begin(), cut.end()));
        // The description column never shows the mark.
        EXPECT_EQ((AskCell<char, NMLVDISPINFOA, LVN_GETDISPINFOA>(browser_->Handle(), List(), row, 1).second), -1);
    }
}

TEST_F(BrowserMarks, MarksFollowOurSubscriptionAndOtherWindowsNotices) {
    PutTab("Tab0", "Start page", "http://start.example/");
    Open();
    EXPECT_TRUE(MarkedTitles().empty());

    Select(RowOf("Cherry Times"));
    SubscribeSelected();
    EXPECT_EQ(MarkedTitles(), std::vector<std::string>{"Cherry Times"});
    EXPECT_EQ(Tip("Cherry Times"), "Already in the sidebar as \"Cherry Times\"");

    // Another party replaces the tab list and tells everybody: the marks
    // follow, and the list is drawn again.
    platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kTabsKey);
    PutTab("Tab0", "Apples", "http://fruit.example/apple.rss");
    UpdateWindow(List());
    EXPECT_FALSE(GetUpdateRect(List(), nullptr, FALSE));
    {
        THiddenWindow other;
        other.Broadcast();
    }
    EXPECT_TRUE(GetUpdateRect(List(), nullptr, FALSE)) << "the list was not redrawn";
    EXPECT_EQ(MarkedTitles(), std::vector<std::string>{"apple Orchard News"});
    EXPECT_TRUE(ShowsMark(List(), RowOf("apple Orchard News")));
    EXPECT_FALSE(ShowsMark(List(), RowOf("Cherry Times")));

    // A channel in the sidebar can be subscribed again.
    Select(RowOf("apple Orchard News"));
    SubscribeSelected();
    EXPECT_EQ(testutil::StoredSidebarTabs(), (std::vector<std::string>{
                                                 "Tab0:Apples|http://fruit.example/apple.rss||1",
                                                 "Tab1:apple Orchard News|http://fruit.example/apple.rss||1",
                                             }));
    EXPECT_EQ(Tip("apple Orchard News"),
              "Already in the sidebar in 2 tabs: \"Apples\" and \"apple Orchard News\"");
}

// Keystrokes to the list: the list view gathers what is typed and asks the
// window for the row; the selection and the status bar follow.
TEST_F(BrowserMarks, TypingSelectsTheFirstRowInTheCurrentOrderWhoseNameStartsSo) {
    // With these, each order puts another B name first (descriptions: bay
    // Watch's "Coast" is the lowest of them, Berry's "Zesty h" the highest).
    parser_.Add("bay Watch", "Coast news", "http://sea.example/bay.rss");
    parser_.Add("Berry Picking", "Zesty hedgerow fruit", "http://fruit.example/berry.rss");
    parser_.Add("Byteward Daily", "Hardware reviews", "http://tech.example/byteward.rss");
    struct Case {
        std::vector<int> clicks;  // header clicks from (Name, ascending)
        const char* order;
        const char* typed;
        const char* found;  // "" when nothing is selected
    };
    const Case cases[] = {
        {{}, "name ascending", "b", "Banana Bulletin"},
        {{}, "name ascending", "BY", "Byteward Daily"},
        {{}, "name ascending", "\xC4", "\xC4pfel Heute"},
        {{0}, "name descending", "b", "Byteward Daily"},
        {{0}, "name descending", "ba", "bay Watch"},
        {{1}, "description ascending", "b", "bay Watch"},
        {{1}, "description ascending", "cherry t", "Cherry Times"},  // Space is typed too
        {{0, 1}, "description descending", "b", "Berry Picking"},
        {{}, "name ascending", "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + ", typed '" + c.typed + "'");
        Open();  // a new list, with nothing typed yet
        for (int column : c.clicks) ClickHeader(column);
        SetFocus(List());
        for (const char* p = c.typed; *p; ++p)
            PostMessageA(List(), WM_CHAR, static_cast<unsigned char>(*p), 1);
        Application().ProcessMessages();
        const int selected = ListView_GetNextItem(List(), -1, LVNI_SELECTED);
        if (!*c.found) {
            EXPECT_EQ(selected, -1);
            EXPECT_EQ(Panel(1), kHint);
            continue;
        }
        ASSERT_GE(selected, 0) << "nothing selected";
        EXPECT_EQ(Column(0)[static_cast<std::size_t>(selected)], c.found);
        EXPECT_EQ(Panel(1), parser_.Channels[selected].URL);
        EXPECT_TRUE(browser_->SubscribeEnabled());
    }
}

// Other callers of the list view's find ask the window the same way; the
// list view asks in the character set of its parent's choice (Wine's always
// in Unicode), so the window's answer to each is checked as well.
TEST_F(BrowserMarks, TheListViewsFindAsksTheWindow) {
    Open();
    struct Case {
        UINT flags;
        const char* text;
        const char* found;
    };
    // Name ascending: apple, Banana, Cherry, _Drafts, Äpfel.
    const Case cases[] = {
        {LVFI_STRING | LVFI_PARTIAL, "cher", "Cherry Times"},
        {LVFI_STRING | LVFI_PARTIAL, "\xC4p", "\xC4pfel Heute"},
        {LVFI_STRING, "cherry times", "Cherry Times"},
        {LVFI_STRING, "cherry", ""},
        {LVFI_PARAM, "", ""},
    };
    const auto title = [this](LRESULT row) {
        return row < 0 ? std::string() : Column(0)[static_cast<std::size_t>(row)];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LVFINDINFOA fi{};
        fi.flags = c.flags;
        fi.psz = c.text;
        EXPECT_EQ(title(SendMessageA(List(), LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi))),
                  c.found);

        NMLVFINDITEMA a{};
        a.hdr = {List(), IDC_LVBROWSER, static_cast<UINT>(LVN_ODFINDITEMA)};
        a.lvfi = fi;
        SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&a));
        EXPECT_EQ(title(GetWindowLongPtrA(browser_->Handle(), DWLP_MSGRESULT)), c.found) << "ANSI";

        wchar_t wide[64] = {};
        MultiByteToWideChar(CP_ACP, 0, c.text, -1, wide, 64);
        NMLVFINDITEMW w{};
        w.hdr = {List(), IDC_LVBROWSER, static_cast<UINT>(LVN_ODFINDITEMW)};
        w.lvfi.flags = c.flags;
        w.lvfi.psz = wide;
        SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&w));
        EXPECT_EQ(title(GetWindowLongPtrA(browser_->Handle(), DWLP_MSGRESULT)), c.found) << "Unicode";
    }
}

TEST_F(BrowserMarks, CtrlCCopiesTheSelectedChannelsURLAndItsTitleAsALink) {
    parser_.Add("Fish & Chips \xC4rger", "Batter", "http://fish.example/chips.rss?a=1&b=2");
    Open();
    // Nothing selected: the clipboard keeps what it holds.
    ASSERT_TRUE(PutClipboardText("kept"));
    PressWithControl(List(), 'C');
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "kept");

    Select(RowOf("Fish & Chips \xC4rger"));
    PressWithControl(List(), 'C');
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "http://fish.example/chips.rss?a=1&b=2");
    // The system makes the Unicode text from the plain one: they agree.
    EXPECT_EQ(ClipboardUnicode(), L"http://fish.example/chips.rss?a=1&b=2");
    const std::optional<std::string> html = ClipboardBytes(RegisterClipboardFormatA("HTML Format"));
    ASSERT_TRUE(html.has_value());
    EXPECT_NE(html->find("<!--StartFragment--><a href=\"http://fish.example/chips.rss?a=1&amp;b=2\">"
                         "Fish &amp; Chips \xC3\x84rger</a><!--EndFragment-->"),
              std::string::npos)
        << *html;

    // Ctrl+Insert copies too.
    Select(RowOf("Cherry Times"));
    PressWithControl(List(), VK_INSERT);
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "http://fruit.example/cherry.rss");
}

// Another program that holds the clipboard open: the copy says so in the
// error box, and the clipboard keeps what it holds.
TEST_F(BrowserMarks, ACopyWhileTheClipboardIsBusyShowsTheErrorAndChangesNothing) {
    Open();
    ASSERT_TRUE(PutClipboardText("kept"));
    Select(0);
    // Another thread stands in for the other program: the clipboard is open
    // for one thread at a time.
    std::atomic<bool> held{false};
    platform::TEvent ready("", true, false), release("", true, false);
    std::thread holder([&] {
        held = OpenClipboard(nullptr) != FALSE;
        ready.SetEvent();
        if (!held) return;
        release.WaitFor(30000);
        CloseClipboard();
    });
    ready.WaitFor(30000);
    std::string boxText;
    if (held) {
        ModalDriver box(
            testutil::kBrowserTitle,
            [&](HWND h) {
                boxText = testutil::StaticTexts(h);
                testutil::Answer(h, IDOK);
            },
            testutil::kDialogClass);
        PressWithControl(List(), 'C');
        EXPECT_TRUE(box.Seen());
    }
    release.SetEvent();
    holder.join();
    ASSERT_TRUE(held) << "the other thread could not open the clipboard";
    EXPECT_EQ(boxText, "Cannot open the clipboard: another program is using it");
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "kept");
    EXPECT_TRUE(IsWindowVisible(browser_->Handle()));
}

TEST(SortImages, TheSubscribedMarkFollowsTheTriangles) {
    const platform::TImageList images = CreateSortImages();
    AddSubscribedImage(images.Get());
    EXPECT_EQ(ImageList_GetImageCount(images.Get()), 3);
    EXPECT_EQ(kSubscribedImage, 2);
    // Drawn on black: a green tick, the corners transparent.
    const platform::TWindowDC screen(nullptr);
    const platform::TMemoryDC memory(CreateCompatibleDC(screen.Get()));
    const platform::TBitmap bmp(CreateCompatibleBitmap(screen.Get(), 16, 16));
    const platform::TSelectObject into(memory.Get(), bmp.Get());
    const platform::TBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    RECT all{0, 0, 16, 16};
    FillRect(memory.Get(), &all, black.Get());
    ImageList_Draw(images.Get(), kSubscribedImage, memory.Get(), 0, 0, ILD_TRANSPARENT);
    int green = 0, other = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const COLORREF c = GetPixel(memory.Get(), x, y);
            if (c == RGB(0, 128, 0)) ++green;
            else if (c != RGB(0, 0, 0)) ++other;
        }
    EXPECT_GT(green, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(GetPixel(memory.Get(), 0, 0), RGB(0, 0, 0));
    // A list with other images cannot take the mark at the wrong place.
    const platform::TImageList empty(ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1));
    EXPECT_THROW(AddSubscribedImage(empty.Get()), std::logic_error);
}

namespace {

// The row the browser shows `title` in: its records in their current order.
int RowOfRecord(const TFeedsParser& parser, const std::string& title) {
    for (int i = 0; i < static_cast<int>(parser.Channels.Count()); ++i)
        if (parser.Channels[i].Title == title) return i;
    return -1;
}

std::wstring StoredWide(const std::wstring& tab, const wchar_t* name) {
    const std::wstring key = L"Software\\Vellomark\\Tallyrail\\Tabs\\" + tab;
    return TRegKey::OpenRead(HKEY_CURRENT_USER, std::wstring_view(key)).ReadString(std::wstring_view(name));
}

}  // namespace

// The dialog shows the decoded title in a wide edit box and gives back what
// the user typed in any script; the tab holds exactly that, for the wide and
// the 8-bit functions and for reg.exe alike.
TEST_F(BrowserForms, ACyrillicTitleIsShownEditedAndStoredAsTheUserTypedIt) {
    const std::wstring title = L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438 \u043D\u0430\u0443\u043A\u0438";
    const std::wstring url = L"http://science.example/\u043B\u0435\u043D\u0442\u0430.xml";
    const std::wstring edited =
        title + L" (\u043C\u043E\u0438) \u79D1\u5B66 \u0641\u0627\u0631\u0633\u06CC \u00C9t\u00E9 \U0001F326";
    parser_.Add(platform::WideToUtf8(title), "", platform::WideToUtf8(url));
    Open();
    Select(RowOfRecord(parser_, platform::WideToUtf8(title)));
    std::wstring shownTitle, shownURL;
    bool wideBoxes = false;
    ModalDriver driver(kAddCaption, [&](HWND h) {
        const HWND edTitle = GetDlgItem(h, IDC_EDTITLE), edURL = GetDlgItem(h, IDC_EDURL);
        wideBoxes = IsWindowUnicode(edTitle) && IsWindowUnicode(edURL);
        shownTitle = testutil::TextOfW(edTitle);
        shownURL = testutil::TextOfW(edURL);
        SendMessageW(edTitle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(edited.c_str()));
        testutil::Shot(h, "browser-subscribe-dialog-titles-in-several-scripts");
        PostKey(edTitle, VK_RETURN);
    });
    SetFocus(List());
    PostKey(List(), VK_RETURN);
    Application().ProcessMessages();
    ASSERT_TRUE(driver.Seen());
    Application().ProcessMessages();
    EXPECT_TRUE(wideBoxes);
    EXPECT_EQ(shownTitle, title);
    EXPECT_EQ(shownURL, url);

    EXPECT_EQ(StoredWide(L"Tab0", L""), edited);
    EXPECT_EQ(StoredWide(L"Tab0", L"URL"), url);
    const TRegKey eightBit = TRegKey::OpenRead(HKEY_CURRENT_USER, std::string(kTabsKey) + "\\Tab0");
    EXPECT_EQ(eightBit.ReadString(""), platform::Narrow(edited, CP_ACP));
    EXPECT_EQ(eightBit.ReadString("URL"), platform::Narrow(url, CP_ACP));
    // reg.exe, another program, lists it in its (OEM) code page.
    const auto listed = sidebartest::RunReg(std::string("query \"HKCU\\") + kTabsKey + "\\Tab0\"");
    EXPECT_EQ(listed.exitCode, 0u);
    const std::string line = "    (Default)    REG_SZ    " + platform::Narrow(edited, GetOEMCP());
    EXPECT_NE(std::find(listed.lines.begin(), listed.lines.end(), line), listed.lines.end()) << line;
}

// A directory can name any address: one that is not http or https is refused
// with a box before the dialog, and nothing is stored or announced.
TEST_F(BrowserForms, AChannelThatIsNotAtAnHttpAddressIsRefusedWithABox) {
    const char* const addresses[] = {
        "javascript:alert(document.cookie)",
        "file:///C:/Windows/win.ini",
        "\\\\server\\share\\feed.xml",
        "http://evil.example/\xE2\x80\xAEgpj.exe",  // reads backwards from U+202E on
    };
    for (const char* address : addresses) parser_.Add(std::string("Unsafe ") + address, "", address);
    parser_.Add("Unsafe ", "", "");
    PutTab("Tab0", "Start page", "http://start.example/");
    THiddenWindow listener;
    int notices = 0;
    listener.OnChange = [&](THiddenWindow&) { ++notices; };
    Open();
    const auto before = testutil::StoredSidebarTabs();
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        Select(RowOfRecord(parser_, std::string("Unsafe ") + address));
        std::string boxText;
        ModalDriver box(testutil::kRefusedCaption, [&](HWND h) {
            boxText = testutil::StaticTexts(h);
            testutil::Answer(h, IDOK);
        });
        ModalDriver dialog(kAddCaption, [](HWND h) { PostMessageA(h, WM_COMMAND, IDOK, 0); });
        SetFocus(List());
        PostKey(List(), VK_RETURN);
        Application().ProcessMessages();
        ASSERT_TRUE(box.Seen());
        EXPECT_FALSE(dialog.Seen());
        EXPECT_NE(boxText.find("This channel is not added to the sidebar: the link "), std::string::npos) << boxText;
        EXPECT_NE(boxText.find("Only channels at an http or https address can be subscribed."), std::string::npos);
    }
    // A channel without an address gets no box: the dialog opens as it always
    // did, OK disabled whatever the title, and only Cancel leaves it.
    Select(RowOfRecord(parser_, "Unsafe "));
    bool okEnabled = true;
    ModalDriver box(testutil::kRefusedCaption, [](HWND h) { testutil::Answer(h, IDOK); });
    ModalDriver dialog(kAddCaption, [&okEnabled](HWND h) {
        okEnabled = IsWindowEnabled(GetDlgItem(h, IDOK)) != FALSE;
        PostMessageA(h, WM_COMMAND, IDOK, 0);
        PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    });
    SetFocus(List());
    PostKey(List(), VK_RETURN);
    Application().ProcessMessages();
    EXPECT_TRUE(dialog.Seen());
    EXPECT_FALSE(box.Seen());
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(testutil::StoredSidebarTabs(), before);
    EXPECT_EQ(notices, 0);
}

// The dialog's boxes are wide-character controls made in the template's
// places: the same ids and styles, each right after its label (which is what
// the label's accelerator moves the focus to), the title box first in the tab
// order, and text in any script kept whole.
TEST(AddFeedsDialog, TheBoxesAreWideControlsInTheTemplatesPlaces) {
    auto dlg = platform::CreateForm<TfrmAddFeeds>();
    const HWND edTitle = dlg->Item(IDC_EDTITLE), edURL = dlg->Item(IDC_EDURL);
    ASSERT_TRUE(edTitle && edURL);
    EXPECT_TRUE(IsWindowUnicode(edTitle));
    EXPECT_TRUE(IsWindowUnicode(edURL));
    EXPECT_EQ(testutil::ClassOf(edTitle), "Edit");
    EXPECT_EQ(GetWindow(dlg->Item(IDC_LABEL2), GW_HWNDNEXT), edTitle);
    EXPECT_EQ(GetWindow(dlg->Item(IDC_LABEL3), GW_HWNDNEXT), edURL);
    EXPECT_EQ(GetNextDlgTabItem(dlg->Handle(), dlg->Item(IDCANCEL), FALSE), edTitle);
    EXPECT_TRUE(GetWindowLongPtrW(edURL, GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(GetWindowLongPtrW(edTitle, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongPtrW(edTitle, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(SendMessageW(edTitle, WM_GETFONT, 0, 0), SendMessageW(dlg->Handle(), WM_GETFONT, 0, 0));

    // UTF-8 in and out, every character kept (a lone surrogate too); text
    // that is not UTF-8 was never decoded and is read in the ANSI code page.
    const std::string texts[] = {
        "plain", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", "\xE7\xA7\x91\xE5\xAD\xA6",
        "\xF0\x9F\x8C\xA6 sun", "\xED\xA0\xBD half",
    };
    for (const std::string& t : texts) {
        dlg->SetItemTextUtf8(IDC_EDTITLE, t);
        EXPECT_EQ(dlg->ItemTextUtf8(IDC_EDTITLE), t);
        EXPECT_EQ(testutil::TextOfW(edTitle), platform::Utf8ToWide(t));
    }
    dlg->SetItemTextUtf8(IDC_EDTITLE, "\xC4pfel");
    EXPECT_EQ(testutil::TextOfW(edTitle), platform::Widen("\xC4pfel", CP_ACP));
}

