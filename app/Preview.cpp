#include "app/Preview.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "app/WebLink.h"
#include "download/FetchWorker.h"
#include "platform/Charsets.h"
#include "platform/Handles.h"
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
// How often the window looks at its download (a blocking wait has its own
// period, WatchTickMs): progress and Cancel answer within this, and the
// limits are kept to it too.
constexpr UINT kFetchPollMs = 50;

// The list's columns, one per sub-item in the rows' order: the caption, the
// first width, and the place from the left where the list shows it (Title,
// Date, Description, Link). The title takes whatever width the others leave;
// the date's is measured once its texts are known.
struct TColumn {
    TPreviewColumn column;
    platform::TListColumn list;
    int place;
};
constexpr TColumn kColumns[kPreviewColumnCount] = {{kPreviewTitle, {L"Title", 240}, 0},
                                                   {kPreviewLink, {L"Link", 130}, 3},
                                                   {kPreviewDescription, {L"Description", 220}, 2},
                                                   {kPreviewDate, {L"Date", 110}, 1}};
constexpr bool ColumnsInRowOrder() {
    for (int i = 0; i < kPreviewColumnCount; ++i)
        if (kColumns[i].column != i) return false;
    return true;
}
static_assert(ColumnsInRowOrder(), "the column table lists the sub-items in their order");
constexpr int kMinTitleWidth = 120;
// A cell's text starts and ends this far inside its column, as the list
// view's own sizing counts; a header's sort mark takes about a small icon.
constexpr int kCellPadding = 12;
constexpr int kSortMarkWidth = 16;
// The status line's height when its text takes one line.
constexpr int kStatusLineHeight = kButtonHeight - 5;

void SetTextW(HWND h, const std::wstring& text) { SetWindowTextW(h, text.c_str()); }

std::wstring Wide(const std::string& utf8) { return platform::Widen(utf8, CP_UTF8); }

// Texts in the user's order, letters without regard to case.
int UserTextOrder(const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) - CSTR_EQUAL;
}

// A cell's text into the list view's buffer, cut to fit.
void PutCell(wchar_t* out, int room, const std::wstring& text) {
    if (!out || room <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(room - 1));
    std::copy_n(text.data(), n, out);
    out[n] = L'\0';
}

void PutCell(char* out, int room, const std::wstring& text) {
    if (!out || room <= 0) return;
    const std::string narrow = platform::Narrow(text, CP_ACP);
    const size_t n = std::min(narrow.size(), static_cast<size_t>(room - 1));
    std::copy_n(narrow.data(), n, out);
    out[n] = '\0';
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
    if (!d.DayOnly) {
        // The zone's rule of the date's own year: this year's would move the
        // daylight-saving change of an earlier year to another day.
        TIME_ZONE_INFORMATION zone{};
        const bool ofItsYear = GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone);
        if (!SystemTimeToTzSpecificLocalTime(ofItsYear ? &zone : nullptr, &utc, &shown)) shown = utc;
    }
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
    : TForm(IDD_PREVIEW),
      title_(std::move(title)),
      url_(std::move(url)),
      limits_(limits),
      fetching_(url_),
      subscribeUrl_(url_),
      rows_(UserTextOrder) {
    OpenLink = OpenInDefaultBrowser;
    OnCommand(IDC_PVCANCEL, &TfrmPreview::btnCancelClick);
    OnCommand(IDC_PVSUBSCRIBE, &TfrmPreview::btnSubscribeClick);
    // Enter, which the dialog manager turns into IDOK, opens the selected link.
    OnCommand(IDOK, &TfrmPreview::OpenSelected);
    OnNotify(IDC_PVITEMS, NM_DBLCLK, &TfrmPreview::lvItemsDblClick);
    OnNotify(IDC_PVITEMS, LVN_ITEMCHANGED, &TfrmPreview::lvItemsChange);
    OnNotify(IDC_PVITEMS, LVN_ODSTATECHANGED, &TfrmPreview::lvItemsRangeChange);
    OnNotify(IDC_PVITEMS, LVN_GETDISPINFOW, &TfrmPreview::lvItemsDataW);
    OnNotify(IDC_PVITEMS, LVN_GETDISPINFOA, &TfrmPreview::lvItemsData);
    OnNotify(IDC_PVITEMS, LVN_ODFINDITEMW, &TfrmPreview::lvItemsFindW);
    OnNotify(IDC_PVITEMS, LVN_ODFINDITEMA, &TfrmPreview::lvItemsFind);
    OnNotify(IDC_PVITEMS, LVN_COLUMNCLICK, &TfrmPreview::lvItemsColumnClick);
}

