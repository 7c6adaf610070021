// The channel preview as a feed reader, in a real window fed by a loopback
// server, everything read back through the wide-character messages: HTML
// descriptions as text, references decoded, every encoding the system has
// a code page for, UTF-16, mislabelled UTF-8, the reading pane, dates in
// local time and their order, and columns that follow the window.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "app/Preview.h"
#include "app/PreviewRes.h"
#include "news/XMLNews.h"
#include "platform/Application.h"
#include "platform/WideText.h"
#include "tests/support/Utf16Feed.h"

using platform::Application;
using testutil::ListCellW;
using testutil::PumpUntil;
using testutil::TextOfW;

namespace {

// The sub-items of a row: what the list holds in each column.
enum { kTitle, kLink, kDescription, kDate };

std::wstring Utf8(const std::string& s) { return platform::Widen(s, CP_UTF8); }
std::string Narrow(const std::wstring& w) { return platform::Narrow(w, CP_UTF8); }

// A one-item RSS channel whose title, description and item title are `word`
// in the bytes of `encoding`.
std::string EncodedFeed(const std::string& encoding, const std::string& word) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<rss version=\"2.0\"><channel><title>" + word +
           "</title><link>http://enc.example/</link><description>" + word + "</description><item><title>" + word +
           " 1</title><link>http://enc.example/1</link><description>" + word + "</description></item></channel></rss>\n";
}

// An RFC 822 date `secondsAgo` before now, in GMT, as RSS writes pubDate.
std::string RssDateAgo(long long secondsAgo) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(secondsAgo) * 10000000;
    const FILETIME then{t.LowPart, t.HighPart};
    SYSTEMTIME s{};
    FileTimeToSystemTime(&then, &s);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u GMT", kDays[s.wDayOfWeek], s.wDay,
                  kMonths[s.wMonth - 1], s.wYear, s.wHour, s.wMinute, s.wSecond);
    return text;
}

// What the system makes of a UTC time in the user's zone and format: the
// Date column's text for it.
std::wstring LocalDateText(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME utc{};
    utc.wYear = year;
    utc.wMonth = month;
    utc.wDay = day;
    utc.wHour = hour;
    utc.wMinute = minute;
    SYSTEMTIME local{};
    EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    wchar_t date[100] = {}, time[50] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 100);
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 50);
    return std::wstring(date) + L" " + time;
}

