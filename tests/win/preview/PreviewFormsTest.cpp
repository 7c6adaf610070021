// The channel preview, opened from the real browser window and fed by a
// loopback server: each of the five formats shown through the wide-character
// controls, the failures said in the window, Cancel at once on a stalled
// server, the browser usable meanwhile, links opened only when they are web
// links, Subscribe as the browser's own, and nothing left behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "LookfarTexts.h"
#include "LoopbackHttpServer.h"
#include "PreviewFeeds.h"
#include "Screenshot.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/AddFeeds.h"
#include "app/Browser.h"
#include "app/BrowserRes.h"
#include "app/Preview.h"
#include "app/PreviewRes.h"
#include "download/InternetUtils.h"
#include "news/XMLNews.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/Registry.h"
#include "platform/Thread.h"
#include "platform/WideText.h"
#include "sidebar/ConfigurationWin.h"
#include "sidebar/HiddenWindow.h"

using platform::Application;
using testutil::HttpRoute;
using testutil::ModalDriver;
using testutil::PumpUntil;

namespace {

std::wstring Utf8(const std::string& s) { return platform::Widen(s, CP_UTF8); }

int ThreadsOfThisProcess() {
    const platform::TKernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL ok = Thread32First(snap.Get(), &e); ok; ok = Thread32Next(snap.Get(), &e))
        if (e.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    return n;
}

// What the process holds. Wine 8 answers GetProcessHandleCount and
// GetGuiResources with 0, so where they do, the objects are counted one by
// one: kernel handles by probing the handle values (multiples of 4), GDI
// objects by probing the handle table's slots (a handle without its
// generation names whatever the slot holds), USER objects as this process's
// windows, children included.
struct TResources {
    DWORD handles = 0, gdi = 0, user = 0;
    int threads = 0;
};

DWORD KernelHandles() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return n;
    for (uintptr_t v = 4; v < 0x20000; v += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags)) ++n;
    }
    return n;
}

DWORD GdiObjects() {
    if (const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return n;
    DWORD n = 0;
    for (uintptr_t v = 1; v < 0x10000; ++v)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(v))) ++n;
    return n;
}

BOOL CALLBACK CountChild(HWND, LPARAM n) {
    ++*reinterpret_cast<DWORD*>(n);
    return TRUE;
}

DWORD UserObjects() {
    if (const DWORD n = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)) return n;
    DWORD n = 0;
    for (HWND h : testutil::TopLevelWindowsOf(GetCurrentProcessId())) {
        ++n;
        EnumChildWindows(h, CountChild, reinterpret_cast<LPARAM>(&n));
    }
    return n;
}

TResources Measure() {
    TResources r;
    r.handles = KernelHandles();
    r.gdi = GdiObjects();
    r.user = UserObjects();
    r.threads = ThreadsOfThisProcess();
    return r;
}

// What a preview owns while it downloads, held from outside: its fetch state
// (weakly), a handle of our own to its worker thread, and its window.
struct TPreviewTrace {
    std::weak_ptr<const void> fetch;
    platform::TKernelHandle worker;
    HWND window = nullptr;
};

TPreviewTrace Trace(const TfrmPreview& p) {
    TPreviewTrace t;
    t.fetch = p.FetchState();
    HANDLE worker = nullptr;
    if (p.WorkerThread())
        DuplicateHandle(GetCurrentProcess(), p.WorkerThread(), GetCurrentProcess(), &worker, SYNCHRONIZE, FALSE, 0);
    t.worker.Reset(worker);
    t.window = p.Handle();
    return t;
}

// What of it is still there ("" when nothing is).
std::string Left(const TPreviewTrace& t) {
    std::string left;
    if (!t.fetch.expired()) left += " the fetch state;";
    if (WaitForSingleObject(t.worker.Get(), 0) != WAIT_OBJECT_0) left += " the worker thread;";
    if (IsWindow(t.window)) left += " the window;";
    return left;
}

// This process's visible top-level windows that are not among `before`.
std::vector<HWND> ShownSince(const std::vector<HWND>& before) {
    std::vector<HWND> shown;
    for (HWND h : testutil::TopLevelWindowsOf(GetCurrentProcessId()))
        if (IsWindowVisible(h) && std::find(before.begin(), before.end(), h) == before.end()) shown.push_back(h);
    return shown;
}

// How long a test waits for something that takes a moment at most, before it
// gives up and fails.
constexpr DWORD kDeadlineMs = 30000;