// Does nothing when FormDestroy has already stopped the download.
TfrmPreview::~TfrmPreview() { StopFetch(); }

std::weak_ptr<const void> TfrmPreview::FetchState() const noexcept {
    // Without a download this is an empty weak_ptr, which counts as expired.
    return fetch_ ? fetch_->SharedState() : std::weak_ptr<const void>{};
}

HANDLE TfrmPreview::WorkerThread() const noexcept { return fetch_ ? fetch_->ThreadHandle() : nullptr; }

void TfrmPreview::FormCreate() {
    // The title is the directory's text as the browser shows it (UTF-8). The
    // form is an 8-bit window, whose own procedure would take a caption in
    // the ANSI code page; the default procedure keeps it whole.
    const std::wstring caption = title_.empty() ? L"Preview" : platform::Utf8ToWide(title_) + L" - Preview";
    DefWindowProcW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    SetClientSize(kClientWidth, kClientHeight);
    SetItemFont(IDC_PVTITLE, "Tahoma", -13, true);
    const HWND lv = lvItems();
    // The list asks for its cells in wide characters (see HandleMessage): it
    // was made by the 8-bit dialog functions, and 8-bit cells would lose the
    // letters of every other script.
    SendMessageW(lv, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(Handle()), NF_REQUERY);
    ListView_SetExtendedListViewStyleEx(lv, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    platform::TListColumn columns[kPreviewColumnCount];
    int order[kPreviewColumnCount];
    for (const TColumn& c : kColumns) {
        columns[c.column] = c.list;
        order[c.place] = c.column;
    }
    if (!platform::InsertListColumns(lv, columns)) throw std::runtime_error("Cannot add the preview's columns");
    ListView_SetColumnOrderArray(lv, kPreviewColumnCount, order);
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
    SetTextW(Item(IDC_PVTITLE), BoundedCellText(platform::Utf8ToWide(title_)));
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
    const int statusWidth = std::max(0, w - 2 * (kMargin + kButtonWidth) - 2 * kMargin);
    statusHeight_ = StatusHeight(statusWidth);
    // A status line that needs more than one line grows upwards from the
    // buttons' foot, and the pane ends above it; a narrow window leaves it a
    // quarter of the height at most.
    const int statusHeight = std::min(statusHeight_, std::max(kStatusLineHeight, h / 4));
    const int rowTop = std::max(0, std::min(buttonsTop, h - kMargin - statusHeight - 5));
    const int listTop = kMargin + kTitleHeight + 4 + kDescriptionHeight + 4;
    // The list takes two fifths of the height between, the pane the rest.
    const int between = std::max(0, rowTop - kMargin - listTop - kGap);
    const int listHeight = between * 2 / 5;
    const int paneTop = listTop + listHeight + kGap;
    SetItemBounds(IDC_PVTITLE, kMargin, kMargin, width, kTitleHeight);
    SetItemBounds(IDC_PVDESCRIPTION, kMargin, kMargin + kTitleHeight + 4, width, kDescriptionHeight);
    SetItemBounds(IDC_PVITEMS, kMargin, listTop, width, listHeight);
    SetItemBounds(IDC_PVPANE, kMargin, paneTop, width, between - listHeight);
    SetItemBounds(IDC_PVCANCEL, w - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    SetItemBounds(IDC_PVSUBSCRIBE, w - 2 * (kMargin + kButtonWidth), buttonsTop, kButtonWidth, kButtonHeight);
    SetItemBounds(IDC_PVSTATUS, kMargin, rowTop + 5, statusWidth, statusHeight);
    FitColumns();
}

int TfrmPreview::StatusHeight(int width) const {
    const HWND status = Item(IDC_PVSTATUS);
    const int length = status ? GetWindowTextLengthW(status) : 0;
    if (length == 0 || width <= 0) return kStatusLineHeight;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(status, text.data(), length + 1)));
    // Measured as the control draws it: in its font, wrapped at its width,
    // a word longer than a line (a link) broken where the line ends.
    const platform::TWindowDC dc(status);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(status, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font ? SelectObject(dc.Get(), font) : nullptr;
    RECT need{0, 0, width, 0};
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &need,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    if (old) SelectObject(dc.Get(), old);
    return std::max<int>(kStatusLineHeight, need.bottom);
}

void TfrmPreview::FitDateColumn() {
    // As wide as its longest text needs in the list's font, the header's
    // caption and sort mark included.
    const HWND lv = lvItems();
    const platform::TWindowDC dc(lv);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(lv, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font ? SelectObject(dc.Get(), font) : nullptr;
    const auto width = [&dc](const std::wstring& text) {
        SIZE size{};
        return GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size) ? size.cx : 0L;
    };
    long widest = width(kColumns[kPreviewDate].list.caption) + kSortMarkWidth;
    for (size_t i = 0; i < rows_.Count(); ++i) widest = std::max(widest, width(rows_.Row(i)->Date));
    if (old) SelectObject(dc.Get(), old);
    ListView_SetColumnWidth(lv, kPreviewDate, static_cast<int>(widest) + kCellPadding);
}

void TfrmPreview::FitColumns() {
    // A column the user has sized keeps its width; the title follows the
    // window.
    const HWND lv = lvItems();
    RECT client;
    if (!lv || !GetClientRect(lv, &client) || Header_GetItemCount(ListView_GetHeader(lv)) != kPreviewColumnCount)
        return;
    int others = 0;
    for (int i = 0; i < kPreviewColumnCount; ++i)
        if (i != kPreviewTitle) others += ListView_GetColumnWidth(lv, i);
    ListView_SetColumnWidth(lv, kPreviewTitle, std::max<int>(kMinTitleWidth, client.right - others));
}

// The false result keeps the window from being destroyed. The closed_ flag is set before OnClosed
// runs, so a close made from inside that handler is not reported again.
bool TfrmPreview::FormCloseQuery() {
    // A preview never ends the program, even as its first window: it hides,
    // and whoever holds it frees it.
    StopFetch();
    Hide();
    // Told once: the holder may free it before a second close comes.
    if (OnClosed && !std::exchange(closed_, true)) OnClosed(*this);
    return false;
}

bool TfrmPreview::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_NOTIFYFORMAT && lp == NF_QUERY && reinterpret_cast<HWND>(wp) == lvItems()) {
        result = NFR_UNICODE;
        return true;
    }
    if (msg != WM_TIMER || wp != kWatchTimer) return false;
    WatchFetch();
    result = 0;
    return true;
}