// The text of a static control as it draws it, wrapped at its width: the
// size it needs, and the width of the text on one line.
struct TTextNeed {
    RECT wrapped{};
    LONG oneLine = 0;
};
TTextNeed TextNeed(HWND control) {
    const std::wstring text = TextOfW(control);
    RECT box{};
    GetClientRect(control, &box);
    TTextNeed need;
    need.wrapped = {0, 0, box.right, 0};
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE line{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &line);
    need.oneLine = line.cx;
    DrawTextW(dc, text.c_str(), -1, &need.wrapped, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return need;
}

bool HasControlCharacter(const std::wstring& s) {
    for (const wchar_t c : s)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
    return false;
}

class PreviewReader : public ::testing::Test {
protected:
    // Serves `body` and opens a preview of it, loaded.
    TfrmPreview& Open(const std::string& body, const std::string& name = "Channel") {
        testutil::HttpRoute route;
        route.body = body;
        const std::string path = "/feed" + std::to_string(previews_.size());
        server_.Route(path, route);
        previews_.emplace_back(new TfrmPreview(name, server_.Url(path)));
        TfrmPreview& p = *previews_.back();
        p.Create();
        p.CenterOnScreen();  // whole on the screen, for the pictures
        p.Show();
        EXPECT_TRUE(PumpUntil([&p] { return !p.Loading(); }, 20000));
        EXPECT_TRUE(p.Shown()) << TextOf(p, IDC_PVDESCRIPTION);
        return p;
    }
    static std::string TextOf(TfrmPreview& p, int id) { return Narrow(TextOfW(p.Item(id))); }
    static HWND List(TfrmPreview& p) { return p.Item(IDC_PVITEMS); }
    static std::wstring Pane(TfrmPreview& p) { return TextOfW(p.Item(IDC_PVPANE)); }
    static void Select(TfrmPreview& p, int row) {
        ListView_SetItemState(List(p), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Application().ProcessMessages();
    }
    // A click on a column's header, as the mouse gives it.
    static void ClickHeader(TfrmPreview& p, int column) {
        const HWND header = ListView_GetHeader(List(p));
        RECT r{};
        ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
        Application().ProcessMessages();
    }
    static std::vector<std::wstring> Column(TfrmPreview& p, int column) {
        std::vector<std::wstring> cells;
        for (int row = 0; row < ListView_GetItemCount(List(p)); ++row) cells.push_back(ListCellW(List(p), row, column));
        return cells;
    }
    static int Width(TfrmPreview& p, int column) { return ListView_GetColumnWidth(List(p), column); }
    static int ListClientWidth(TfrmPreview& p) {
        RECT r{};
        GetClientRect(List(p), &r);
        return r.right;
    }

    testutil::LoopbackHttpServer server_;
    std::vector<platform::FormPtr<TfrmPreview>> previews_;
};

}  // namespace

TEST_F(PreviewReader, EveryEncodingTheSystemHasReadsBackThroughTheWideMessages) {
    struct Case {
        const char* encoding;
        const char* word;      // in that encoding's bytes
        const wchar_t* shown;  // what the window must show
    };
    const Case cases[] = {
        {"KOI8-R", "\xEE\xCF\xD7\xCF\xD3\xD4\xC9", L"\x041D\x043E\x0432\x043E\x0441\x0442\x0438"},
        {"koi8-u", "\xB7\xD6\xC1\xCB", L"\x0407\x0436\x0430\x043A"},
        {"windows-1251", "\xCD\xEE\xE2\xEE\xF1\xF2\xE8", L"\x041D\x043E\x0432\x043E\x0441\x0442\x0438"},
        {"GB2312", "\xD0\xC2\xCE\xC5", L"\x65B0\x95FB"},
        {"GBK", "\xD0\xC2\xCE\xC5", L"\x65B0\x95FB"},
        {"gb18030", "\xD0\xC2\xCE\xC5", L"\x65B0\x95FB"},
        {"Big5", "\xB7\x73\xBB\x44", L"\x65B0\x805E"},
        {"Shift_JIS", "\x83\x6A\x83\x85\x81\x5B\x83\x58", L"\x30CB\x30E5\x30FC\x30B9"},
        {"EUC-JP", "\xA5\xCB\xA5\xE5\xA1\xBC\xA5\xB9", L"\x30CB\x30E5\x30FC\x30B9"},
        {"EUC-KR", "\xB4\xBA\xBD\xBA", L"\xB274\xC2A4"},
        {"ISO-8859-2", "\x5A\x61\xBF\xF3\xB3\xE6", L"Za\x017C\x00F3\x0142\x0107"},
        {"ISO-8859-5", "\xBD\xDE\xD2\xDE\xE1\xE2\xD8", L"\x041D\x043E\x0432\x043E\x0441\x0442\x0438"},
        {"ISO-8859-7", "\xC5\xE9\xE4\xDE\xF3\xE5\xE9\xF2", L"\x0395\x03B9\x03B4\x03AE\x03C3\x03B5\x03B9\x03C2"},
        {"ISO-8859-9", "\x48\x61\x62\x65\x72\x6C\x65\x72\x20\xF0\xFE", L"Haberler \x011F\x015F"},
        {"iso-8859-15", "\xA4\x75\x72\x6F", L"\x20ACuro"},
        {"windows-874", "\xA2\xE8\xD2\xC7", L"\x0E02\x0E48\x0E32\x0E27"},
        // Characters written in 7-bit bytes, "<" and "&" among them (社 is
        // ESC $ B then "<R", Α is "&!" in both): the text is decoded before
        // the document is read. Wine's MLang lacks HZ, read through GBK.
        {"ISO-2022-JP", "\x1B$B?7J9<R$N5-;v&!\x1B(B", L"\x65B0\x805E\x793E\x306E\x8A18\x4E8B\x0391"},
        {"HZ-GB-2312", "~{4s<R:C&!~}", L"\x5927\x5BB6\x597D\x0391"},
        // Read as windows-1252, as browsers read it: 0x92 is a right quote.
        {"ISO-8859-1", "Caf\xE9 it\x92s", L"Caf\x00E9 it\x2019s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        TfrmPreview& p = Open(EncodedFeed(c.encoding, c.word));
        EXPECT_EQ(TextOfW(p.Item(IDC_PVTITLE)), c.shown);
        EXPECT_EQ(TextOfW(p.Item(IDC_PVDESCRIPTION)), c.shown);
        ASSERT_EQ(ListView_GetItemCount(List(p)), 1);
        EXPECT_EQ(ListCellW(List(p), 0, kTitle), std::wstring(c.shown) + L" 1");
        EXPECT_EQ(ListCellW(List(p), 0, kDescription), c.shown);
        // The status line names the decoding by the name the document gave.
        const std::string status = TextOf(p, IDC_PVSTATUS);
        EXPECT_EQ(status.rfind("RSS channel, 1 item, " + std::string(c.encoding), 0), 0u) << status;
    }
    EXPECT_EQ(TextOf(*previews_.front(), IDC_PVSTATUS), "RSS channel, 1 item, KOI8-R (code page 20866).");
    EXPECT_EQ(TextOf(*previews_.back(), IDC_PVSTATUS), "RSS channel, 1 item, ISO-8859-1 (read as windows-1252).");
}

TEST_F(PreviewReader, AUtf16ChannelIsConvertedAndShown) {
    const std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<rss version=\"2.0\"><channel>"
                             "<title>\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xE6\x96\xB0\xE9\x97\xBB"
                             "</title><item><title>Caf\xC3\xA9</title><link>http://u16.example/1</link>"
                             "</item></channel></rss>\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian, no byte order mark" : "little-endian, byte order mark");
        TfrmPreview& p = Open(utf16_feed::Utf16Of(feed, bigEndian, !bigEndian));
        EXPECT_EQ(TextOfW(p.Item(IDC_PVTITLE)), L"\x041D\x043E\x0432\x043E\x0441\x0442\x0438 \x65B0\x95FB");
        ASSERT_EQ(ListView_GetItemCount(List(p)), 1);
        EXPECT_EQ(ListCellW(List(p), 0, kTitle), L"Caf\x00E9");
        EXPECT_EQ(ListCellW(List(p), 0, kLink), L"http://u16.example/1");
        EXPECT_EQ(TextOf(p, IDC_PVSTATUS), "RSS channel, 1 item, UTF-16.");
    }
}

