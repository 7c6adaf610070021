// Check channels in the real browser window, against a loopback server that
// misbehaves on purpose: a directory of channels in every state read back
// from the Status column, the browser answering while checks run, a check
// and a preview of one channel sharing one fetch, and the browser closed in
// the middle of a check.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "LoopbackHttpServer.h"
#include "Screenshot.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/Browser.h"
#include "app/BrowserRes.h"
#include "app/ChannelChecker.h"
#include "app/Preview.h"
#include "app/PreviewRes.h"
#include "platform/Application.h"
#include "platform/WideText.h"

namespace {

using testutil::HttpRoute;
using testutil::PumpUntil;

constexpr DWORD kDeadlineMs = 60000;

// An RFC 822 date `ageSeconds` ago.
std::string DateAgo(long long ageSeconds) {
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(ageSeconds);
    std::tm tm{};
    gmtime_s(&tm, &t);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

std::string Rss(const std::string& itemDate, const std::string& declaration = "") {
    std::string item = "<item><title>One</title><link>http://example.org/1</link>";
    if (!itemDate.empty()) item += "<pubDate>" + itemDate + "</pubDate>";
    item += "</item>";
    return "<?xml version=\"1.0\"" + declaration + "?><rss version=\"2.0\"><channel><title>T</title>"
           "<link>http://example.org/</link><description>D</description>" + item + "</channel></rss>";
}

// An Atom feed whose one entry was updated `ageSeconds` ago.
std::string Atom(long long ageSeconds) {
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(ageSeconds);
    std::tm tm{};
    gmtime_s(&tm, &t);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string("<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>A</title>"
                       "<entry><title>E</title><link href=\"http://example.org/e\"/><updated>") +
           when + "</updated></entry></feed>";
}

HttpRoute Body(std::string body, const char* type = "text/xml") {
    HttpRoute r;
    r.body = std::move(body);
    r.contentType = type;
    return r;
}

HttpRoute Status(int status) {
    HttpRoute r;
    r.status = status;
    r.body = "<html><body>" + std::to_string(status) + "</body></html>";
    r.contentType = "text/html";
    return r;
}

class BrowserCheck : public testutil::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Short limits, so that the misbehaving servers end the checks soon.
        previewLimits_.ConnectTimeoutMs = 1500;
        previewLimits_.SilenceTimeoutMs = 1500;
        previewLimits_.MaxBodyBytes = 256 * 1024;
    }
    void TearDown() override {
        gate_.Open();
        BrowserTest::TearDown();
    }

    int RowOf(const std::string& title) const {
        for (int i = 0; i < parser_.Channels.Count(); ++i)
            if (parser_.Channels[i].Title == title) return i;
        return -1;
    }
    std::string StatusOf(const std::string& title) const {
        return platform::Narrow(testutil::ListCellW(List(), RowOf(title), browser_->StatusColumn()), CP_UTF8);
    }
    void Command(UINT id) {
        SendMessageA(browser_->Handle(), WM_COMMAND, id, 0);
    }
    // The F5 key as the keyboard sends it to the list.
    void PressF5() {
        SetFocus(List());
        testutil::PostKey(List(), VK_F5);
        platform::Application().ProcessMessages();
    }
    bool WaitChecked() {
        return PumpUntil([this] { return browser_->Checker()->Idle(); }, kDeadlineMs);
    }
    size_t Requests(const std::string& path) {
        size_t n = 0;
        for (const testutil::HttpRequestLog& r : server_.Requests())
            if (r.requestLine.find(" " + path + " ") != std::string::npos) ++n;
        return n;
    }

    testutil::LoopbackHttpServer server_;
    testutil::HttpGate gate_;  // after the server: opened before it goes
};

}  // namespace