class PreviewForms : public testutil::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        previewLimits_.ConnectTimeoutMs = 20000;
        for (const preview_feeds::TFeed& f : preview_feeds::Feeds()) {
            HttpRoute r;
            r.body = f.body;
            server_.Route(std::string("/") + f.name, r);
            parser_.Add(std::string(f.name) + " channel", "A channel to preview", server_.Url(std::string("/") + f.name));
        }
    }

    int RowOf(const std::string& title) const {
        for (int i = 0; i < parser_.Channels.Count(); ++i)
            if (parser_.Channels[i].Title == title) return i;
        return -1;
    }
    // Selects the channel and chooses Preview; the new preview window.
    TfrmPreview& Preview(const std::string& title) {
        Select(RowOf(title));
        const size_t before = browser_->PreviewCount();
        SendMessageA(browser_->Handle(), WM_COMMAND, IDM_PREVIEW, 0);
        EXPECT_EQ(browser_->PreviewCount(), before + 1);
        return browser_->PreviewAt(browser_->PreviewCount() - 1);
    }
    static bool WaitLoaded(TfrmPreview& p) {
        return PumpUntil([&p] { return !p.Loading(); }, kDeadlineMs);
    }
    static bool WaitDownloading(TfrmPreview& p) {
        return PumpUntil([&p] { return p.ItemText(IDC_PVSTATUS).rfind("Downloading: ", 0) == 0; }, kDeadlineMs);
    }
    static std::string Description(TfrmPreview& p) { return p.ItemText(IDC_PVDESCRIPTION); }
    void Close(TfrmPreview& p) {
        const size_t before = browser_->PreviewCount();
        PostMessageA(p.Handle(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return browser_->PreviewCount() == before - 1; }, kDeadlineMs));
    }
    static void ClickCancel(TfrmPreview& p) {
        SendMessageA(p.Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(p.Item(IDCANCEL)));
    }

    testutil::LoopbackHttpServer server_;
};

}  // namespace

// Every format, with the directory download's named stop event signalled the
// whole time: a preview neither heeds nor touches it.
TEST_F(PreviewForms, EachFormatShowsItsChannelAndItemsThroughTheWideControls) {
    platform::TEvent namedStop(StopEventName, true, false);
    namedStop.SetEvent();
    Open();
    for (const preview_feeds::TFeed& f : preview_feeds::Feeds()) {
        SCOPED_TRACE(f.name);
        TfrmPreview& p = Preview(std::string(f.name) + " channel");
        EXPECT_EQ(p.Caption(), std::string(f.name) + " channel - Preview");
        ASSERT_TRUE(WaitLoaded(p));
        ASSERT_TRUE(p.Shown()) << Description(p);
        // A channel without a title (WDDX has none) shows the directory's name.
        const std::wstring title = f.title.empty() ? Utf8(std::string(f.name) + " channel") : Utf8(f.title);
        EXPECT_EQ(testutil::TextOfW(p.Item(IDC_PVTITLE)), title);
        EXPECT_EQ(testutil::TextOfW(p.Item(IDC_PVDESCRIPTION)), Utf8(f.description));
        const HWND lv = p.Item(IDC_PVITEMS);
        ASSERT_EQ(ListView_GetItemCount(lv), static_cast<int>(f.items.size()));
        for (size_t i = 0; i < f.items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(testutil::ListCellW(lv, static_cast<int>(i), 0), Utf8(f.items[i].Title));
            EXPECT_EQ(testutil::ListCellW(lv, static_cast<int>(i), 1), Utf8(f.items[i].Link));
            EXPECT_EQ(testutil::ListCellW(lv, static_cast<int>(i), 2), Utf8(f.items[i].Description));
        }
        EXPECT_EQ(p.ItemText(IDC_PVSTATUS).rfind(std::string(f.name) + " channel, ", 0), 0u) << p.ItemText(IDC_PVSTATUS);
        EXPECT_TRUE(IsWindowEnabled(p.Item(IDC_PVSUBSCRIBE)));
        EXPECT_EQ(p.ItemText(IDCANCEL), "Close");
        if (std::string(f.name) == "RDF") {
            // The non-ASCII letters, exactly: U+00E9, U+00FC, Cyrillic, U+00E8.
            EXPECT_EQ(testutil::TextOfW(p.Item(IDC_PVTITLE)), L"Caf\u00E9 M\u00FCller \u041D\u043E\u0432\u043E\u0441\u0442\u0438");
            EXPECT_EQ(testutil::ListCellW(lv, 0, 0), L"Caf\u00E9 cr\u00E8me");
            testutil::Shot(p.Handle(), "preview-loaded");
        }
        Close(p);
    }
    EXPECT_TRUE(namedStop.IsSet());  // nobody reset it
}