TEST_F(PreviewReader, AChannelThatDeclaresLatin1ButHoldsUtf8IsShownAsUtf8) {
    TfrmPreview& p = Open(EncodedFeed("ISO-8859-1", "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"));
    EXPECT_EQ(TextOfW(p.Item(IDC_PVTITLE)), L"Caf\x00E9 \x201Cquoted\x201D");
    EXPECT_EQ(ListCellW(List(p), 0, kTitle), L"Caf\x00E9 \x201Cquoted\x201D 1");
    EXPECT_EQ(TextOf(p, IDC_PVSTATUS),
              "RSS channel, 1 item, UTF-8 (declared \"ISO-8859-1\", but the text is UTF-8).");
}

// HTML in descriptions, references in titles (once and twice escaped), line
// breaks and tabs inside the text: the list shows one plain line per cell,
// the pane the whole text with its paragraphs and bullets.
TEST_F(PreviewReader, HtmlDescriptionsReadAsTextAndCellsHoldOneLine) {
    const std::string feed =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Buyer&amp;#8217;s "
        "Guide</title><link>http://html.example/</link><description>&lt;p&gt;Reviews &amp;amp; "
        "tips&lt;/p&gt;</description>\n"
        "<item><title>Buyer&amp;#8217;s guide &amp;#038; more &#8220;now&#8221;</title>\n"
        "<link>http://html.example/guide</link>\n"
        "<description><![CDATA[<p>First paragraph,\n  wrapped.</p><ul><li>One</li><li>Two &rsquo;s</li></ul>"
        "<script>document.write('no')</script><style>p{}</style><h2>Heading</h2>Line<br/>break&nbsp;here"
        "<img src=\"x.png\" alt=\"a > b\"></p>]]></description></item>\n"
        "<item><title>Tab\tand\r\nline\nbreaks</title><link>http://html.example/2</link>"
        "<description>Plain\ttext\r\nwith breaks</description></item>\n"
        "</channel></rss>\n";
    TfrmPreview& p = Open(feed);
    EXPECT_EQ(TextOfW(p.Item(IDC_PVTITLE)), L"Buyer\x2019s Guide");
    EXPECT_EQ(TextOfW(p.Item(IDC_PVDESCRIPTION)), L"Reviews & tips");
    ASSERT_EQ(ListView_GetItemCount(List(p)), 2);
    EXPECT_EQ(ListCellW(List(p), 0, kTitle), L"Buyer\x2019s guide & more \x201Cnow\x201D");
    EXPECT_EQ(ListCellW(List(p), 0, kDescription),
              L"First paragraph, wrapped. \x2022 One \x2022 Two \x2019s Heading Line break here");
    EXPECT_EQ(ListCellW(List(p), 1, kTitle), L"Tab and line breaks");
    EXPECT_EQ(ListCellW(List(p), 1, kDescription), L"Plain text with breaks");
    for (int row = 0; row < 2; ++row)
        for (int column : {kTitle, kLink, kDescription, kDate}) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
            EXPECT_FALSE(HasControlCharacter(ListCellW(List(p), row, column)));
        }
    Select(p, 0);
    EXPECT_EQ(Pane(p),
              L"Buyer\x2019s guide & more \x201Cnow\x201D\r\nhttp://html.example/guide\r\n\r\n"
              L"First paragraph, wrapped.\r\n\r\n\x2022 One\r\n\x2022 Two \x2019s\r\n\r\nHeading\r\n\r\n"
              L"Line\r\nbreak here");
}