// Twenty channels, one in each state a check can end in; all selected with
// Ctrl+A's command and checked with F5, each read back from its cell.
TEST_F(BrowserCheck, ADirectoryOfChannelsInEveryStateShowsEachInTheStatusColumn) {
    struct Channel {
        const char* title;
        HttpRoute route;
        std::string status;  // the cell
        std::string url{};   // instead of the server's
    };
    HttpRoute trickle = Body(Rss(DateAgo(5 * 3600)));
    trickle.blockSize = 16;
    trickle.pauseMs = 5;
    HttpRoute endlessTrickle = testutil::EndlessRoute();
    // Never silent for long (an 8 KB read fills in under half a second),
    // never at the size limit before the check's own limit.
    endlessTrickle.blockSize = 1024;
    endlessTrickle.pauseMs = 50;
    HttpRoute cut = Body(Rss(DateAgo(3600)));
    cut.cutAfter = 40;
    cut.announcedLength = 100000;
    std::string unknown = Rss(DateAgo(3 * 86400 + 60), " encoding=\"x-no-such-encoding\"");
    unknown.insert(unknown.find("<title>T") + 7, "\xE9t\xE9 \xFF\xFE");
    std::vector<Channel> channels;
    channels.push_back({"Alive three days", Body(Rss(DateAgo(3 * 86400 + 60))), "3 days"});
    channels.push_back({"Atom two months", Body(Atom(70LL * 86400), "application/atom+xml"), "2 months"});
    channels.push_back({"Alive undated", Body(Rss("")), "Alive"});
    channels.push_back({"Trickling", trickle, "5 hours"});
    channels.push_back({"Unknown encoding", Body(unknown), "3 days"});
    channels.push_back({"Not found", Status(404), "Not found"});
    channels.push_back({"Gone", Status(410), "Gone"});
    channels.push_back({"Forbidden", Status(403), "Refused"});
    channels.push_back({"Server error", Status(503), "Server error"});
    channels.push_back({"Nobody listens", {}, "Refused connection",
                        "http://127.0.0.1:" + std::to_string(testutil::UnusedLoopbackPort()) + "/feed.xml"});
    channels.push_back({"Silent", testutil::SilentRoute(), "No answer"});
    channels.push_back({"Stalled body", testutil::StallingRoute(Rss(DateAgo(3600)), 30, 10), "No answer"});
    channels.push_back({"Endless trickle", endlessTrickle, "Too slow"});
    channels.push_back({"Endless body", testutil::EndlessRoute(), "Too large"});
    channels.push_back({"Redirect loop", testutil::RedirectRoute(301, "/loop"), "Redirect loop"});
    channels.push_back({"Cut short", cut, "Failed"});
    channels.push_back({"Web page", Body("<html><head><title>Home</title></head><body>Hi</body></html>",
                                         "text/html"), "HTML page"});
    channels.push_back({"Names its channel",
                        Body("<html><head><title>Home</title><link rel=\"alternate\" "
                             "type=\"application/rss+xml\" href=\"/alive\"></head><body>Hi</body></html>",
                             "text/html"),
                        "HTML page, names a channel"});
    channels.push_back({"Moved", testutil::RedirectRoute(301, "/alive"), "Moved to " + server_.Url("/alive")});
    channels.push_back({"Moved for now", testutil::RedirectRoute(302, "/alive"), "3 days"});
    server_.Route("/alive", Body(Rss(DateAgo(3 * 86400 + 60))));
    ASSERT_EQ(channels.size(), 20u);
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string path = i == 14 ? "/loop" : "/c" + std::to_string(i);
        if (channels[i].url.empty()) {
            server_.Route(path, channels[i].route);
            channels[i].url = server_.Url(path);
        }
        parser_.Add(channels[i].title, "A channel to check", channels[i].url);
    }
    {
        // The whole check's limit is set before the window is made, as
        // OpenBrowser sets the fetches': the endless trickle would otherwise
        // take two minutes.
        auto browser = platform::CreateForm<TfrmBrowser>();
        browser->Parser = &parser_;
        browser->PreviewLimits = previewLimits_;
        browser->CheckTimeMs = 4000;
        browser->Show();
        platform::Application().ProcessMessages();
        browser_ = std::move(browser);
    }
    ASSERT_EQ(browser_->StatusColumn(), -1) << "no Status column before a check";
    Command(IDM_SELECTALL);
    EXPECT_EQ(ListView_GetSelectedCount(List()), 20u);
    PressF5();
    ASSERT_EQ(browser_->StatusColumn(), 2) << "the Status column follows Name and Description";
    EXPECT_TRUE(WaitChecked());
    EXPECT_EQ(browser_->Checker()->MostAtOnce(), 4u) << "at most four at once, and four when there are more";
    for (const Channel& c : channels) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(StatusOf(c.title), c.status);
        EXPECT_NE(browser_->Checker()->Health(c.url), nullptr);
    }
    // The tip gives the detail, after the row's own text.
    NMLVGETINFOTIPW tip{};
    wchar_t text[1024] = L"";
    tip.hdr = {List(), IDC_LVBROWSER, static_cast<UINT>(LVN_GETINFOTIPW)};
    tip.pszText = text;
    tip.cchTextMax = 1024;
    tip.iItem = RowOf("Not found");
    tip.dwFlags = LVGIT_UNFOLDED;
    SendMessageW(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(platform::Narrow(text, CP_UTF8), "Not found (404).");
    text[0] = L'\0';
    tip.iItem = RowOf("Names its channel");
    SendMessageW(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(platform::Narrow(text, CP_UTF8), "The page names its channel: " + server_.Url("/alive") + ".");

    // Sorted by status: the live channels first, newest first; then back.
    NMLISTVIEW click{};
    click.hdr = {List(), IDC_LVBROWSER, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = browser_->StatusColumn();
    SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(browser_->SortColumn(), 2);
    EXPECT_FALSE(browser_->SortDescending());
    EXPECT_EQ(parser_.Channels[0].Title, "Trickling");  // 5 hours
    // The other failures last of all, by name.
    EXPECT_EQ(parser_.Channels[parser_.Channels.Count() - 1].Title, "Server error");
    EXPECT_EQ(StatusOf("Alive undated"), "Alive");
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED);
    Select(0);
    EXPECT_TRUE(testutil::Shot(browser_->Handle(), "browser-checked-directory"));
    SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&click));
    EXPECT_TRUE(browser_->SortDescending());
    EXPECT_EQ(parser_.Channels[0].Title, "Server error");
    // Results stay: a header click on Name keeps them.
    click.iSubItem = 0;
    SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(StatusOf("Gone"), "Gone");
    EXPECT_EQ(browser_->Checker()->FetchCount(), 0u);
}

