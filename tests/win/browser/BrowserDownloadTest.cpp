// A channel directory as people save it, through the whole way Lookfar takes
// it: the real downloader fetches it with WinInet from a loopback server,
// loads it in place and lets the directory parsers read it, and the real
// browser window lists what they found.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "Screenshot.h"
#include "app/Browser.h"
#include "app/BrowserRes.h"
#include "download/MainThread.h"
#include "news/XMLNews.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "sidebar/ConfigurationWin.h"
#include "sidebar/HiddenWindow.h"

using platform::Application;
using testutil::HttpRoute;
using testutil::LoopbackHttpServer;

namespace {

// Saved by Windows' Notepad as UTF-8: a byte order mark, CR LF line ends.
// The descriptions are CDATA sections as blog software and shell snippets
// fill them, with "]]" that does not end the section.
const char kNotepadDirectory[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<rssfeeds>\r\n"
    "  <channel>\r\n"
    "    <title>Tide Tables</title>\r\n"
    "    <description><![CDATA[High and low water along the coast [...]]]></description>\r\n"
    "    <link>http://coast.example/tides.rss</link>\r\n"
    "  </channel>\r\n"
    "  <channel>\r\n"
    "    <title>Allotment Diary</title>\r\n"
    "    <description>Seeds, soil &amp; weather</description>\r\n"
    "    <link>http://garden.example/diary.rss</link>\r\n"
    "  </channel>\r\n"
    "  <channel>\r\n"
    "    <title>Shell Tips</title>\r\n"
    "    <description><![CDATA[One test a day: [[ -f x ]] && echo y]]></description>\r\n"
    "    <link>http://tips.example/shell.rss</link>\r\n"
    "  </channel>\r\n"
    "</rssfeeds>\r\n";

// Handles this thread's messages until Done holds or 10 s have passed.
template <class F>
bool PumpUntil(F Done) {
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!Done()) {
        if (GetTickCount64() > end) return false;
        Application().ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

std::vector<std::string> Column(HWND list, int sub) {
    std::vector<std::string> out;
    const int n = ListView_GetItemCount(list);
    for (int i = 0; i < n; ++i) {
        char buf[512] = {};
        ListView_GetItemText(list, i, sub, buf, sizeof buf);
        out.emplace_back(buf);
    }
    return out;
}

}  // namespace

TEST(BrowserDownload, ADirectorySavedByNotepadIsListed) {
    LoopbackHttpServer server;
    server.Route("/notepad.xml", HttpRoute{200, kNotepadDirectory});
    TDownloader d;
    d.URL = server.Url("/notepad.xml");
    d.Resume();
    d.AwaitResults(WaitForAnyHandle);
    ASSERT_FALSE(d.Failed) << "the directory was refused";
    ASSERT_NE(d.Parser, nullptr);
    EXPECT_STREQ(d.Parser->ClassName(), "TRSSFFeedsParser");

    auto browser = platform::CreateForm<TfrmBrowser>();
    browser->Parser = d.Parser;
    browser->Show();
    const HWND list = browser->Item(IDC_LVBROWSER);
    ASSERT_TRUE(PumpUntil([&] { return ListView_GetItemCount(list) == 3; }));
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Allotment Diary", "Shell Tips", "Tide Tables"}));
    EXPECT_EQ(Column(list, 1),
              (std::vector<std::string>{"Seeds, soil & weather", "One test a day: [[ -f x ]] && echo y",
                                        "High and low water along the coast [...]"}));
    char status[256] = {};
    SendMessageA(browser->Item(IDC_SBSTATUS), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(status));
    EXPECT_STREQ(status, "3 channels");
    EXPECT_TRUE(testutil::Shot(browser->Handle(), "browser-directory-saved-by-notepad"));
}