// The excerpt ending that the most widespread blog software writes: "]"
// closing the text right before the section's end.
TEST_F(PreviewReader, AnExcerptEndingInABracketBeforeTheCDataEndIsPreviewed) {
    TfrmPreview& p = Open("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Blog</title>"
                          "<item><title>Post</title><link>http://blog.example/post</link>"
                          "<description><![CDATA[<p>The excerpt goes on [&#8230;]]]></description></item>"
                          "</channel></rss>\n");
    ASSERT_EQ(ListView_GetItemCount(List(p)), 1);
    EXPECT_EQ(ListCellW(List(p), 0, kDescription), L"The excerpt goes on [\x2026]");
}

TEST_F(PreviewReader, ThePaneShowsTheSelectedItemWholeOrElseTheChannel) {
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "Sentence " + std::to_string(i) + " of a long article. ";
    TfrmPreview& p = Open("<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Harbour Weather</title>"
                          "<link>http://rss.example/</link><description>Tides &amp; winds</description>"
                          "<item><title>Gale warning</title><link>http://rss.example/gale</link>"
                          "<description>Force 8 by night.</description>"
                          "<pubDate>Sat, 07 Sep 2002 09:42:00 GMT</pubDate></item>"
                          "<item><title>Long read</title><link>http://rss.example/long</link><description>" +
                          longText + "</description></item></channel></rss>\n");
    const HWND pane = p.Item(IDC_PVPANE);
    // Wrapped, scrolled and read-only: it can be read and copied, not edited.
    const LONG style = GetWindowLongW(pane, GWL_STYLE);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_FALSE(style & (ES_AUTOHSCROLL | WS_HSCROLL));
    EXPECT_TRUE(IsWindowUnicode(pane));
    // Nothing selected: the channel.
    EXPECT_EQ(Pane(p), L"Harbour Weather\r\nhttp://rss.example/\r\n\r\nTides & winds");

    SYSTEMTIME utc{2002, 9, 6, 7, 9, 42, 0, 0};
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    wchar_t date[100] = {}, time[50] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &local, nullptr, date, 100);
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 50);
    Select(p, 0);
    EXPECT_EQ(Pane(p), std::wstring(L"Gale warning\r\n") + date + L" " + time +
                           L"\r\nhttp://rss.example/gale\r\n\r\nForce 8 by night.");
    EXPECT_TRUE(testutil::Shot(p.Handle(), "preview-reading-pane"));
    // The picture shows what the window holds: the selected row and the pane.
    RECT row{}, text{};
    ListView_GetItemRect(List(p), 0, &row, LVIR_BOUNDS);
    EXPECT_TRUE(testutil::ScreenShowsInk(List(p), row));
    RECT below{};
    ListView_GetItemRect(List(p), 1, &below, LVIR_BOUNDS);
    GetClientRect(List(p), &text);
    below = {below.left, below.bottom + 2, below.right, text.bottom - 2};
    EXPECT_FALSE(testutil::ScreenShowsInk(List(p), below)) << "the list has no rows there";
    GetClientRect(pane, &text);
    EXPECT_TRUE(testutil::ScreenShowsInk(pane, text));

    // The whole text, however long, and the pane scrolls to its end.
    Select(p, 1);
    const std::wstring whole = Pane(p);
    EXPECT_EQ(whole, L"Long read\r\nhttp://rss.example/long\r\n\r\n" + Utf8(longText.substr(0, longText.size() - 1)));
    const int lines = static_cast<int>(SendMessageW(pane, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 10) << "not wrapped";
    SendMessageW(pane, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_GT(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Selectable: a selection of the whole text covers all of it.
    SendMessageW(pane, EM_SETSEL, 0, -1);
    DWORD from = 0, to = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, whole.size());

    // Back to no selection: the channel again.
    ListView_SetItemState(List(p), -1, 0, LVIS_SELECTED);
    Application().ProcessMessages();
    EXPECT_EQ(Pane(p), L"Harbour Weather\r\nhttp://rss.example/\r\n\r\nTides & winds");
}

// Dates in the user's local time; the Date header sorts newest first, then
// oldest first, undated items last either way, and Enter still opens the link
// of the row it is on. The status line says how old the newest item is.
TEST_F(PreviewReader, DatesShowInLocalTimeSortAndSayHowOldTheChannelIs) {
    TfrmPreview& p = Open("<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                          "<channel><title>Dated</title>"
                          "<item><title>Older</title><link>http://d.example/older</link>"
                          "<dc:date>2002-09-07T09:42:00Z</dc:date></item>"
                          "<item><title>Undated</title><link>http://d.example/undated</link></item>"
                          "<item><title>Newest</title><link>http://d.example/newest</link><pubDate>" +
                          RssDateAgo(3 * 86400 + 3600) +
                          "</pubDate></item>"
                          "<item><title>Day only</title><link>http://d.example/day</link>"
                          "<dc:date>2002-09-08</dc:date></item>"
                          "</channel></rss>\n");
    EXPECT_EQ(TextOf(p, IDC_PVSTATUS), "RSS channel, 4 items, newest item 3 days old, UTF-8.");
    const std::vector<std::wstring> dates = Column(p, kDate);
    ASSERT_EQ(dates.size(), 4u);
    EXPECT_EQ(dates[0], LocalDateText(2002, 9, 7, 9, 42));
    EXPECT_EQ(dates[1], L"");
    EXPECT_FALSE(dates[2].empty());
    // A day alone is that day, whatever the zone.
    SYSTEMTIME day{2002, 9, 0, 8, 0, 0, 0, 0};
    wchar_t dayText[100] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, dayText, 100);
    EXPECT_EQ(dates[3], dayText);

    ClickHeader(p, kDate);
    EXPECT_EQ(Column(p, kTitle), (std::vector<std::wstring>{L"Newest", L"Day only", L"Older", L"Undated"}));
    ClickHeader(p, kDate);
    EXPECT_EQ(Column(p, kTitle), (std::vector<std::wstring>{L"Older", L"Day only", L"Newest", L"Undated"}));
    ClickHeader(p, kTitle);
    EXPECT_EQ(Column(p, kTitle), (std::vector<std::wstring>{L"Day only", L"Newest", L"Older", L"Undated"}));

    // The link Enter opens is the one of the row under the selection.
    std::vector<std::wstring> opened;
    p.OpenLink = [&opened](const std::wstring& link) {
        opened.push_back(link);
        return true;
    };
    Select(p, 1);
    SendMessageW(p.Handle(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"http://d.example/newest"}));
    EXPECT_EQ(Pane(p).rfind(L"Newest\r\n", 0), 0u);
}