// With no row selected, F5 checks the rows in view only.
TEST_F(BrowserCheck, WithoutASelectionTheRowsInViewAreChecked) {
    for (int i = 0; i < 200; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "Channel %03d", i);
        const std::string path = "/feed" + std::to_string(i);
        server_.Route(path, Body(Rss(DateAgo(2 * 86400 + 60))));
        parser_.Add(title, "", server_.Url(path));
    }
    Open();
    const int inView = ListView_GetCountPerPage(List());
    ASSERT_GT(inView, 0);
    ASSERT_LT(inView, 150);
    PressF5();
    EXPECT_TRUE(WaitChecked());
    EXPECT_EQ(StatusOf("Channel 000"), "2 days");
    EXPECT_EQ(StatusOf("Channel 199"), "");
    size_t checked = 0;
    for (int i = 0; i < parser_.Channels.Count(); ++i)
        if (browser_->Checker()->Health(parser_.Channels[i].URL)) ++checked;
    EXPECT_GE(checked, static_cast<size_t>(inView));
    EXPECT_LE(checked, static_cast<size_t>(inView) + 1);
    EXPECT_EQ(Requests("/feed0"), 1u);
    EXPECT_EQ(Requests("/feed199"), 0u);
}

// A preview of a channel that is being checked, and a check of a channel
// that a preview is fetching: one request each, both answered.
TEST_F(BrowserCheck, ACheckAndAPreviewOfOneChannelShareOneFetch) {
    const std::string body = Rss(DateAgo(4 * 86400 + 60));
    server_.Route("/first-checked", testutil::GatedRoute(body, gate_, 64));
    server_.Route("/first-previewed", testutil::GatedRoute(body, gate_, 64));
    parser_.Add("First checked", "", server_.Url("/first-checked"));
    parser_.Add("First previewed", "", server_.Url("/first-previewed"));
    Open();
    // The check of the first row is held at the gate; then its preview.
    Select(RowOf("First checked"));
    PressF5();
    ASSERT_TRUE(PumpUntil([this] { return WaitForSingleObject(server_.FirstBlockSent(), 0) == WAIT_OBJECT_0; },
                          kDeadlineMs));
    SendMessageA(browser_->Handle(), WM_COMMAND, IDM_PREVIEW, 0);
    ASSERT_EQ(browser_->PreviewCount(), 1u);
    TfrmPreview& checkedFirst = browser_->PreviewAt(0);
    EXPECT_EQ(StatusOf("First checked"), "Checking...");
    // The other row's preview first, then its check.
    server_.ResetSignals();
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED);
    Select(RowOf("First previewed"));
    SendMessageA(browser_->Handle(), WM_COMMAND, IDM_PREVIEW, 0);
    ASSERT_EQ(browser_->PreviewCount(), 2u);
    TfrmPreview& previewedFirst = browser_->PreviewAt(1);
    ASSERT_TRUE(PumpUntil([this] { return WaitForSingleObject(server_.FirstBlockSent(), 0) == WAIT_OBJECT_0; },
                          kDeadlineMs));
    PressF5();
    EXPECT_EQ(StatusOf("First previewed"), "Checking...");
    gate_.Open();
    EXPECT_TRUE(WaitChecked());
    EXPECT_TRUE(PumpUntil([&] { return !checkedFirst.Loading() && !previewedFirst.Loading(); }, kDeadlineMs));
    EXPECT_TRUE(checkedFirst.Shown());
    EXPECT_TRUE(previewedFirst.Shown());
    EXPECT_EQ(StatusOf("First checked"), "4 days");
    EXPECT_EQ(StatusOf("First previewed"), "4 days");
    EXPECT_EQ(Requests("/first-checked"), 1u);
    EXPECT_EQ(Requests("/first-previewed"), 1u);
    // A later check is a new one, with a fetch of its own.
    PressF5();
    EXPECT_TRUE(WaitChecked());
    EXPECT_EQ(Requests("/first-previewed"), 2u);
}