void TfrmPreview::StartFetch() {
    if (fetching_.empty()) return ShowFailure("The channel has no address.");
    // A private stop signal: a preview and a directory download in any
    // instance cannot stop each other. The body is read here once the
    // worker is done (see ReadChannel), not on the worker.
    TFetchSetup setup;
    setup.Limits = limits_;
    const bool shared = static_cast<bool>(ShareFetch);
    fetch_ = shared ? ShareFetch(fetching_) : std::make_shared<TFetchWorker>(setup);
    if (!SetTimer(Handle(), kWatchTimer, kFetchPollMs, nullptr)) {
        fetch_.reset();  // never started, or watched by its other owner
        throw std::runtime_error("Cannot watch the preview's download");
    }
    SetStatus(FetchProgressText(TFetchStage::Starting, 0));
    if (!shared) fetch_->Start(fetching_);
}

void TfrmPreview::WatchFetch() {
    if (!fetch_) return;
    const TFetchLook look = fetch_->Poll();
    switch (look.End) {
        case TFetchLook::TEnd::Running:
            return SetStatus(FetchProgressText(look.Stage, look.BodyBytes));
        case TFetchLook::TEnd::GivenUp:
            LoadingEnded();
            ShowFailure(GaveUpText(look.Verdict, look.Stage, limits_));
            return SetStatus(pageNote_ + OutcomeWords(OutcomeOfGiveUp(look.Verdict, look.Stage, limits_), 0) + ".");
        case TFetchLook::TEnd::Done:
            break;
    }
    const std::shared_ptr<TFetchWorker> done = std::move(fetch_);
    LoadingEnded();
    TChannelOutcome outcome = OutcomeOfFetch(done->Outcome(), fetching_, limits_);
    // A permanent move says where the channel lives now; a temporary one
    // keeps the address asked for.
    subscribeUrl_ = AddressToSubscribe(outcome, fetching_);
    const int64_t now = NowSeconds();
    if (!done->Fetched()) {
        ShowFailure(FetchFailureText(done->Outcome(), limits_));
        return SetStatus(pageNote_ + OutcomeWords(outcome, now) + ".");
    }
    SetStatus("Reading the channel...");
    // Relative links are relative to where the body came from.
    const std::string& from = done->Outcome().FinalAddress.empty() ? fetching_ : done->Outcome().FinalAddress;
    const TPreviewContent content = ReadChannel(done->Body(), platform::TCharsets(), from);
    TakeReadOutcome(outcome, content);
    if (!content.Read) {
        if (outcome.Kind == TOutcomeKind::PageNamesChannel && !pageFollowed_) return FollowPage(content, outcome);
        ShowFailure(content.Failure);
        return SetStatus(pageNote_ + OutcomeWords(outcome, now) + ".");
    }
    ShowChannel(content);
    // The channel's own status as ever, after what led to it.
    std::string lead = pageNote_;
    if (!outcome.MovedTo.empty()) lead += "Moved permanently to " + outcome.MovedTo + ". ";
    if (!lead.empty()) SetStatus(lead + ChannelStatusText(content, rows_.Count(), now));
}

