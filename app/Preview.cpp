#include "app/Preview.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "app/WebLink.h"
#include "download/FetchWorker.h"
#include "platform/Charsets.h"
#include "platform/ListColumns.h"
#include "platform/WideText.h"
#include "xml/XStream.h"

namespace {

constexpr int kClientWidth = 760, kClientHeight = 560;
constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kTitleHeight = 20;
constexpr int kDescriptionHeight = 44;
constexpr int kButtonWidth = 75, kButtonHeight = 25;
constexpr UINT_PTR kWatchTimer = 1;
// Progress and Cancel answer within this; the limits are kept to it too.
constexpr UINT kWatchTickMs = 50;

// The sub-items of a row; the list shows them as Title, Date, Description,
// Link, and the title takes whatever width the others leave.
enum : int { kTitleColumn, kLinkColumn, kDescriptionColumn, kDateColumn, kColumnCount };
constexpr platform::TListColumn kColumns[kColumnCount] = {
    {L"Title", 240}, {L"Link", 130}, {L"Description", 220}, {L"Date", 110}};
constexpr int kColumnOrder[kColumnCount] = {kTitleColumn, kDateColumn, kDescriptionColumn, kLinkColumn};
constexpr int kMinTitleWidth = 120;

void SetTextW(HWND h, const std::wstring& text) { SetWindowTextW(h, text.c_str()); }

std::wstring Wide(const std::string& utf8) { return platform::Widen(utf8, CP_UTF8); }

// The code page a declared encoding means, of those this system converts:
// the system's table of charsets first, our own aliases for the names it
// lacks. A code page it cannot convert gives way to the nearest one it can
// (GB18030 to GBK, EUC-JP and EUC-KR to the code pages of the same
// characters), or to none.
unsigned SystemCodePageOf(const platform::TCharsets& charsets, std::string_view name) {
    unsigned cp = charsets.CodePageOf(name);
    if (cp == 0) cp = CodePageOfName(name);
    if (cp == 0 || cp == kCodePageUtf16 || cp == kCodePageUtf16BigEndian || charsets.CanConvert(cp)) return cp;
    static constexpr std::pair<unsigned, unsigned> kNearest[] = {{54936, 936}, {51932, 20932}, {51949, 949}};
    for (const auto& [wanted, nearest] : kNearest)
        if (cp == wanted && charsets.CanConvert(nearest)) return nearest;
    return 0;
}

// The document's bytes in `codePage` as UTF-8, for the text rules. A code
// page that does not convert here falls back to the ANSI one.
std::string ToUtf8(const std::string& bytes, unsigned codePage, const platform::TCharsets& charsets) {
    if (codePage == kCodePageUtf8 || bytes.empty()) return bytes;
    std::wstring wide = charsets.ToWide(bytes, codePage);
    if (wide.empty()) wide = platform::Widen(bytes, CP_ACP);
    return platform::Narrow(wide, CP_UTF8);
}

// Now, in seconds since 1970 (UTC).
int64_t NowSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}

// A date in the user's local time and format; a day alone as that day.
std::wstring DateText(const TItemDate& d, DWORD dateFormat) {
    if (!d.Known) return {};
    const TCivilTime c = CivilTimeOf(d.Instant);
    SYSTEMTIME utc{};
    utc.wYear = static_cast<WORD>(c.Year);
    utc.wMonth = static_cast<WORD>(c.Month);
    utc.wDay = static_cast<WORD>(c.Day);
    utc.wHour = static_cast<WORD>(c.Hour);
    utc.wMinute = static_cast<WORD>(c.Minute);
    utc.wSecond = static_cast<WORD>(c.Second);
    // Through a file time and back, which fills in the day of the week.
    FILETIME ft;
    if (!SystemTimeToFileTime(&utc, &ft) || !FileTimeToSystemTime(&ft, &utc)) return {};
    SYSTEMTIME shown = utc;
    if (!d.DayOnly && !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &shown)) shown = utc;
    wchar_t date[100] = {}, time[50] = {};
    if (!GetDateFormatW(LOCALE_USER_DEFAULT, dateFormat, &shown, nullptr, date, 100)) return {};
    if (d.DayOnly || !GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &shown, nullptr, time, 50)) return date;
    return std::wstring(date) + L" " + time;
}