// Closing the browser while four checks wait on servers that never answer:
// the list answers meanwhile, the close does not wait for the network, and
// every worker lets go of everything once the servers let it.
TEST_F(BrowserCheck, TheBrowserClosedInTheMiddleOfACheckEndsEveryCheckAtOnce) {
    previewLimits_.ConnectTimeoutMs = 600000;  // no limit ends them before the close
    previewLimits_.SilenceTimeoutMs = 600000;
    HttpRoute silent = testutil::SilentRoute();
    silent.resume = gate_.Handle();
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/silent" + std::to_string(i);
        server_.Route(path, silent);
        parser_.Add("Silent " + std::to_string(i), "", server_.Url(path));
    }
    Open();
    Command(IDM_SELECTALL);
    PressF5();
    ASSERT_TRUE(PumpUntil([this] { return browser_->Checker()->FetchCount() == 4 && server_.OpenConnections() == 4; },
                          kDeadlineMs));
    // The list answers: a header click sorts.
    NMLISTVIEW click{};
    click.hdr = {List(), IDC_LVBROWSER, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = 0;
    SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(parser_.Channels[0].Title, "Silent 5");
    // The first four rows are checked first; the others wait their turn.
    EXPECT_EQ(StatusOf("Silent 5"), "Waiting");
    EXPECT_EQ(StatusOf("Silent 0"), "Checking...");
    const std::vector<std::weak_ptr<const void>> states = browser_->Checker()->FetchStates();
    ASSERT_EQ(states.size(), 4u);

    const ULONGLONG start = GetTickCount64();
    browser_.reset();
    const ULONGLONG took = GetTickCount64() - start;
    std::printf("  The browser closed with four checks waiting on silent servers in %llu ms\n", took);
    EXPECT_LT(took, 2000u);
    // Still silent: the close waited for none of them.
    EXPECT_EQ(server_.OpenConnections(), 4u);
    gate_.Open();
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const auto& s : states)
                if (!s.expired()) return false;
            return server_.OpenConnections() == 0;
        },
        kDeadlineMs))
        << "a worker still holds its fetch";
}