void TfrmPreview::FollowPage(const TPreviewContent& page, const TChannelOutcome& outcome) {
    // Only once: a channel a page names is never itself taken for a page
    // that names another.
    pageFollowed_ = true;
    if (page.PageChannels.size() == 1)
        return PreviewNamed(page.PageChannels.front().Address, OutcomeWords(outcome, 0) + ". ");
    ShowChoices(page.PageChannels, outcome);
}

void TfrmPreview::PreviewNamed(const std::string& address, std::string note) {
    choices_.clear();
    pageNote_ = std::move(note);
    fetching_ = address;
    // Never the page: the channel it names, even before it has arrived.
    subscribeUrl_ = address;
    rows_.Assign({});
    ListView_SetItemCountEx(lvItems(), 0, 0);
    SetItemText(IDC_PVCANCEL, "Cancel");
    EnableItem(IDC_PVSUBSCRIBE, false);
    SetItemText(IDC_PVDESCRIPTION, pageNote_ + "Previewing it...");
    SetTextW(Item(IDC_PVPANE), {});
    StartFetch();
}

void TfrmPreview::ShowChoices(const std::vector<TNamedChannel>& channels, const TChannelOutcome& outcome) {
    choices_ = channels;
    std::vector<TPreviewRow> rows;
    for (const TNamedChannel& c : channels) {
        TPreviewRow row;
        row.Link = Wide(c.Address);
        row.LinkCell = Wide(SingleLine(c.Address));
        row.Title = c.Title.empty() ? row.LinkCell : Wide(SingleLine(c.Title));
        row.Description = Wide(c.Type);
        row.Text = PaneText(row.Title, {}, row.LinkCell, c.Type);
        rows.push_back(std::move(row));
    }
    rows_.Assign(std::move(rows));
    const HWND lv = lvItems();
    ListView_SetItemCountEx(lv, static_cast<int>(rows_.Count()), 0);
    FitColumns();
    InvalidateRect(lv, nullptr, TRUE);
    SetItemText(IDC_PVTITLE, title_);
    const std::string words = OutcomeWords(outcome, 0);
    SetItemText(IDC_PVDESCRIPTION, words + ": choose one to preview it (Enter or a double click).");
    channelText_.clear();
    SetTextW(Item(IDC_PVPANE), {});
    // Nothing to subscribe until a channel is chosen: never the page.
    EnableItem(IDC_PVSUBSCRIBE, false);
    SetStatus(words + ".");
}