// The title takes the spare width when the window grows or shrinks; a width
// the user gave another column stays.
TEST_F(PreviewReader, ColumnsFollowTheWindowAndKeepTheUsersWidths) {
    TfrmPreview& p = Open(EncodedFeed("utf-8", "Columns"));
    const auto othersWidth = [&p] { return Width(p, kLink) + Width(p, kDescription) + Width(p, kDate); };
    EXPECT_EQ(Width(p, kTitle) + othersWidth(), ListClientWidth(p));
    const int others = othersWidth();

    RECT w{};
    GetWindowRect(p.Handle(), &w);
    SetWindowPos(p.Handle(), nullptr, 0, 0, w.right - w.left + 200, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER);
    Application().ProcessMessages();
    EXPECT_EQ(othersWidth(), others);
    EXPECT_EQ(Width(p, kTitle) + others, ListClientWidth(p));

    // The user drags the right edge of the Description header 60 pixels on.
    const HWND header = ListView_GetHeader(List(p));
    RECT item{};
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, kDescription, reinterpret_cast<LPARAM>(&item)));
    const int y = (item.top + item.bottom) / 2;
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.right - 1, y));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(item.right + 29, y));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(item.right + 59, y));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(item.right + 59, y));
    Application().ProcessMessages();
    const int description = Width(p, kDescription);
    EXPECT_EQ(description, item.right - item.left + 60);

    SetWindowPos(p.Handle(), nullptr, 0, 0, w.right - w.left + 100, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER);
    Application().ProcessMessages();
    EXPECT_EQ(Width(p, kDescription), description);
    EXPECT_EQ(Width(p, kTitle) + othersWidth(), ListClientWidth(p));
}