// What the reading pane shows: the title, the date and the link on lines of
// their own, an empty line, and the text, with the edit control's CR LF.
std::wstring PaneText(const std::wstring& title, const std::wstring& date, const std::wstring& link,
                      const std::string& text) {
    std::wstring out;
    for (const std::wstring* line : {&title, &date, &link})
        if (!line->empty()) out += *line + L"\r\n";
    if (!text.empty()) {
        if (!out.empty()) out += L"\r\n";
        for (const wchar_t c : Wide(text)) {
            if (c == L'\n') out += L'\r';
            out += c;
        }
    }
    return out;
}

}  // namespace

TfrmPreview::TfrmPreview(std::string title, std::string url, const TFetchLimits& limits)
    : TForm(IDD_PREVIEW), title_(std::move(title)), url_(std::move(url)), limits_(limits) {
    OpenLink = OpenInDefaultBrowser;
    OnCommand(IDC_PVCANCEL, &TfrmPreview::btnCancelClick);
    OnCommand(IDC_PVSUBSCRIBE, &TfrmPreview::btnSubscribeClick);
    // Enter, which the dialog manager turns into IDOK, opens the selected link.
    OnCommand(IDOK, &TfrmPreview::OpenSelected);
    OnNotify(IDC_PVITEMS, NM_DBLCLK, &TfrmPreview::lvItemsDblClick);
    OnNotify(IDC_PVITEMS, LVN_ITEMCHANGED, &TfrmPreview::lvItemsChange);
    OnNotify(IDC_PVITEMS, LVN_COLUMNCLICK, &TfrmPreview::lvItemsColumnClick);
}

TfrmPreview::~TfrmPreview() { StopFetch(); }

std::weak_ptr<const void> TfrmPreview::FetchState() const noexcept {
    return fetch_ ? fetch_->SharedState() : std::weak_ptr<const void>{};
}

HANDLE TfrmPreview::WorkerThread() const noexcept { return fetch_ ? fetch_->ThreadHandle() : nullptr; }

void TfrmPreview::FormCreate() {
    SetCaption(title_.empty() ? std::string("Preview") : title_ + " - Preview");
    SetClientSize(kClientWidth, kClientHeight);
    SetItemFont(IDC_PVTITLE, "Tahoma", -13, true);
    const HWND lv = lvItems();
    ListView_SetExtendedListViewStyleEx(lv, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    if (!platform::InsertListColumns(lv, kColumns)) throw std::runtime_error("Cannot add the preview's columns");
    ListView_SetColumnOrderArray(lv, kColumnCount, const_cast<int*>(kColumnOrder));
    // The pane is made here, with the wide-character call: the template's
    // controls are made by the 8-bit dialog functions, and an 8-bit edit
    // control keeps its text in the ANSI code page, which would lose the
    // letters of every other script.
    const HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                          ES_AUTOVSCROLL,
                                      0, 0, 0, 0, Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PVPANE)),
                                      GetModuleHandleW(nullptr), nullptr);
    if (!pane) throw std::runtime_error("Cannot make the preview's reading pane");
    SendMessageW(pane, WM_SETFONT, static_cast<WPARAM>(SendMessageW(Handle(), WM_GETFONT, 0, 0)), FALSE);
    // In the tab order right after the list.
    SetWindowPos(pane, lv, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(Handle(), &client);
    FormResize(client.right, client.bottom);
    EnableItem(IDC_PVSUBSCRIBE, false);
    SetItemText(IDC_PVTITLE, title_);
    SetItemText(IDC_PVDESCRIPTION, url_);
    StartFetch();
}

void TfrmPreview::FormDestroy() {
    StopFetch();
    KillTimer(Handle(), kWatchTimer);
}