void TfrmPreview::StopFetch() {
    if (!fetch_) return;
    // A fetch that another watches (a check of the same channel) goes on
    // for it.
    if (fetch_.use_count() == 1) fetch_->GiveUp();
    LoadingEnded();
}

void TfrmPreview::LoadingEnded() {
    if (Handle()) KillTimer(Handle(), kWatchTimer);
    fetch_.reset();  // given up or done: nobody waits for its thread
    // With fetch_ empty Loading() is false, so the next click on this button closes the window.
    SetItemText(IDC_PVCANCEL, "Close");
}

void TfrmPreview::ShowChannel(const TPreviewContent& content) {
    titleText_ = Wide(SingleLine(DecodeReferences(content.Title)));
    const std::wstring title = titleText_.empty() ? platform::Utf8ToWide(title_) : titleText_;
    // Every control is given a bounded text (see BoundedPaneText): the
    // channel may hold megabytes in one field.
    SetTextW(Item(IDC_PVTITLE), BoundedCellText(title));
    const std::string description = HtmlToText(content.Description);
    SetTextW(Item(IDC_PVDESCRIPTION), BoundedCellText(Wide(SingleLine(description))));
    channelText_ = BoundedPaneText(PaneText(title, {}, Wide(SingleLine(content.Link)), description));

    std::vector<TPreviewRow> rows;
    rows.reserve(content.Items.size());
    for (const TPreviewItem& item : content.Items) {
        const std::string& itemTitle = item.Title;
        const std::string& link = item.Link;
        const std::string text = HtmlToText(item.Description);
        TPreviewRow row;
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
        rows.push_back(std::move(row));
    }
    rows_.Assign(std::move(rows));
    const size_t shown = rows_.Count();

    const HWND lv = lvItems();
    SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
    ListView_SetItemCountEx(lv, static_cast<int>(shown), 0);
    FitDateColumn();
    SendMessageW(lv, WM_SETREDRAW, TRUE, 0);
    FitColumns();
    InvalidateRect(lv, nullptr, TRUE);
    shown_ = true;
    EnableItem(IDC_PVSUBSCRIBE, static_cast<bool>(OnSubscribe));
    SetStatus(ChannelStatusText(content, shown, NowSeconds()));
    ShowPane();
}

const TPreviewRow* TfrmPreview::SelectedRow() const {
    const int sel = ListView_GetNextItem(lvItems(), -1, LVNI_SELECTED);
    return sel < 0 ? nullptr : rows_.Row(static_cast<size_t>(sel));
}

void TfrmPreview::ShowPane() {
    const TPreviewRow* row = SelectedRow();
    SetTextW(Item(IDC_PVPANE), row ? row->Text : channelText_);
}

LRESULT TfrmPreview::lvItemsChange(NMHDR& n) {
    const auto& change = reinterpret_cast<NMLISTVIEW&>(n);
    if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) ShowPane();
    return 0;
}

LRESULT TfrmPreview::lvItemsRangeChange(NMHDR& n) {
    const auto& change = reinterpret_cast<NMLVODSTATECHANGE&>(n);
    if ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) ShowPane();
    return 0;
}

LRESULT TfrmPreview::lvItemsDataW(NMHDR& n) {
    FillCell(reinterpret_cast<NMLVDISPINFOW&>(n).item);
    return 0;
}

LRESULT TfrmPreview::lvItemsData(NMHDR& n) {
    // Only if the list asks in 8 bits after all: the letters of the ANSI
    // code page.
    FillCell(reinterpret_cast<NMLVDISPINFOA&>(n).item);
    return 0;
}

template <class TItem>
void TfrmPreview::FillCell(TItem& item) const {
    const TPreviewRow* row = item.iItem < 0 ? nullptr : rows_.Row(static_cast<size_t>(item.iItem));
    if (row && (item.mask & LVIF_TEXT) && item.iSubItem >= 0 && item.iSubItem < kPreviewColumnCount)
        PutCell(item.pszText, item.cchTextMax, PreviewCell(*row, static_cast<TPreviewColumn>(item.iSubItem)));
}