// The registry's parsers are shared: a channel without a title, description
// or link of its own shows none, not those of the channel previewed before.
TEST_F(PreviewReader, APreviewShowsOnlyWhatItsOwnChannelGives) {
    TfrmPreview& alpha = Open("<rss version=\"2.0\"><channel><title>Alpha channel</title>"
                              "<link>http://alpha.example/</link><description>Alpha's own description</description>"
                              "<item><title>a1</title></item></channel></rss>",
                              "Alpha in the directory");
    EXPECT_EQ(TextOf(alpha, IDC_PVTITLE), "Alpha channel");
    alpha.Close();
    Application().ProcessMessages();
    TfrmPreview& bravo =
        Open("<rss version=\"2.0\"><channel><item><title>b1</title></item></channel></rss>", "Bravo in the directory");
    // The directory's name stands in for the missing title.
    EXPECT_EQ(TextOf(bravo, IDC_PVTITLE), "Bravo in the directory");
    EXPECT_EQ(TextOf(bravo, IDC_PVDESCRIPTION), "");
    EXPECT_EQ(Pane(bravo), L"Bravo in the directory\r\n");
    ASSERT_EQ(ListView_GetItemCount(List(bravo)), 1);
    EXPECT_EQ(ListCellW(List(bravo), 0, kTitle), L"b1");
}

// The title the browser hands over is the directory's text as shown
// (UTF-8): the caption, the heading before the channel has loaded and the
// stand-in for a channel without a title keep every script.
TEST_F(PreviewReader, TheDirectorysTitleKeepsEveryScript) {
    const std::string name = "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB \xE6\x96\xB0\xE9\x97\xBB";  // Журнал 新闻
    const std::wstring wide = L"\x0416\x0443\x0440\x043D\x0430\x043B \x65B0\x95FB";
    TfrmPreview& p = Open("<rss version=\"2.0\"><channel><item><title>i1</title></item></channel></rss>", name);
    EXPECT_EQ(TextOfW(p.Item(IDC_PVTITLE)), wide);
    // The caption as the system keeps it (an 8-bit window's own procedure
    // would hand it out in the ANSI code page).
    wchar_t caption[256] = {};
    InternalGetWindowText(p.Handle(), caption, 256);
    EXPECT_EQ(std::wstring(caption), wide + L" - Preview");
    EXPECT_EQ(Pane(p), wide + L"\r\n");
}