void TfrmPreview::FormResize(int w, int h) {
    const int width = std::max(0, w - 2 * kMargin);
    const int buttonsTop = std::max(0, h - kMargin - kButtonHeight);
    const int listTop = kMargin + kTitleHeight + 4 + kDescriptionHeight + 4;
    // The list takes two fifths of the height between, the pane the rest.
    const int between = std::max(0, buttonsTop - kMargin - listTop - kGap);
    const int listHeight = between * 2 / 5;
    const int paneTop = listTop + listHeight + kGap;
    SetItemBounds(IDC_PVTITLE, kMargin, kMargin, width, kTitleHeight);
    SetItemBounds(IDC_PVDESCRIPTION, kMargin, kMargin + kTitleHeight + 4, width, kDescriptionHeight);
    SetItemBounds(IDC_PVITEMS, kMargin, listTop, width, listHeight);
    SetItemBounds(IDC_PVPANE, kMargin, paneTop, width, between - listHeight);
    SetItemBounds(IDC_PVCANCEL, w - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    SetItemBounds(IDC_PVSUBSCRIBE, w - 2 * (kMargin + kButtonWidth), buttonsTop, kButtonWidth, kButtonHeight);
    SetItemBounds(IDC_PVSTATUS, kMargin, buttonsTop + 5, std::max(0, w - 2 * (kMargin + kButtonWidth) - 2 * kMargin),
                  kButtonHeight - 5);
    FitColumns();
}

void TfrmPreview::FitColumns() {
    // A column the user has sized keeps its width; the title follows the
    // window.
    const HWND lv = lvItems();
    RECT client;
    if (!lv || !GetClientRect(lv, &client) || Header_GetItemCount(ListView_GetHeader(lv)) != kColumnCount) return;
    int others = 0;
    for (int i = kTitleColumn + 1; i < kColumnCount; ++i) others += ListView_GetColumnWidth(lv, i);
    ListView_SetColumnWidth(lv, kTitleColumn, std::max<int>(kMinTitleWidth, client.right - others));
}

bool TfrmPreview::FormCloseQuery() {
    // A preview never ends the program, even as its first window: it hides,
    // and whoever holds it frees it.
    StopFetch();
    Hide();
    // Told once: the holder may free it before a second close comes.
    if (OnClosed && !std::exchange(closed_, true)) OnClosed(*this);
    return false;
}

bool TfrmPreview::HandleMessage(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg != WM_TIMER || wp != kWatchTimer) return false;
    WatchFetch();
    result = 0;
    return true;
}

void TfrmPreview::StartFetch() {
    if (url_.empty()) return ShowFailure("The channel has no address.");
    // A private stop signal: a preview and a directory download in any
    // instance cannot stop each other. The body is read here once the
    // worker is done (see ReadChannel), not on the worker.
    TFetchSetup setup;
    setup.Limits = limits_;
    fetch_ = std::make_unique<TFetchWorker>(setup);
    if (!SetTimer(Handle(), kWatchTimer, kWatchTickMs, nullptr)) {
        fetch_.reset();  // never started: nothing to wait for
        throw std::runtime_error("Cannot watch the preview's download");
    }
    SetStatus(FetchProgressText(TFetchStage::Starting, 0));
    fetch_->Start(url_);
}

void TfrmPreview::WatchFetch() {
    if (!fetch_) return;
    const TFetchLook look = fetch_->Poll();
    switch (look.End) {
        case TFetchLook::TEnd::Running:
            return SetStatus(FetchProgressText(look.Stage, look.BodyBytes));
        case TFetchLook::TEnd::GivenUp:
            LoadingEnded();
            return ShowFailure(GaveUpText(look.Verdict, look.Stage, limits_));
        case TFetchLook::TEnd::Done:
            break;
    }
    const std::unique_ptr<TFetchWorker> done = std::move(fetch_);
    LoadingEnded();
    if (!done->Fetched()) return ShowFailure(FetchFailureText(done->Outcome(), limits_));
    SetStatus("Reading the channel...");
    const platform::TCharsets charsets;
    const TPreviewContent content =
        ReadChannel(done->Body(), [&charsets](std::string_view name) { return SystemCodePageOf(charsets, name); });
    if (!content.Read) return ShowFailure(content.Failure);
    ShowChannel(content, charsets);
}

void TfrmPreview::StopFetch() {
    if (!fetch_) return;
    fetch_->GiveUp();
    LoadingEnded();
}