TEST_F(PreviewForms, WhenThereIsNothingToShowTheWindowSaysWhy) {
    HttpRoute missing;
    missing.status = 404;
    missing.body = "<html><body>Not here</body></html>";
    missing.contentType = "text/html";
    server_.Route("/missing", missing);
    HttpRoute unsupported;
    unsupported.body = preview_feeds::kUnsupported;
    server_.Route("/page", unsupported);
    HttpRoute malformed;
    malformed.body = preview_feeds::kMalformed;
    server_.Route("/broken", malformed);
    parser_.Add("Missing", "A channel to preview", server_.Url("/missing"));
    parser_.Add("Page", "A channel to preview", server_.Url("/page"));
    parser_.Add("Broken", "A channel to preview", server_.Url("/broken"));
    parser_.Add("Nobody", "A channel to preview", "http://127.0.0.1:" + std::to_string(testutil::UnusedLoopbackPort()) + "/feed.xml");
    struct Case {
        const char* channel;
        std::string why;
    };
    const Case cases[] = {
        {"Missing", "The server answered with status 404 (Not Found)."},
        {"Page", "This is not a channel format this program reads: the document's root element is <html>."},
        {"Broken", "The document is not well-formed XML. Error in the XML document: the end tag does not match "
                   "the start tag (at byte 36)."},
        {"Nobody", "Could not connect to the server."},
    };
    Open();
    const std::vector<HWND> windowsBefore = testutil::TopLevelWindowsOf(GetCurrentProcessId());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        TfrmPreview& p = Preview(c.channel);
        ASSERT_TRUE(WaitLoaded(p));
        EXPECT_FALSE(p.Shown());
        EXPECT_EQ(p.ItemText(IDC_PVTITLE), "Nothing to show");
        EXPECT_EQ(Description(p), c.why);
        EXPECT_EQ(ListView_GetItemCount(p.Item(IDC_PVITEMS)), 0);
        // In the window, not in a box: the preview is the only window shown
        // since. (Hidden ones may come: the system makes some of its own.)
        EXPECT_EQ(ShownSince(windowsBefore), std::vector<HWND>{p.Handle()});
        if (std::string(c.channel) == "Broken") testutil::Shot(p.Handle(), "preview-error");
        Close(p);
    }
}

// A channel near the size limit with far more items than anyone reads: the
// window lists the first ones and says how many there are. The time it takes
// is printed, not judged.
TEST_F(PreviewForms, AHugeChannelListsItsFirstItemsAndSaysHowManyThereAre) {
    const size_t total = 150000;
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Huge</title>";
    for (size_t i = 0; i < total; ++i)
        body += "<item><title>Item " + std::to_string(i) + "</title><link>http://example.com/items/" +
                std::to_string(i) + "</link><description>Some words about this item.</description></item>\n";
    body += "</channel></rss>";
    HttpRoute huge;
    huge.body = body;
    server_.Route("/huge", huge);
    parser_.Add("Huge", "A channel to preview", server_.Url("/huge"));
    Open();
    const ULONGLONG start = GetTickCount64();
    TfrmPreview& p = Preview("Huge");
    ASSERT_TRUE(WaitLoaded(p));
    ASSERT_TRUE(p.Shown()) << Description(p);
    std::printf("  %zu bytes, %zu items: fetched, read and listed in %llu ms\n", body.size(), total,
                GetTickCount64() - start);
    EXPECT_EQ(ListView_GetItemCount(p.Item(IDC_PVITEMS)), static_cast<int>(kPreviewMaxItems));
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS),
              "RSS channel, " + std::to_string(kPreviewMaxItems) + " of 150000 items, UTF-8.");
    Close(p);
}

// A server that sends half a channel and goes silent: the window shows the
// progress, and Cancel ends the preview's part at once, while the browser
// sorts and selects as ever; the directory download's stop event is never
// made by the preview.
TEST_F(PreviewForms, CancelOnAStalledServerWorksAtOnceAndTheBrowserStaysUsable) {
    const std::string& body = preview_feeds::Feeds()[1].body;
    server_.Route("/stall", testutil::StallingRoute(body, body.size() / 2, 16));
    parser_.Add("Stalling", "A channel to preview", server_.Url("/stall"));
    Open();
    TfrmPreview& p = Preview("Stalling");
    ASSERT_TRUE(WaitDownloading(p)) << p.ItemText(IDC_PVSTATUS);
    EXPECT_TRUE(p.Loading());
    EXPECT_EQ(p.ItemText(IDCANCEL), "Cancel");
    testutil::Shot(p.Handle(), "preview-loading");
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, StopEventName), nullptr) << "the preview made the named stop event";

    // The browser answers meanwhile: a header click sorts, a selection shows
    // its URL.
    SetActiveWindow(browser_->Handle());
    const uint8_t column = browser_->SortColumn();
    const bool descending = browser_->SortDescending();
    NMLISTVIEW click{};
    click.hdr = {List(), IDC_LVBROWSER, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = 0;
    SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(browser_->SortColumn(), column);
    EXPECT_NE(browser_->SortDescending(), descending);
    EXPECT_EQ(parser_.Channels[0].Title, "WDDX channel");  // descending by name
    Select(RowOf("RSS channel"));
    char panel[256] = {};
    SendMessageA(browser_->Item(IDC_SBSTATUS), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(panel));
    EXPECT_EQ(std::string(panel), server_.Url("/RSS"));
    EXPECT_TRUE(p.Loading());

    // Cancel: done when the click returns, with the server still silent and
    // the worker still waiting on it. How long the click took is printed.
    const ULONGLONG start = GetTickCount64();
    ClickCancel(p);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_FALSE(p.Loading());
    EXPECT_EQ(Description(p), "Cancelled.");
    EXPECT_EQ(p.ItemText(IDCANCEL), "Close");
    std::printf("  Cancel on a stalled download: the click took %llu ms\n", took);
    // Close now closes, and frees the window.
    ClickCancel(p);
    EXPECT_TRUE(PumpUntil([&] { return browser_->PreviewCount() == 0; }, kDeadlineMs));
}

