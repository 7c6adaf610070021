// A channel anyone can publish, with a megabyte in one field: the preview
// shows it and follows a change of selection while it keeps answering
// messages, and each control holds a bounded text that says it was cut. The
// test reads the windows from outside, through messages that time out when
// the window does not answer; each wait gives up long after a working
// preview has answered, and only a frozen one reaches that.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "LookfarProcess.h"
#include "LoopbackHttpServer.h"
#include "RemoteList.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/BrowserRes.h"
#include "app/PreviewRes.h"

using namespace testutil;

namespace {

constexpr size_t kMegabyte = 1 << 20;
// Far beyond what a working preview needs (well under a second here).
constexpr DWORD kGiveUpMs = 90000;

// Letters without a blank: what the edit control found hardest to wrap.
std::string Run(char first, size_t size) {
    std::string s(size, first);
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(first + i % 7);
    return s;
}

std::string HostileChannel() {
    std::string rss = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>";
    rss += Run('a', kMegabyte) + "</title><description>" + Run('h', kMegabyte) +
           "</description><link>http://hostile.example/</link>";
    rss += "<item><title>A long link</title><link>http://hostile.example/" + Run('o', kMegabyte) + "</link></item>";
    rss += "<item><title>A long text</title><description>" + Run('b', kMegabyte) + "</description></item>";
    rss += "<item><title>" + Run('c', kMegabyte) + "</title><link>http://hostile.example/t</link></item>";
    return rss + "</channel></rss>";
}

// Until `done()` holds; false when the preview stopped answering for good.
bool AnswersUntil(const std::function<bool()>& done, const char* what) {
    const ULONGLONG start = GetTickCount64();
    const bool ok = PumpUntil(done, kGiveUpMs);
    std::printf("  %-44s %6llu ms\n", what, GetTickCount64() - start);
    return ok;
}

bool EndsWith(const std::wstring& s, const std::wstring& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(HostilePreview, AMegabyteInOneFieldShowsCutAndTheWindowKeepsAnswering) {
    LoopbackHttpServer server;
    server.Route("/hostile.rss", HttpRoute{200, HostileChannel()});
    server.Route("/dir.xml", HttpRoute{200, "<opml version=\"1.0\"><body><outline text=\"Hostile\" "
                                            "description=\"Megabytes in one field\" xmlUrl=\"" +
                                                server.Url("/hostile.rss") + "\"/></body></opml>"});
    const std::unique_ptr<ChildProcess> lookfar = StartLookfar(server.Url("/dir.xml"));
    const LookfarBrowser browser = WaitForBrowser(*lookfar);
    ASSERT_NE(browser.window, nullptr) << "no browser window";
    // Selected by typing its first letter, as the status line shows, then
    // previewed.
    PostMessageA(browser.list, WM_CHAR, 'h', 1);
    ASSERT_TRUE(PumpUntil([&] { return RemotePanel(browser.status, 1) == server.Url("/hostile.rss"); }, kGiveUpMs))
        << "no row selected: " << RemotePanel(browser.status, 1);
    PostMessageA(browser.window, WM_COMMAND, IDM_PREVIEW, 0);
    const HWND preview = lookfar->WaitForDialog("Hostile - Preview");
    ASSERT_NE(preview, nullptr) << "no preview window";
    const HWND status = GetDlgItem(preview, IDC_PVSTATUS), pane = GetDlgItem(preview, IDC_PVPANE),
               items = GetDlgItem(preview, IDC_PVITEMS);

    ASSERT_TRUE(AnswersUntil([&] { return TextOf(status).rfind("RSS channel, 3 items", 0) == 0; },
                             "the channel shown"))
        << "the preview stopped answering: " << TextOf(status);
    // The headings and the pane hold the first characters and say they are cut.
    const std::wstring title = TextOfW(GetDlgItem(preview, IDC_PVTITLE));
    EXPECT_EQ(title.size(), 261u);
    EXPECT_TRUE(EndsWith(title, L"\u2026"));
    EXPECT_EQ(TextOfW(GetDlgItem(preview, IDC_PVDESCRIPTION)).size(), 261u);
    const std::wstring cut = L" more characters, not shown here.]";
    const std::wstring channel = TextOfW(pane);
    EXPECT_TRUE(EndsWith(channel, cut)) << channel.size();
    EXPECT_LT(channel.size(), 31000u);

    // Each item in turn, as the keyboard selects it.
    const struct {
        WPARAM key;
        const wchar_t* starts;
        const char* what;
    } rows[] = {
        {VK_HOME, L"A long link\r\n", "the item with a 1 MB link selected"},
        {VK_DOWN, L"A long text\r\n", "the item with a 1 MB text selected"},
        {VK_DOWN, L"cdefghi", "the item with a 1 MB title selected"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PostKey(items, row.key);
        std::wstring text;
        EXPECT_TRUE(AnswersUntil(
            [&] {
                text = TextOfW(pane);
                return text.rfind(row.starts, 0) == 0;
            },
            row.what))
            << "the preview stopped answering";
        EXPECT_TRUE(EndsWith(text, cut)) << text.size();
        EXPECT_LT(text.size(), 31000u);
    }
    PostMessageA(preview, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForGone(preview, kGiveUpMs));
    PostMessageA(browser.window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(lookfar->WaitForExit(kGiveUpMs));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