void TfrmPreview::LoadingEnded() {
    if (Handle()) KillTimer(Handle(), kWatchTimer);
    fetch_.reset();  // given up or done: nobody waits for its thread
    SetItemText(IDC_PVCANCEL, "Close");
}

void TfrmPreview::ShowChannel(const TPreviewContent& content, const platform::TCharsets& charsets) {
    const auto utf8 = [&](const std::string& bytes) { return ToUtf8(bytes, content.Decoding.CodePage, charsets); };
    titleText_ = Wide(SingleLine(DecodeReferences(utf8(content.Title))));
    const std::wstring title = titleText_.empty() ? platform::Widen(title_) : titleText_;
    // Every control is given a bounded text (see BoundedPaneText): the
    // channel may hold megabytes in one field.
    SetTextW(Item(IDC_PVTITLE), BoundedCellText(title));
    const std::string description = HtmlToText(utf8(content.Description));
    SetTextW(Item(IDC_PVDESCRIPTION), BoundedCellText(Wide(SingleLine(description))));
    channelText_ = BoundedPaneText(PaneText(title, {}, Wide(SingleLine(utf8(content.Link))), description));

    rows_.clear();
    rows_.reserve(content.Items.size());
    for (const TPreviewItem& item : content.Items) {
        const std::string itemTitle = utf8(item.Title);
        const std::string link = utf8(item.Link);
        const std::string text = HtmlToText(utf8(item.Description));
        TRow row;
        const std::wstring fullTitle =
            Wide(SingleLine(content.TitlesAreMarkup ? HtmlToText(itemTitle) : DecodeReferences(itemTitle)));
        const std::wstring fullLinkCell = Wide(SingleLine(link));
        row.Title = BoundedCellText(fullTitle);
        row.Description = BoundedCellText(Wide(SingleLine(text)));
        row.Date = DateText(item.Date, DATE_SHORTDATE);
        row.Link = Wide(link);
        row.LinkCell = BoundedCellText(fullLinkCell);
        row.Text = BoundedPaneText(PaneText(fullTitle, DateText(item.Date, DATE_LONGDATE), fullLinkCell, text));
        row.When = item.Date;
        rows_.push_back(std::move(row));
    }

    const HWND lv = lvItems();
    SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
    links_.clear();
    links_.reserve(rows_.size());
    int shown = 0;
    for (TRow& row : rows_) {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = shown;
        it.pszText = row.Title.data();
        it.lParam = shown;
        if (SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)) != shown) break;
        const std::pair<int, std::wstring*> cells[] = {
            {kLinkColumn, &row.LinkCell}, {kDescriptionColumn, &row.Description}, {kDateColumn, &row.Date}};
        for (const auto& [column, text] : cells) {
            LVITEMW cell{};
            cell.iSubItem = column;
            cell.pszText = text->data();
            SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(shown), reinterpret_cast<LPARAM>(&cell));
        }
        links_.push_back(row.Link);
        ++shown;
    }
    rows_.resize(static_cast<size_t>(shown));
    SendMessageW(lv, WM_SETREDRAW, TRUE, 0);
    FitColumns();
    InvalidateRect(lv, nullptr, TRUE);
    shown_ = true;
    EnableItem(IDC_PVSUBSCRIBE, static_cast<bool>(OnSubscribe));
    SetStatus(ChannelStatusText(content, static_cast<size_t>(shown), NowSeconds()));
    ShowPane();
}

void TfrmPreview::ShowPane() {
    const HWND lv = lvItems();
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = ListView_GetNextItem(lv, -1, LVNI_SELECTED);
    const bool item = it.iItem >= 0 && SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) &&
                      it.lParam >= 0 && static_cast<size_t>(it.lParam) < rows_.size();
    SetTextW(Item(IDC_PVPANE), item ? rows_[static_cast<size_t>(it.lParam)].Text : channelText_);
}

LRESULT TfrmPreview::lvItemsChange(NMHDR& n) {
    const auto& change = reinterpret_cast<NMLISTVIEW&>(n);
    if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) ShowPane();
    return 0;
}

struct TfrmPreview::TSortOrder {
    const std::vector<TRow>* rows;
    int column;
    bool descending;
};