TEST_F(PreviewForms, CtrlPOpensAPreviewOnlyWithASelection) {
    Open();
    EXPECT_FALSE(browser_->PreviewEnabled());
    SetForegroundWindow(browser_->Handle());
    SetFocus(List());
    auto ctrlP = [this] {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        PostMessageA(List(), WM_KEYDOWN, 'P', 1);
        PostMessageA(List(), WM_KEYUP, 'P', 0xC0000001);
        Application().ProcessMessages();
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    ctrlP();
    EXPECT_EQ(browser_->PreviewCount(), 0u);
    Select(RowOf("RSS channel"));
    EXPECT_TRUE(browser_->PreviewEnabled());
    ctrlP();
    ASSERT_EQ(browser_->PreviewCount(), 1u);
    EXPECT_EQ(browser_->PreviewAt(0).ChannelURL(), server_.Url("/RSS"));
    // A second one may be open beside it.
    SetFocus(List());
    ctrlP();
    EXPECT_EQ(browser_->PreviewCount(), 2u);
    for (size_t i = 0; i < browser_->PreviewCount(); ++i) EXPECT_TRUE(WaitLoaded(browser_->PreviewAt(i)));
}

TEST_F(PreviewForms, EnterAndDoubleClickOpenOnlyWebLinks) {
    Open();
    TfrmPreview& p = Preview("RSS channel");
    ASSERT_TRUE(WaitLoaded(p));
    std::vector<std::wstring> opened;
    p.OpenLink = [&opened](const std::wstring& link) {
        opened.push_back(link);
        return true;
    };
    const HWND lv = p.Item(IDC_PVITEMS);
    auto selectItem = [&](int row) {
        ListView_SetItemState(lv, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetFocus(lv);
    };
    // Enter, as the dialog manager turns it into IDOK.
    selectItem(0);
    PostMessageA(lv, WM_KEYDOWN, VK_RETURN, 1);
    Application().ProcessMessages();
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"http://rss.example/gale"}));
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS), "Opened http://rss.example/gale in the default browser.");
    // A double click on a row, as the mouse gives it.
    selectItem(1);
    RECT r{};
    ListView_GetItemRect(lv, 1, &r, LVIR_LABEL);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(lv, WM_LBUTTONUP, 0, at);
    SendMessageA(lv, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(lv, WM_LBUTTONUP, 0, at);
    Application().ProcessMessages();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], L"https://rss.example/calm");
    // javascript: is refused with a word in the status line.
    selectItem(2);
    PostMessageA(lv, WM_KEYDOWN, VK_RETURN, 1);
    Application().ProcessMessages();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS), "Not opened: the link is not an http or https address.");
}