// The Date column is as wide as the longest date it holds needs in the
// list's own font (a cell's text starts and ends 6 pixels inside it, as the
// list view's own sizing counts), and the status line shows its whole text
// at the window's first size, however long it is.
TEST_F(PreviewReader, TheDateColumnAndTheStatusLineShowTheirWholeText) {
    constexpr int kCellPadding = 12;
    std::string items;
    for (const std::string& when : {std::string("Tue, 18 Dec 2018 11:26:00 GMT"), std::string("Wed, 28 Nov 2018 23:58:00 GMT"),
                                    RssDateAgo(60)})
        items += "<item><title>Dated</title><link>http://w.example/</link><pubDate>" + when + "</pubDate></item>";
    // More than the list shows, for the longest count the status line says.
    for (size_t i = 0; i < kPreviewMaxItems; ++i) items += "<item><title>Undated</title></item>";
    TfrmPreview& q = Open("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<rss version=\"2.0\"><channel>"
                          "<title>Caf\xC3\xA9</title>" + items + "</channel></rss>\n",
                          "Dates");
    const HWND list = List(q);
    const int width = Width(q, kDate);
    for (int row = 0; row < 3; ++row) {
        const std::wstring date = ListCellW(list, row, kDate);
        SCOPED_TRACE(Narrow(date));
        ASSERT_FALSE(date.empty());
        const auto need = SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(date.c_str()));
        EXPECT_LE(need + kCellPadding, width);
    }
    // Still the title takes the rest.
    EXPECT_EQ(Width(q, kTitle) + Width(q, kLink) + Width(q, kDescription) + width, ListClientWidth(q));

    // "RSS channel, 5000 of 5003 items, newest item ... old, UTF-8 (declared ...)".
    const HWND status = q.Item(IDC_PVSTATUS);
    const std::wstring text = TextOfW(status);
    ASSERT_NE(text.find(L"but the text is UTF-8"), std::wstring::npos) << Narrow(text);
    RECT box{};
    GetClientRect(status, &box);
    const TTextNeed need = TextNeed(status);
    EXPECT_GT(need.oneLine, box.right) << "the text fits on one line: nothing to see";
    EXPECT_LE(need.wrapped.right, box.right);
    EXPECT_LE(need.wrapped.bottom, box.bottom) << "the text needs more lines than the status line has";
    // Drawn whole: wrapped, not cut with an ellipsis.
    EXPECT_FALSE(GetWindowLongW(status, GWL_STYLE) & (SS_ENDELLIPSIS | SS_PATHELLIPSIS | SS_WORDELLIPSIS));
    // Beside the buttons and below the pane, overlapping neither.
    RECT s{}, pane{}, subscribe{};
    GetWindowRect(status, &s);
    GetWindowRect(q.Item(IDC_PVPANE), &pane);
    GetWindowRect(q.Item(IDC_PVSUBSCRIBE), &subscribe);
    EXPECT_GE(s.top, pane.bottom);
    EXPECT_LE(s.right, subscribe.left);
    EXPECT_TRUE(testutil::Shot(q.Handle(), "preview-date-column"));

    // A link longer than a line, as Enter hands it over, is shown whole too.
    const std::string path(160, 'x');
    TfrmPreview& r = Open("<rss version=\"2.0\"><channel><title>Long</title><item><title>Long link</title>"
                          "<link>http://long.example/" + path + "</link></item></channel></rss>");
    r.OpenLink = [](const std::wstring&) { return true; };
    Select(r, 0);
    SendMessageW(r.Handle(), WM_COMMAND, IDOK, 0);
    Application().ProcessMessages();
    const HWND opened = r.Item(IDC_PVSTATUS);
    EXPECT_EQ(TextOf(r, IDC_PVSTATUS), "Opened http://long.example/" + path + " in the default browser.");
    GetClientRect(opened, &box);
    const TTextNeed link = TextNeed(opened);
    EXPECT_GT(link.oneLine, box.right);
    EXPECT_LE(link.wrapped.right, box.right);
    EXPECT_LE(link.wrapped.bottom, box.bottom);
    EXPECT_TRUE(testutil::Shot(r.Handle(), "preview-long-status"));
}

// A date shows in the daylight-saving rule of its own year: in New York in
// 2006 summer time began on 2 April and ended on 29 October, later than the
// rule of today. Run with TZ set to America/New_York (a test of its own in
// the build); elsewhere it has nothing to check.
TEST_F(PreviewReader, DatesFollowTheDaylightSavingRuleOfTheirOwnYear) {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    if (std::wstring(zone.StandardName) != L"Eastern Standard Time") GTEST_SKIP() << "not in New York's time zone";
    TfrmPreview& p = Open("<rss version=\"2.0\"><channel><title>Dst</title>"
                          "<item><title>Spring</title><pubDate>Fri, 31 Mar 2006 08:00:00 -0800</pubDate></item>"
                          "<item><title>Autumn</title><pubDate>2006-11-01T12:00:00Z</pubDate></item>"
                          "<item><title>Summer</title><pubDate>2006-07-01T12:00:00Z</pubDate></item>"
                          "<item><title>Today's rule</title><pubDate>2010-03-20T12:00:00Z</pubDate></item>"
                          "</channel></rss>");
    const auto local = [](WORD year, WORD month, WORD day, WORD hour) {
        SYSTEMTIME t{};
        t.wYear = year;
        t.wMonth = month;
        t.wDay = day;
        t.wHour = hour;
        wchar_t date[100] = {}, time[50] = {};
        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 100);
        GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &t, nullptr, time, 50);
        return std::wstring(date) + L" " + time;
    };
    EXPECT_EQ(Column(p, kDate), (std::vector<std::wstring>{local(2006, 3, 31, 11), local(2006, 11, 1, 7),
                                                           local(2006, 7, 1, 8), local(2010, 3, 20, 8)}));
}