int TfrmPreview::FindRow(const std::wstring& text, UINT flags, int start) const {
    // Only a search by text can be answered: the rows have no item data.
    if (!(flags & (LVFI_STRING | LVFI_PARTIAL))) return -1;
    return rows_.Find(text, (flags & LVFI_PARTIAL) != 0, start < 0 ? 0 : static_cast<size_t>(start),
                      (flags & LVFI_WRAP) != 0);
}

LRESULT TfrmPreview::lvItemsFindW(NMHDR& n) {
    const auto& find = reinterpret_cast<NMLVFINDITEMW&>(n);
    return find.lvfi.psz ? FindRow(find.lvfi.psz, find.lvfi.flags, find.iStart) : -1;
}

LRESULT TfrmPreview::lvItemsFind(NMHDR& n) {
    const auto& find = reinterpret_cast<NMLVFINDITEMA&>(n);
    return find.lvfi.psz ? FindRow(platform::Widen(find.lvfi.psz, CP_ACP), find.lvfi.flags, find.iStart) : -1;
}

LRESULT TfrmPreview::lvItemsColumnClick(NMHDR& n) {
    const int column = reinterpret_cast<NMLISTVIEW&>(n).iSubItem;
    if (column < 0 || column >= kPreviewColumnCount) return 0;
    const HWND lv = lvItems();
    // The selection and the focus stay on their rows, wherever the sort
    // puts them.
    const int selected = rows_.IndexAt(static_cast<size_t>(ListView_GetNextItem(lv, -1, LVNI_SELECTED)));
    const int focused = rows_.IndexAt(static_cast<size_t>(ListView_GetNextItem(lv, -1, LVNI_FOCUSED)));
    rows_.ColumnClick(static_cast<TPreviewColumn>(column));
    if (focused >= 0)
        ListView_SetItemState(lv, rows_.PositionOf(static_cast<size_t>(focused)), LVIS_FOCUSED, LVIS_FOCUSED);
    if (selected >= 0)
        ListView_SetItemState(lv, rows_.PositionOf(static_cast<size_t>(selected)), LVIS_SELECTED, LVIS_SELECTED);
    InvalidateRect(lv, nullptr, FALSE);
    const HWND header = ListView_GetHeader(lv);
    for (int i = 0; i < kPreviewColumnCount; ++i) {
        HDITEMW h{};
        h.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
        h.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == rows_.SortColumn()) h.fmt |= rows_.SortDescending() ? HDF_SORTDOWN : HDF_SORTUP;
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

void TfrmPreview::SetStatus(const std::string& text) {
    SetItemText(IDC_PVSTATUS, text);
    RECT status{};
    if (!Handle() || !GetClientRect(Item(IDC_PVSTATUS), &status) || StatusHeight(status.right) == statusHeight_) return;
    RECT client;
    GetClientRect(Handle(), &client);
    FormResize(client.right, client.bottom);
}

void TfrmPreview::btnCancelClick() {
    // The first click during a download cancels it and leaves the window open; without a download
    // the click closes it.
    if (!Loading()) return Close();
    StopFetch();
    // For Stopped the text is "Cancelled." whatever the stage and the limits, so Starting is just
    // a filler here.
    ShowFailure(GaveUpText(TFetchVerdict::Stopped, TFetchStage::Starting, limits_));
}

void TfrmPreview::btnSubscribeClick() {
    if (OnSubscribe && !Choosing()) OnSubscribe(title_, subscribeUrl_);
}

void TfrmPreview::OpenSelected() {
    const TPreviewRow* row = SelectedRow();
    if (!row) return;
    if (Choosing()) {
        const std::string address = platform::Narrow(row->Link, CP_UTF8);
        const size_t count = choices_.size();
        return PreviewNamed(address,
                            "The page names " + std::to_string(count) + " channels; this one is " + address + ". ");
    }
    const std::wstring link = row->Link;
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
    // The row comes from the selection, as for Enter, not from the notification.
    OpenSelected();
    return 0;
}