// The status line names the very string handed to the browser, before the
// hand-off and after it; what is refused says why.
TEST_F(PreviewForms, TheStatusLineShowsTheLinkItOpens) {
    HttpRoute r;
    r.body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Links</title>"
        "<link>http://links.example/</link><description>Links to open</description>"
        "<item><title>Upper case, text beyond ASCII</title><link>HTTP://Links.Example/caf\xC3\xA9?q=\xC3\xBC</link></item>"
        "<item><title>Reversed</title><link>http://links.example/\xE2\x80\xAEgnp.exe</link></item>"
        "<item><title>No host</title><link>http://@/x</link></item>"
        "<item><title>Quoted</title><link>http://links.example/a\"b</link></item>"
        "</channel></rss>";
    server_.Route("/Links", r);
    parser_.Add("Links channel", "A channel to preview", server_.Url("/Links"));
    Open();
    TfrmPreview& p = Preview("Links channel");
    ASSERT_TRUE(WaitLoaded(p));
    std::vector<std::wstring> opened;
    std::vector<std::string> statusWhileOpening;
    bool opens = true;
    p.OpenLink = [&](const std::wstring& link) {
        opened.push_back(link);
        statusWhileOpening.push_back(p.ItemText(IDC_PVSTATUS));
        return opens;
    };
    const HWND lv = p.Item(IDC_PVITEMS);
    auto enterOn = [&](int row) {
        ListView_SetItemState(lv, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(lv, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetFocus(lv);
        PostMessageA(lv, WM_KEYDOWN, VK_RETURN, 1);
        Application().ProcessMessages();
        return p.ItemText(IDC_PVSTATUS);
    };
    const std::wstring form = L"http://links.example/caf%C3%A9?q=%C3%BC";
    EXPECT_EQ(enterOn(0), "Opened http://links.example/caf%C3%A9?q=%C3%BC in the default browser.");
    EXPECT_EQ(opened, (std::vector<std::wstring>{form}));
    EXPECT_EQ(statusWhileOpening, (std::vector<std::string>{"Opening http://links.example/caf%C3%A9?q=%C3%BC..."}));
    opens = false;
    EXPECT_EQ(enterOn(0), "Could not open http://links.example/caf%C3%A9?q=%C3%BC.");
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(enterOn(1), "Not opened: the link holds an invisible or direction-changing character.");
    EXPECT_EQ(enterOn(2), "Not opened: the link has no host name.");
    EXPECT_EQ(enterOn(3), "Not opened: the link holds a quotation mark, which the system would drop.");
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(PreviewForms, SubscribeFromThePreviewIsTheBrowsersSubscription) {
    testutil::PutSidebarTab("Tab0", "Start page", "http://start.example/", "", true);
    THiddenWindow listener;
    int notices = 0;
    listener.OnChange = [&](THiddenWindow&) { ++notices; };
    Open();
    TfrmPreview& p = Preview("CDF channel");
    ASSERT_TRUE(WaitLoaded(p));
    std::string shownTitle, shownURL;
    ModalDriver driver(testutil::kAddCaption, [&](HWND h) {
        shownTitle = testutil::TextOf(GetDlgItem(h, IDC_EDTITLE));
        shownURL = testutil::TextOf(GetDlgItem(h, IDC_EDURL));
        PostMessageA(h, WM_COMMAND, IDOK, 0);
    });
    PostMessageA(p.Handle(), WM_COMMAND, MAKEWPARAM(IDC_PVSUBSCRIBE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(p.Item(IDC_PVSUBSCRIBE)));
    PumpUntil([&] { return notices > 0; }, kDeadlineMs);
    ASSERT_TRUE(driver.Seen());
    // The directory's title, as the browser's Enter offers it.
    EXPECT_EQ(shownTitle, "CDF channel");
    EXPECT_EQ(shownURL, server_.Url("/CDF"));
    EXPECT_EQ(testutil::StoredSidebarTabs(),
              (std::vector<std::string>{"Tab0:Start page|http://start.example/||1",
                                        "Tab1:CDF channel|" + server_.Url("/CDF") + "||1"}));
    EXPECT_EQ(notices, 1);
    // The browser's row shows the mark now.
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = RowOf("CDF channel");
    SendMessageA(List(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.iImage, kSubscribedImage);
}

// Previews one after another, each ended another way (loaded and closed,
// cancelled and closed, closed mid-download), and at last the browser closed
// with one still loading: each time, all the preview owned is let go (its
// fetch state, its worker, its window), waited for as it happens. Workers
// that were given up wait in WinInet until the server goes on; then they
// find their fetch given up and end.
//
// The process as a whole is counted too, but only as growth over many
// rounds: the system makes objects of its own when first needed (some only
// in a fresh prefix), which a single round cannot tell from a leak, whereas a
// leak of one object per preview grows with the rounds.
TEST_F(PreviewForms, PreviewsOneAfterAnotherLeaveNothingBehind) {
    testutil::HttpGate gate;
    const std::string& body = preview_feeds::Feeds()[1].body;
    server_.Route("/gated", testutil::GatedRoute(body, gate, 64));
    parser_.Add("Gated", "A channel to preview", server_.Url("/gated"));
    Open();

    enum class TEnd { Loaded, Cancelled, ClosedLoading };
    const auto once = [&](TEnd end) {
        const bool held = end != TEnd::Loaded;
        if (held) gate.Close();
        TfrmPreview& p = Preview(held ? "Gated" : "RSS channel");
        const TPreviewTrace trace = Trace(p);
        ASSERT_FALSE(trace.fetch.expired());
        ASSERT_TRUE(trace.worker);
        if (held) {
            ASSERT_TRUE(WaitDownloading(p)) << p.ItemText(IDC_PVSTATUS);
            if (end == TEnd::Cancelled) {
                ClickCancel(p);
                ASSERT_FALSE(p.Loading());
            }
            Close(p);
            gate.Open();  // the given-up worker wakes
        } else {
            ASSERT_TRUE(WaitLoaded(p));
            ASSERT_TRUE(p.Shown()) << Description(p);
            Close(p);
        }
        ASSERT_TRUE(PumpUntil([&] { return Left(trace).empty(); }, kDeadlineMs)) << "left:" << Left(trace);
    };
    const auto serverIdle = [&] { return PumpUntil([&] { return server_.OpenConnections() == 0; }, kDeadlineMs); };
    const TEnd ends[] = {TEnd::Loaded, TEnd::Cancelled, TEnd::ClosedLoading};

    // Once each way first: WinInet, the list view and the rest of the system
    // make what they keep for the process.
    for (TEnd end : ends) {
        SCOPED_TRACE(static_cast<int>(end));
        once(end);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(serverIdle());
    const TResources before = Measure();
    constexpr int kRounds = 10;
    for (int i = 0; i < kRounds; ++i) {
        for (TEnd end : ends) {
            SCOPED_TRACE("round " + std::to_string(i) + ", end " + std::to_string(static_cast<int>(end)));
            once(end);
            if (HasFatalFailure()) return;
        }
    }
    ASSERT_TRUE(serverIdle());
    const TResources after = Measure();
    std::printf("before: %lu handles, %lu GDI, %lu USER, %d threads; after %d rounds of 3 previews: "
                "%lu, %lu, %lu, %d\n",
                before.handles, before.gdi, before.user, before.threads, kRounds, after.handles, after.gdi,
                after.user, after.threads);
    // Growth below one object a round: one object left by one way of ending
    // would make kRounds.
    const auto growth = [](auto a, auto b) { return static_cast<long long>(a) - static_cast<long long>(b); };
    EXPECT_LT(growth(after.handles, before.handles), kRounds);
    EXPECT_LT(growth(after.gdi, before.gdi), kRounds);
    EXPECT_LT(growth(after.user, before.user), kRounds);
    EXPECT_LT(growth(after.threads, before.threads), kRounds);

    // The browser closed while a preview still loads.
    gate.Close();
    TfrmPreview& p = Preview("Gated");
    const TPreviewTrace trace = Trace(p);
    ASSERT_TRUE(WaitDownloading(p)) << p.ItemText(IDC_PVSTATUS);
    browser_.reset();
    gate.Open();
    EXPECT_TRUE(PumpUntil([&] { return Left(trace).empty(); }, kDeadlineMs)) << "left:" << Left(trace);
}

// The counts see the objects made meanwhile, so a leak cannot hide from
// them. The process is not quiet (a worker of an earlier test may end, Wine
// may make or drop an object of its own between two counts), so a look that
// sees another object go meanwhile is taken again; counts that missed what
// was made would miss it every time.
TEST(PreviewResources, TheCountsSeeWhatIsMadeMeanwhile) {
    constexpr int kEach = 3;
    constexpr int kLooks = 5;
    const auto sees = [](const TResources& before, const TResources& during) {
        return during.handles >= before.handles + 2 * kEach  // the events and the threads
               && during.gdi >= before.gdi + kEach && during.user >= before.user + kEach &&
               during.threads >= before.threads + kEach;
    };
    TResources before, during;
    int looks = 0;
    while (looks++ < kLooks) {
        before = Measure();
        platform::TEvent quit("", true, false);
        std::vector<platform::TKernelHandle> events;
        std::vector<platform::TBrush> brushes;
        std::vector<platform::TWindowHandle> windows;
        std::vector<std::unique_ptr<platform::TThread>> threads;
        for (int i = 0; i < kEach; ++i) {
            events.emplace_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
            brushes.emplace_back(CreateSolidBrush(RGB(1, 2, i)));
            windows.emplace_back(
                CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
            threads.push_back(std::make_unique<platform::TThread>([&quit] { quit.WaitFor(INFINITE); }));
            threads.back()->Resume();
        }
        during = Measure();
        quit.SetEvent();
        threads.clear();  // each waited for
        if (sees(before, during)) break;
    }
    std::printf("looks taken: %d of at most %d\n", std::min(looks, kLooks), kLooks);
    EXPECT_GE(during.handles, before.handles + 2 * kEach);
    EXPECT_GE(during.gdi, before.gdi + kEach);
    EXPECT_GE(during.user, before.user + kEach);
    EXPECT_GE(during.threads, before.threads + kEach);
}

namespace {

constexpr char kAtomFeed[] = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xml:base="http://atom.example/blog/">
  <title type="html">Atom &amp;amp; friends</title>
  <subtitle type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml">An <b>Atom</b> channel</div></subtitle>
  <link href="/"/>
  <entry>
    <title type="html">&lt;b&gt;First&lt;/b&gt; entry</title>
    <link rel="edit" href="edit/1"/><link rel="alternate" href="posts/1"/>
    <updated>2024-03-04T10:00:00Z</updated>
    <summary>One</summary>
  </entry>
  <entry>
    <title>Second &lt;entry&gt;</title>
    <link href="posts/2"/>
    <published>2024-03-05T11:00:00Z</published>
    <content type="html">&lt;p&gt;Two&lt;/p&gt;</content>
  </entry>
</feed>)";

std::string Rss(const std::string& title) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + title +
           "</title><item><title>An item</title><link>http://rss.example/1</link></item></channel></rss>";
}

HttpRoute Body(const std::string& body, const char* type = "text/xml") {
    HttpRoute r;
    r.body = body;
    r.contentType = type;
    return r;
}

HttpRoute Status(int status) {
    HttpRoute r;
    r.status = status;
    r.contentType = "text/html";
    r.body = "<html><body>No</body></html>";
    return r;
}

}  // namespace

// Subscribes from the preview and answers the dialog with OK; the address
// the dialog showed.
class PreviewFinds : public PreviewForms {
protected:
    std::string SubscribeFrom(TfrmPreview& p) {
        std::string shownURL;
        ModalDriver driver(testutil::kAddCaption, [&](HWND h) {
            shownURL = testutil::TextOf(GetDlgItem(h, IDC_EDURL));
            PostMessageA(h, WM_COMMAND, IDOK, 0);
        });
        EXPECT_TRUE(IsWindowEnabled(p.Item(IDC_PVSUBSCRIBE)));
        PostMessageA(p.Handle(), WM_COMMAND, MAKEWPARAM(IDC_PVSUBSCRIBE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(p.Item(IDC_PVSUBSCRIBE)));
        EXPECT_TRUE(PumpUntil([&] { return driver.Seen(); }, kDeadlineMs));
        PumpUntil([&] { return !testutil::StoredSidebarTabs().empty(); }, kDeadlineMs);
        return shownURL;
    }
    static std::wstring Cell(TfrmPreview& p, int row, int column) {
        wchar_t text[512] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 512;
        SendMessageW(p.Item(IDC_PVITEMS), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
};

TEST_F(PreviewFinds, AnAtomChannelIsPreviewedAsAnyOther) {
    server_.Route("/atom.xml", Body(kAtomFeed, "application/atom+xml"));
    parser_.Add("Atom channel", "A channel to preview", server_.Url("/atom.xml"));
    Open();
    TfrmPreview& p = Preview("Atom channel");
    ASSERT_TRUE(WaitLoaded(p));
    ASSERT_TRUE(p.Shown()) << Description(p);
    EXPECT_EQ(testutil::TextOfW(p.Item(IDC_PVTITLE)), L"Atom & friends");
    EXPECT_EQ(testutil::TextOfW(p.Item(IDC_PVDESCRIPTION)), L"An Atom channel");
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS).rfind("Atom channel, 2 items, newest item ", 0), 0u) << p.ItemText(IDC_PVSTATUS);
    ASSERT_EQ(ListView_GetItemCount(p.Item(IDC_PVITEMS)), 2);
    EXPECT_EQ(Cell(p, 0, kPreviewTitle), L"First entry");
    EXPECT_EQ(Cell(p, 0, kPreviewLink), L"http://atom.example/blog/posts/1");
    EXPECT_EQ(Cell(p, 0, kPreviewDescription), L"One");
    EXPECT_EQ(Cell(p, 1, kPreviewTitle), L"Second <entry>");
    EXPECT_EQ(Cell(p, 1, kPreviewDescription), L"Two");
    EXPECT_FALSE(Cell(p, 1, kPreviewDate).empty());
    EXPECT_EQ(SubscribeFrom(p), server_.Url("/atom.xml"));
    Close(p);
}

// A site's home page in the directory: the preview finds the channel its
// head names, previews it, and subscribes it, never the page.
TEST_F(PreviewFinds, APageThatNamesItsChannelIsPreviewedAndSubscribedAsTheChannel) {
    server_.Route("/blog/", Body("<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>A blog</title>\n"
                                 "<link rel=stylesheet href=style.css>\n"
                                 "<link rel=alternate type=\"application/rss+xml\" title=\"The blog\" "
                                 "href=\"feed.xml\">\n</head><body><p>Welcome<br><img src=x></body></html>",
                                 "text/html"));
    server_.Route("/blog/feed.xml", Body(Rss("The blog's channel")));
    parser_.Add("A blog", "A home page, not a channel", server_.Url("/blog/"));
    Open();
    TfrmPreview& p = Preview("A blog");
    ASSERT_TRUE(WaitLoaded(p));
    ASSERT_TRUE(p.Shown()) << Description(p) << " / " << p.ItemText(IDC_PVSTATUS);
    const std::string channel = server_.Url("/blog/feed.xml");
    EXPECT_EQ(testutil::TextOfW(p.Item(IDC_PVTITLE)), L"The blog's channel");
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS), "The page names its channel: " + channel + ". RSS channel, 1 item, UTF-8.");
    EXPECT_EQ(p.SubscribeURL(), channel);
    testutil::Shot(p.Handle(), "preview-page-names-its-channel");
    EXPECT_EQ(SubscribeFrom(p), channel);
    EXPECT_EQ(testutil::StoredSidebarTabs(), (std::vector<std::string>{"Tab0:A blog|" + channel + "||1"}));
    Close(p);
}

TEST_F(PreviewFinds, APageThatNamesSeveralChannelsOffersTheChoice) {
    server_.Route("/site", Body("<html><head>"
                                "<link rel=alternate type=application/atom+xml title=Posts href=/site/atom>"
                                "<link rel=alternate type=application/rss+xml title=Comments href=/site/comments>"
                                "</head></html>",
                                "text/html"));
    server_.Route("/site/atom", Body(kAtomFeed));
    server_.Route("/site/comments", Body(Rss("Comments")));
    parser_.Add("A site", "A home page", server_.Url("/site"));
    Open();
    TfrmPreview& p = Preview("A site");
    ASSERT_TRUE(WaitLoaded(p));
    ASSERT_TRUE(p.Choosing()) << Description(p);
    EXPECT_FALSE(p.Shown());
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS), "The page names 2 channels.");
    ASSERT_EQ(ListView_GetItemCount(p.Item(IDC_PVITEMS)), 2);
    EXPECT_EQ(Cell(p, 0, kPreviewTitle), L"Posts");
    EXPECT_EQ(Cell(p, 1, kPreviewLink), Utf8(server_.Url("/site/comments")));
    // Nothing to subscribe until one is chosen: not the page.
    EXPECT_FALSE(IsWindowEnabled(p.Item(IDC_PVSUBSCRIBE)));
    testutil::Shot(p.Handle(), "preview-page-names-several-channels");
    ListView_SetItemState(p.Item(IDC_PVITEMS), 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(p.Handle(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitLoaded(p));
    ASSERT_TRUE(p.Shown()) << Description(p);
    EXPECT_FALSE(p.Choosing());
    EXPECT_EQ(testutil::TextOfW(p.Item(IDC_PVTITLE)), L"Comments");
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS).rfind("The page names 2 channels; this one is " +
                                                 server_.Url("/site/comments") + ". RSS channel, 1 item",
                                             0),
              0u)
        << p.ItemText(IDC_PVSTATUS);
    EXPECT_EQ(SubscribeFrom(p), server_.Url("/site/comments"));
    Close(p);
}

// Permanent moves followed to the end are subscribed at their end; a
// temporary move keeps the directory's address, and so does whatever
// follows one.
TEST_F(PreviewFinds, APermanentMoveIsSubscribedAtItsEndATemporaryOneIsKept) {
    server_.Route("/old", testutil::RedirectRoute(301, server_.Url("/older")));
    server_.Route("/older", testutil::RedirectRoute(308, "/new"));  // relative to where it answered
    server_.Route("/new", Body(Rss("Moved")));
    server_.Route("/temp", testutil::RedirectRoute(302, server_.Url("/new")));
    server_.Route("/both", testutil::RedirectRoute(301, server_.Url("/then")));
    server_.Route("/then", testutil::RedirectRoute(307, server_.Url("/new")));
    parser_.Add("Moved", "moved for good", server_.Url("/old"));
    parser_.Add("Temporary", "moved for now", server_.Url("/temp"));
    parser_.Add("Both", "moved for good, then for now", server_.Url("/both"));
    struct Case {
        const char* channel;
        std::string status;
        std::string subscribed;
    };
    const Case cases[] = {
        {"Moved", "Moved permanently to " + server_.Url("/new") + ". RSS channel, 1 item, UTF-8.", server_.Url("/new")},
        {"Temporary", "RSS channel, 1 item, UTF-8.", server_.Url("/temp")},
        {"Both", "Moved permanently to " + server_.Url("/then") + ". RSS channel, 1 item, UTF-8.",
         server_.Url("/then")},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        TfrmPreview& p = Preview(c.channel);
        ASSERT_TRUE(WaitLoaded(p));
        ASSERT_TRUE(p.Shown()) << Description(p);
        EXPECT_EQ(p.ItemText(IDC_PVSTATUS), c.status);
        EXPECT_EQ(SubscribeFrom(p), c.subscribed);
        const std::string tab = testutil::StoredSidebarTabs().back();
        const std::string stored = ":" + std::string(c.channel) + "|" + c.subscribed + "||1";
        EXPECT_EQ(tab.substr(tab.find(':')), stored);
        Close(p);
    }
}

// The server's answer, and the network's failures, in words.
TEST_F(PreviewFinds, TheStatusLineSaysWhatTheServerAnswered) {
    server_.Route("/404", Status(404));
    server_.Route("/410", Status(410));
    server_.Route("/403", Status(403));
    server_.Route("/503", Status(503));
    server_.Route("/page", Body("<html><head><title>Just a page</title></head><body>Hi</body></html>", "text/html"));
    server_.Route("/loop", testutil::RedirectRoute(302, "/loop2"));
    server_.Route("/loop2", testutil::RedirectRoute(302, "/loop"));
    server_.Route("/gone-for-good", testutil::RedirectRoute(301, "/410"));
    const std::string refused = "http://127.0.0.1:" + std::to_string(testutil::UnusedLoopbackPort()) + "/feed.xml";
    struct Case {
        std::string path;
        std::string status;
    };
    const Case cases[] = {
        {"/404", "Not found (404)."},
        {"/410", "Gone: the channel has ended (410)."},
        {"/403", "The server refused (403)."},
        {"/503", "Server error (503)."},
        {"/page", "Not a channel: an HTML page."},
        {"/loop", "A redirect loop."},
        {"/gone-for-good", "Moved permanently to " + server_.Url("/410") + "; gone: the channel has ended (410)."},
        {refused, "The connection was refused."},
    };
    for (const Case& c : cases) parser_.Add(c.path, "a channel", c.path[0] == '/' ? server_.Url(c.path) : c.path);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TfrmPreview& p = Preview(c.path);
        ASSERT_TRUE(WaitLoaded(p));
        EXPECT_FALSE(p.Shown());
        EXPECT_EQ(p.ItemText(IDC_PVTITLE), "Nothing to show");
        EXPECT_EQ(p.ItemText(IDC_PVSTATUS), c.status);
        Close(p);
    }
}

// No answer in time: the limit the preview was given, said in words.
TEST_F(PreviewFinds, AServerThatNeverAnswersIsSaidToGiveNoAnswer) {
    testutil::SilentListener silent;
    previewLimits_.ConnectTimeoutMs = 1000;
    parser_.Add("Silent", "a channel", silent.Url("/feed.xml"));
    Open();
    TfrmPreview& p = Preview("Silent");
    ASSERT_TRUE(WaitLoaded(p));
    EXPECT_EQ(p.ItemText(IDC_PVSTATUS), "No answer within 1 s.");
    Close(p);
}
