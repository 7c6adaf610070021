// A directory's text as written, through the whole way Lookfar takes it: the
// real downloader fetches the directory from a loopback server and decodes
// it as the preview decodes a channel (declared encodings through the
// system's table, UTF-16), and the real browser window lists it in wide
// characters, read back here with the list view's wide messages; the sort,
// type to find, the status bar and the subscription work on that text.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "LookfarTexts.h"
#include "LoopbackHttpServer.h"
#include "Screenshot.h"
#include "Utf16Feed.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/Browser.h"
#include "app/BrowserRes.h"
#include "download/MainThread.h"
#include "platform/Application.h"

using platform::Application;
using testutil::HttpRoute;
using testutil::LoopbackHttpServer;

namespace {

// Nested folders as a feed reader exports them, in UTF-8: Cyrillic, Persian
// and Chinese names and titles, a title with a reference escaped twice and
// one spread over lines, an address beyond ASCII.
const char kScripts[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<opml version=\"2.0\"><head><title>Scripts</title></head><body>\n"
    "<outline text=\"\xD0\x9D\xD0\xB0\xD1\x83\xD0\xBA\xD0\xB0 \xD0\xB8 \xD1\x82\xD0\xB5\xD1\x85\xD0\xBD\xD0\xB8\xD0\xBA"
    "\xD0\xB0\"><outline text=\"\xD0\x9A\xD0\xBE\xD1\x81\xD0\xBC\xD0\xBE\xD1\x81\">\n"
    "  <outline text=\"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\xBA\xD0\xBE\xD1\x81\xD0\xBC\xD0\xBE"
    "\xD1\x81\xD0\xB0\" description=\"\xD0\x9E\xD1\x80\xD0\xB1\xD0\xB8\xD1\x82\xD0\xB0 &amp;amp; "
    "\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD0\xB8\" xmlUrl=\"http://space.example/ru.rss\"/>\n"
    "</outline></outline>\n"
    "<outline text=\"\xD9\x81\xD8\xA7\xD8\xB1\xD8\xB3\xDB\x8C\"><outline text=\"\xD8\xAE\xD8\xA8\xD8\xB1\xD9\x86\xD8\xA7"
    "\xD9\x85\xD9\x87\" xmlUrl=\"http://fa.example/feed\"/></outline>\n"
    "<outline text=\"\xE4\xB8\xAD\xE6\x96\x87\"><outline text=\"\xE7\xA7\x91\xE6\x8A\x80\"><outline text=\"\xE7\xA7\x91"
    "\xE6\x8A\x80\xE6\x96\xB0\xE9\x97\xBB\" xmlUrl=\"http://zh.example/\xE7\xA7\x91\xE6\x8A\x80.rss\"/></outline>"
    "</outline>\n"
    "<outline text=\"Caf&amp;eacute; Cr&#232;me\" xmlUrl=\"http://cafe.example/rss\"/>\n"
    "<outline text=\"  Zebra\n    News \" xmlUrl=\"http://zebra.example/rss\"/>\n"
    "</body></opml>\n";

const wchar_t kNews[] = L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438 \u043A\u043E\u0441\u043C\u043E\u0441\u0430";
const wchar_t kPersian[] = L"\u062E\u0628\u0631\u0646\u0627\u0645\u0647";
const wchar_t kChinese[] = L"\u79D1\u6280\u65B0\u95FB";

std::wstring CellW(HWND list, int row, int sub) {
    wchar_t buf[512] = {};
    LVITEMW item{};
    item.iSubItem = sub;
    item.pszText = buf;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

std::vector<std::wstring> ColumnW(HWND list, int sub) {
    std::vector<std::wstring> out;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) out.push_back(CellW(list, i, sub));
    return out;
}

int FindW(HWND list, const std::wstring& text) {
    LVFINDINFOW find{};
    find.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
    find.psz = text.c_str();
    return static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

std::wstring StatusW(HWND bar, int part) {
    wchar_t buf[1024] = {};
    SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// A value of a sidebar tab, read with the registry's wide functions.
std::wstring TabValueW(const wchar_t* tab, const wchar_t* value) {
    const std::wstring key = L"Software\\Vellomark\\Tallyrail\\Tabs\\" + std::wstring(tab);
    wchar_t buf[512] = {};
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return L"(none)";
    return buf;
}

// The browser on a directory the real downloader fetched from a loopback
// server; the sidebar's keys cleared before and after.
class BrowserText : public testutil::BrowserTest {
protected:
    void OpenOn(const std::string& body) {
        server_.Route("/directory.xml", HttpRoute{200, body});
        TDownloader d;
        d.URL = server_.Url("/directory.xml");
        d.Resume();
        d.AwaitResults(WaitForAnyHandle);
        ASSERT_FALSE(d.Failed) << "the directory was refused";
        ASSERT_NE(d.Parser, nullptr);
        browser_ = testutil::OpenBrowser(*d.Parser);
    }
    int RowOf(const std::wstring& title) const {
        const std::vector<std::wstring> titles = ColumnW(List(), 0);
        for (std::size_t i = 0; i < titles.size(); ++i)
            if (titles[i] == title) return static_cast<int>(i);
        return -1;
    }

    LoopbackHttpServer server_;
};

}  // namespace

TEST_F(BrowserText, ADirectoryInSeveralScriptsIsListedAsWritten) {
    OpenOn(kScripts);
    ASSERT_EQ(ListView_GetItemCount(List()), 5);
    // The list asks its window in wide characters.
    EXPECT_EQ(SendMessageW(browser_->Handle(), WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(List()), NF_QUERY),
              NFR_UNICODE);
    // By name: the titles that start in ASCII first, by the old rule; then
    // those beyond it, in the system's order of the letters.
    const std::vector<std::wstring> titles = ColumnW(List(), 0);
    ASSERT_EQ(titles.size(), 5u);
    EXPECT_EQ(titles[0], L"Caf\u00E9 Cr\u00E8me");
    EXPECT_EQ(titles[1], L"Zebra News");
    std::vector<std::wstring> beyond(titles.begin() + 2, titles.end());
    for (std::size_t i = 0; i + 1 < beyond.size(); ++i)
        EXPECT_LE(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, beyond[i].c_str(), -1, beyond[i + 1].c_str(),
                                 -1),
                  CSTR_EQUAL)
            << i;
    std::sort(beyond.begin(), beyond.end());
    EXPECT_EQ(beyond, (std::vector<std::wstring>{kNews, kPersian, kChinese}));

    // The folders and the description, as written, references decoded.
    EXPECT_EQ(CellW(List(), RowOf(kNews), kFolderColumn),
              L"\u041D\u0430\u0443\u043A\u0430 \u0438 \u0442\u0435\u0445\u043D\u0438\u043A\u0430 / "
              L"\u041A\u043E\u0441\u043C\u043E\u0441");
    EXPECT_EQ(CellW(List(), RowOf(kNews), 1), L"\u041E\u0440\u0431\u0438\u0442\u0430 & \u0441\u0442\u0430\u043D\u0446\u0438\u0438");
    EXPECT_EQ(CellW(List(), RowOf(kPersian), kFolderColumn), L"\u0641\u0627\u0631\u0633\u06CC");
    EXPECT_EQ(CellW(List(), RowOf(kChinese), kFolderColumn), L"\u4E2D\u6587 / \u79D1\u6280");
    EXPECT_EQ(CellW(List(), RowOf(L"Zebra News"), kFolderColumn), L"");

    // Type to find on the shown text, without regard to case beyond ASCII.
    EXPECT_EQ(FindW(List(), L"\u043D\u043E\u0432\u043E"), RowOf(kNews));  // "ново"
    EXPECT_EQ(FindW(List(), L"\u79D1\u6280"), RowOf(kChinese));
    EXPECT_EQ(FindW(List(), L"caf\u00C9"), RowOf(L"Caf\u00E9 Cr\u00E8me"));
    EXPECT_EQ(FindW(List(), L"zebra n"), RowOf(L"Zebra News"));
    EXPECT_EQ(FindW(List(), L"\u0444"), -1);

    // The status bar names the selected channel's address as written.
    Select(RowOf(kChinese));
    EXPECT_EQ(StatusW(browser_->Item(IDC_SBSTATUS), 1), L"http://zh.example/\u79D1\u6280.rss");
    EXPECT_EQ(StatusW(browser_->Item(IDC_SBSTATUS), 0), L"5 channels");

    // A sort by folder: no folder first, then the folders by their names.
    NMLISTVIEW click{};
    click.hdr = {List(), IDC_LVBROWSER, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = kFolderColumn;
    SendMessageW(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&click));
    Application().ProcessMessages();
    const std::vector<std::wstring> byFolder = ColumnW(List(), 0);
    ASSERT_EQ(byFolder.size(), 5u);
    EXPECT_EQ(byFolder[0], L"Caf\u00E9 Cr\u00E8me");
    EXPECT_EQ(byFolder[1], L"Zebra News");
    EXPECT_TRUE(testutil::Shot(browser_->Handle(), "browser-directory-in-several-scripts"));
}

// Declared 8-bit encodings go through the system's table; UTF-16 is known
// by its first bytes.
TEST_F(BrowserText, DirectoriesInOtherEncodingsAreDecodedBeforeTheyAreRead) {
    const std::string opmlRest = "<opml version=\"1.0\"><body><outline text=\"";
    struct Case {
        const char* name;
        std::string body;
        std::wstring title;
    };
    const Case cases[] = {
        {"windows-1251",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + opmlRest +
             "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 &amp; \xEF\xEE\xE3\xEE\xE4\xE0\" xmlUrl=\"http://ru.example/\"/></body></opml>",
         L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438 & \u043F\u043E\u0433\u043E\u0434\u0430"},
        {"KOI8-R",
         "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>" + opmlRest +
             "\xEE\xCF\xD7\xCF\xD3\xD4\xC9\" xmlUrl=\"http://ru.example/\"/></body></opml>",
         L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438"},
        {"UTF-16",
         utf16_feed::Utf16Of("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + opmlRest +
                                 "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE4\xB8\xAD\xE6\x96\x87\" "
                                 "xmlUrl=\"http://u16.example/\"/></body></opml>",
                             false, true),
         L"\u0401\u043B\u043A\u0430 \u4E2D\u6587"},
        {"UTF-16 big-endian without a mark",
         utf16_feed::Utf16Of(opmlRest + "\xD0\x81\" xmlUrl=\"http://u16.example/\"/></body></opml>", true, false),
         L"\u0401"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser_.reset();
        OpenOn(c.body);
        ASSERT_TRUE(browser_);
        ASSERT_EQ(ListView_GetItemCount(List()), 1);
        EXPECT_EQ(CellW(List(), 0, 0), c.title);
    }
}

// The dialog gets the title as the list shows it, and the tab holds it: the
// registry's wide functions read back the letters confirmed.
TEST_F(BrowserText, ACyrillicTitleIsSubscribedAsShown) {
    OpenOn("<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"1.0\"><body>"
           "<outline text=\"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 &amp;amp;  "
           "\xD0\xBF\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xB0\" xmlUrl=\"http://ru.example/news\"/></body></opml>");
    const std::wstring shown = L"\u041D\u043E\u0432\u043E\u0441\u0442\u0438 & \u043F\u043E\u0433\u043E\u0434\u0430";
    ASSERT_EQ(CellW(List(), 0, 0), shown);
    Select(0);
    std::wstring inDialog, urlInDialog;
    {
        testutil::ModalDriver driver(testutil::kAddCaption, [&](HWND h) {
            inDialog = testutil::TextOfW(GetDlgItem(h, IDC_EDTITLE));
            urlInDialog = testutil::TextOfW(GetDlgItem(h, IDC_EDURL));
            PostMessageA(h, WM_COMMAND, IDOK, 0);
        });
        NMHDR dbl{List(), IDC_LVBROWSER, static_cast<UINT>(NM_DBLCLK)};
        SendMessageA(browser_->Handle(), WM_NOTIFY, IDC_LVBROWSER, reinterpret_cast<LPARAM>(&dbl));
        ASSERT_TRUE(driver.Seen());
    }
    Application().ProcessMessages();
    EXPECT_EQ(inDialog, shown);
    EXPECT_EQ(urlInDialog, L"http://ru.example/news");
    EXPECT_EQ(TabValueW(L"Tab0", L""), shown);
    EXPECT_EQ(TabValueW(L"Tab0", L"URL"), L"http://ru.example/news");
    // The row is marked as subscribed now.
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 0;
    SendMessageW(List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.iImage, kSubscribedImage);
}