// The list answers from the rows: a sort moves the selected row, and the
// selection, the pane and Enter go with it.
TEST_F(PreviewReader, TheSelectionStaysOnItsRowWhenAHeaderSorts) {
    TfrmPreview& p = Open("<rss version=\"2.0\"><channel><title>Sorted</title>"
                          "<item><title>Charlie</title><link>http://s.example/c</link><description>third</description></item>"
                          "<item><title>alpha</title><link>http://s.example/a</link><description>first</description></item>"
                          "<item><title>Bravo</title><link>http://s.example/b</link><description>second</description></item>"
                          "</channel></rss>");
    std::vector<std::wstring> opened;
    p.OpenLink = [&opened](const std::wstring& link) {
        opened.push_back(link);
        return true;
    };
    Select(p, 0);
    ClickHeader(p, kTitle);
    EXPECT_EQ(Column(p, kTitle), (std::vector<std::wstring>{L"alpha", L"Bravo", L"Charlie"}));
    EXPECT_EQ(Column(p, kLink), (std::vector<std::wstring>{L"http://s.example/a", L"http://s.example/b",
                                                           L"http://s.example/c"}));
    EXPECT_EQ(ListView_GetNextItem(List(p), -1, LVNI_SELECTED), 2);
    EXPECT_EQ(ListView_GetSelectedCount(List(p)), 1u);
    EXPECT_EQ(Pane(p).rfind(L"Charlie\r\n", 0), 0u);
    ClickHeader(p, kDescription);
    EXPECT_EQ(Column(p, kTitle), (std::vector<std::wstring>{L"alpha", L"Bravo", L"Charlie"}));
    ClickHeader(p, kDescription);
    EXPECT_EQ(Column(p, kTitle), (std::vector<std::wstring>{L"Charlie", L"Bravo", L"alpha"}));
    EXPECT_EQ(ListView_GetNextItem(List(p), -1, LVNI_SELECTED), 0);
    SendMessageW(p.Handle(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"http://s.example/c"}));
    // The header shows which way the list is sorted.
    HDITEMW h{};
    h.mask = HDI_FORMAT;
    SendMessageW(ListView_GetHeader(List(p)), HDM_GETITEMW, kDescription, reinterpret_cast<LPARAM>(&h));
    EXPECT_TRUE(h.fmt & HDF_SORTDOWN);
    SendMessageW(ListView_GetHeader(List(p)), HDM_GETITEMW, kTitle, reinterpret_cast<LPARAM>(&h));
    EXPECT_FALSE(h.fmt & (HDF_SORTUP | HDF_SORTDOWN));
}

// Typing the first letter of a title selects the first row, in the shown
// order, whose title starts with it, as in any list.
TEST_F(PreviewReader, TypingSelectsTheRowWhoseTitleStartsWithTheLetter) {
    const std::string feed = "<rss version=\"2.0\"><channel><title>Typed</title>"
                             "<item><title>Charlie</title></item><item><title>Bravo</title></item>"
                             "<item><title>beta</title></item><item><title>alpha</title></item>"
                             "</channel></rss>";
    const auto type = [](TfrmPreview& p, wchar_t letter) {
        SetFocus(List(p));
        SendMessageW(List(p), WM_CHAR, letter, 1);  // one key press
        Application().ProcessMessages();
        const int sel = ListView_GetNextItem(List(p), -1, LVNI_SELECTED);
        return sel < 0 ? std::wstring(L"(none)") : ListCellW(List(p), sel, kTitle);
    };
    TfrmPreview& inDocumentOrder = Open(feed);
    EXPECT_EQ(type(inDocumentOrder, L'b'), L"Bravo");
    EXPECT_EQ(Pane(inDocumentOrder).rfind(L"Bravo\r\n", 0), 0u);
    TfrmPreview& sorted = Open(feed);
    ClickHeader(sorted, kTitle);  // alpha, beta, Bravo, Charlie
    EXPECT_EQ(type(sorted, L'b'), L"beta");
}