int CALLBACK TfrmPreview::CompareRows(LPARAM a, LPARAM b, LPARAM order) {
    const TSortOrder& o = *reinterpret_cast<const TSortOrder*>(order);
    const TRow& x = (*o.rows)[static_cast<size_t>(a)];
    const TRow& y = (*o.rows)[static_cast<size_t>(b)];
    int r = 0;
    if (o.column == kDateColumn) {
        r = CompareItemDates(x.When, y.When, o.descending);
    } else {
        const std::wstring TRow::*field = o.column == kLinkColumn          ? &TRow::LinkCell
                                          : o.column == kDescriptionColumn ? &TRow::Description
                                                                           : &TRow::Title;
        r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, (x.*field).c_str(), -1, (y.*field).c_str(), -1) -
            CSTR_EQUAL;
        if (o.descending) r = -r;
    }
    // Equal keys keep the document's order.
    return r != 0 ? r : (a < b ? -1 : a > b ? 1 : 0);
}

LRESULT TfrmPreview::lvItemsColumnClick(NMHDR& n) {
    const int column = reinterpret_cast<NMLISTVIEW&>(n).iSubItem;
    if (column < 0 || column >= kColumnCount) return 0;
    // The first click sorts dates newest first and text from A to Z; the
    // next one turns the order round.
    sortDescending_ = column == sortColumn_ ? !sortDescending_ : column == kDateColumn;
    sortColumn_ = column;
    const HWND lv = lvItems();
    TSortOrder order{&rows_, column, sortDescending_};
    ListView_SortItems(lv, CompareRows, reinterpret_cast<LPARAM>(&order));
    // The links follow their rows.
    for (size_t row = 0; row < links_.size(); ++row) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = static_cast<int>(row);
        if (SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)))
            links_[row] = rows_[static_cast<size_t>(it.lParam)].Link;
    }
    const HWND header = ListView_GetHeader(lv);
    for (int i = 0; i < kColumnCount; ++i) {
        HDITEMW h{};
        h.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
        h.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column) h.fmt |= sortDescending_ ? HDF_SORTDOWN : HDF_SORTUP;
        SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
    }
    return 0;
}

void TfrmPreview::ShowFailure(const std::string& why) {
    SetItemText(IDC_PVTITLE, "Nothing to show");
    SetItemText(IDC_PVDESCRIPTION, why);
    SetTextW(Item(IDC_PVPANE), {});
    SetStatus("");
    // A channel that cannot be previewed may still be subscribed.
    EnableItem(IDC_PVSUBSCRIBE, static_cast<bool>(OnSubscribe));
}

void TfrmPreview::SetStatus(const std::string& text) { SetItemText(IDC_PVSTATUS, text); }

void TfrmPreview::btnCancelClick() {
    if (!Loading()) return Close();
    StopFetch();
    ShowFailure(GaveUpText(TFetchVerdict::Stopped, TFetchStage::Starting, limits_));
}

void TfrmPreview::btnSubscribeClick() {
    if (OnSubscribe) OnSubscribe(title_, url_);
}

void TfrmPreview::OpenSelected() {
    const int sel = ListView_GetNextItem(lvItems(), -1, LVNI_SELECTED);
    if (sel < 0 || sel >= static_cast<int>(links_.size())) return;
    const std::wstring& link = links_[static_cast<size_t>(sel)];
    if (link.empty()) return SetStatus("This item has no link.");
    const TWebLink web = OpenableWebLink(link);
    if (web.Url.empty()) return SetStatus("Not opened: " + web.Refusal + ".");
    // The status line shows the very string the browser is given (printable
    // ASCII, so the same in every code page), before and after.
    const std::string shown = platform::Narrow(web.Url);
    SetStatus("Opening " + shown + "...");
    UpdateWindow(Item(IDC_PVSTATUS));
    if (!OpenLink || !OpenLink(web.Url)) return SetStatus("Could not open " + shown + ".");
    SetStatus("Opened " + shown + " in the default browser.");
}

LRESULT TfrmPreview::lvItemsDblClick(NMHDR&) {
    OpenSelected();
    return 0;
}
