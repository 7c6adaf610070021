#include "app/Browser.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <vector>

#include "app/About.h"
#include "app/AddFeeds.h"
#include "app/ChannelChecker.h"
#include "app/HtmlHlp.h"
#include "app/Preview.h"
#include "app/Resources.h"
#include "news/XMLNews.h"
#include "platform/Clipboard.h"
#include "platform/ListColumns.h"
#include "platform/Module.h"
#include "platform/WideText.h"
#include "sidebar/Configuration.h"
#include "sidebar/HiddenWindow.h"
#include "text/Utf8.h"

namespace {

constexpr int kOuterWidth = 870, kOuterHeight = 640;
constexpr int kStatusHeight = 19;
constexpr int kFirstPanelWidth = 100;

constexpr platform::TListColumn kColumns[] = {{L"Name", 200}, {L"Description", 635}};
// A directory with folders shows them between the two, in the width the
// description gives up.
constexpr int kFolderWidth = 200;

constexpr COLORREF kTransparent = RGB(255, 0, 255);

// Posted by a preview's close: the preview is freed outside its own handlers.
constexpr UINT WM_PREVIEWCLOSED = WM_APP + 1;

// The timer that looks at the checks of channels while any runs, and how
// often: a check's limits are kept to it, and the list answers meanwhile.
constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT kCheckPollMs = 50;
// The Status column's width, taken from the description's.
constexpr int kStatusWidth = 220;

// One 16x16 image: a line through `points` (closed into an outline when
// `closed`) on a magenta background that the mask takes out.
platform::TBitmap DrawImage(HDC screen, COLORREF color, int width, const POINT* points, int count, bool closed) {
    const platform::TMemoryDC dc(CreateCompatibleDC(screen));
    platform::TBitmap bmp(CreateCompatibleBitmap(screen, 16, 16));
    const platform::TBrush back(CreateSolidBrush(kTransparent));
    const platform::TPen pen(CreatePen(PS_SOLID, width, color));
    if (!dc || !bmp || !back || !pen) return {};
    {
        // Everything is selected out again before the bitmap leaves the DC.
        const platform::TSelectObject withBitmap(dc.Get(), bmp.Get());
        const RECT all{0, 0, 16, 16};
        FillRect(dc.Get(), &all, back.Get());
        const platform::TSelectObject withPen(dc.Get(), pen.Get());
        const platform::TSelectObject withBrush(dc.Get(), GetStockObject(NULL_BRUSH));
        if (closed) Polygon(dc.Get(), points, count);
        else Polyline(dc.Get(), points, count);
    }
    return bmp;
}

void AddImage(HIMAGELIST il, const platform::TBitmap& bmp, const char* what) {
    if (!bmp || ImageList_AddMasked(il, bmp.Get(), kTransparent) < 0)
        throw std::runtime_error(std::string("Cannot draw the ") + what);
}

// The records hold UTF-8; the list asks for its cells in wide characters,
// and whoever asks in 8 bits gets them in the ANSI code page.
using platform::Narrow;
using platform::Utf8ToWide;
using platform::Widen;

// A record's text as UTF-8: bytes that are not UTF-8 read as the 8-bit
// functions read them.
std::string ReadRecordText(std::string_view text) {
    return IsValidUtf8(text) ? std::string(text) : platform::WideToUtf8(Widen(text));
}

// Two texts as the user's locale orders them, without regard to case.
int SystemTextOrder(std::wstring_view a, std::wstring_view b) {
    const int result = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                                      b.data(), static_cast<int>(b.size()));
    if (result == 0) return a.compare(b);  // the system could not compare them: by code units
    return result - CSTR_EQUAL;
}

// The sort key of that comparison, as bytes ("" when the system has none).
std::string SystemSortKey(std::wstring_view text) {
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    if (text.empty() || text.size() > INT_MAX / 8) return {};
    const int length = static_cast<int>(text.size());
    const int size = LCMapStringW(LOCALE_USER_DEFAULT, kFlags, text.data(), length, nullptr, 0);
    if (size <= 0) return {};
    std::string key(static_cast<std::size_t>(size), '\0');
    const int made = LCMapStringW(LOCALE_USER_DEFAULT, kFlags, text.data(), length,
                                  reinterpret_cast<LPWSTR>(key.data()), size);
    if (made <= 0) return {};
    key.resize(static_cast<std::size_t>(made));
    while (!key.empty() && key.back() == '\0') key.pop_back();  // the end mark: all keys have it
    return key;
}

// Text into a buffer of `size` characters the list view gave, cut to fit.
void PutText(char* buffer, int size, const std::wstring& text) { lstrcpynA(buffer, Narrow(text).c_str(), size); }
void PutText(wchar_t* buffer, int size, const std::wstring& text) { lstrcpynW(buffer, text.c_str(), size); }
int TextLength(const char* text) { return lstrlenA(text); }
int TextLength(const wchar_t* text) { return lstrlenW(text); }

// What the list view asks of a row: the record's title, description or
// folder as shown, and the mark when the channel is in the sidebar already.
template <class TItem>
void FillRow(const TChannelRec* rec, const TBrowserRows& rows, const TChannelFolders* folders, bool marked,
             TItem& item) {
    if (!rec) return;
    const TShownRow& row = rows.Of(*rec);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        // A path is written out only for the cell that shows it.
        if (item.iSubItem == kFolderColumn)
            PutText(item.pszText, item.cchTextMax,
                    folders ? Utf8ToWide(rows.CellText(folders->Of(*rec))) : std::wstring());
        else
            PutText(item.pszText, item.cchTextMax, item.iSubItem == 0 ? row.Title.Text : row.Description.Text);
    }
    if (item.mask & LVIF_IMAGE) item.iImage = marked && item.iSubItem == 0 ? kSubscribedImage : -1;
}

// The tip of a row: a row whose text is cut short comes with that text in
// the buffer, and the note goes on a line of its own below it.
template <class TTip>
void FillTip(TTip& tip, const std::string& note) {
    if (note.empty() || !tip.pszText || tip.cchTextMax <= 0) return;
    // The note names tabs, whose titles the configuration holds in UTF-8.
    const std::wstring wide = Utf8ToWide(note);
    const int used = (tip.dwFlags & LVGIT_UNFOLDED) ? 0 : TextLength(tip.pszText);
    if (used == 0) return PutText(tip.pszText, tip.cchTextMax, wide);
    if (used + 2 < tip.cchTextMax) PutText(tip.pszText + used, tip.cchTextMax - used, L"\r\n" + wide);
}

}  // namespace

platform::TImageList CreateSortImages() {
    platform::TImageList il(ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1));
    if (!il) throw std::runtime_error("Cannot create the sort images");
    const platform::TWindowDC screen(nullptr);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const POINT up[] = {{3, 11}, {12, 11}, {7, 3}, {8, 3}};
    const POINT down[] = {{3, 4}, {12, 4}, {8, 12}, {7, 12}};
    AddImage(il.Get(), DrawImage(screen.Get(), shadow, 1, up, 4, true), "sort images");
    AddImage(il.Get(), DrawImage(screen.Get(), shadow, 1, down, 4, true), "sort images");
    return il;
}

void AddSubscribedImage(HIMAGELIST images) {
    if (ImageList_GetImageCount(images) != kSubscribedImage)
        throw std::logic_error("The subscribed mark must follow the two sort images");
    const platform::TWindowDC screen(nullptr);
    const POINT tick[] = {{3, 8}, {6, 11}, {12, 4}};
    AddImage(images, DrawImage(screen.Get(), RGB(0, 128, 0), 2, tick, 3, false), "subscribed mark");
}

TfrmBrowser::TfrmBrowser() : TForm(IDD_BROWSER), rows_(SystemTextOrder, ReadRecordText, SystemSortKey) {
    OnNotify(IDC_LVBROWSER, LVN_GETDISPINFOA, &TfrmBrowser::lvBrowserData);
    OnNotify(IDC_LVBROWSER, LVN_GETDISPINFOW, &TfrmBrowser::lvBrowserDataW);
    OnNotify(IDC_LVBROWSER, LVN_COLUMNCLICK, &TfrmBrowser::lvBrowserColumnClick);
    OnNotify(IDC_LVBROWSER, LVN_ITEMCHANGED, &TfrmBrowser::lvBrowserChange);
    OnNotify(IDC_LVBROWSER, LVN_ODSTATECHANGED, &TfrmBrowser::lvBrowserChange);
    OnNotify(IDC_LVBROWSER, NM_DBLCLK, &TfrmBrowser::lvBrowserDblClick);
    OnNotify(IDC_LVBROWSER, LVN_GETINFOTIPA, &TfrmBrowser::lvBrowserInfoTip);
    OnNotify(IDC_LVBROWSER, LVN_GETINFOTIPW, &TfrmBrowser::lvBrowserInfoTipW);
    OnNotify(IDC_LVBROWSER, LVN_ODFINDITEMA, &TfrmBrowser::lvBrowserFindItem);
    OnNotify(IDC_LVBROWSER, LVN_ODFINDITEMW, &TfrmBrowser::lvBrowserFindItemW);
    OnCommand(IDM_SUBSCRIBE, &TfrmBrowser::mnuSubscribeClick);
    OnCommand(IDM_COPY, &TfrmBrowser::CopySelected);
    OnCommand(IDM_PREVIEW, &TfrmBrowser::mnuPreviewClick);
    OnCommand(IDM_CHECK, &TfrmBrowser::mnuCheckClick);
    OnCommand(IDM_SELECTALL, &TfrmBrowser::SelectAll);
    OnCommand(IDM_HELP, &TfrmBrowser::mnuHelpClick);
    OnCommand(IDM_ABOUT, &TfrmBrowser::mnuAboutClick);
    // Enter that the dialog manager turns into IDOK subscribes like the
    // shortcut; Esc does not close the window (the close command does).
    OnCommand(IDOK, &TfrmBrowser::ActivateSubscribe);
    OnCommand(IDCANCEL, [] {});
    OnCommand(IDM_POPUP, [this] { PopupAt(-1, -1); });
}

TfrmBrowser::~TfrmBrowser() = default;

void TfrmBrowser::FormCreate() {
    // The window and its controls first: if loading the configuration fails,
    // the creation ends and the window goes with everything made so far.
    SetWindowPos(Handle(), nullptr, 0, 0, kOuterWidth, kOuterHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterOnScreen();

    const HWND lv = lvBrowser();
    // The list asks for its cells, tips and finds in wide characters (see
    // HandleMessage): it was made by the 8-bit dialog functions, and 8-bit
    // cells would lose the letters of every other script.
    SendMessageW(lv, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(Handle()), NF_REQUERY);
    // The info tip tells which rows are in the sidebar already.
    constexpr DWORD kExStyle = LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP;
    ListView_SetExtendedListViewStyleEx(lv, kExStyle, kExStyle);
    ilSortTypes_ = CreateSortImages();
    AddSubscribedImage(ilSortTypes_.Get());
    ListView_SetImageList(lv, ilSortTypes_.Get(), LVSIL_SMALL);
    Header_SetImageList(ListView_GetHeader(lv), ilSortTypes_.Get());
    if (!platform::InsertListColumns(lv, kColumns)) throw std::runtime_error("Cannot add the list columns");
    ApplyHeaderImages();

    pmBrowserMenu_.Reset(LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_PMBROWSER)));
    if (!pmBrowserMenu_) throw std::runtime_error("Cannot load the browser's menu");
    pmBrowser_ = GetSubMenu(pmBrowserMenu_.Get(), 0);
    SetMenuDefaultItem(pmBrowser_, IDM_SUBSCRIBE, FALSE);
    // Space stays with the list: it is part of what type to find takes.
    SetShortcuts({{VK_RETURN, 0, IDM_SUBSCRIBE},
                  {'C', FCONTROL, IDM_COPY},
                  {VK_INSERT, FCONTROL, IDM_COPY},
                  {'P', FCONTROL, IDM_PREVIEW},
                  {VK_F5, 0, IDM_CHECK},
                  {'A', FCONTROL, IDM_SELECTALL},
                  {VK_F1, 0, IDM_HELP},
                  {VK_APPS, 0, IDM_POPUP},
                  {VK_F10, FSHIFT, IDM_POPUP}});

    RECT client;
    GetClientRect(Handle(), &client);
    FormResize(client.right, client.bottom);

    configuration_ = std::make_unique<TConfiguration>();
    configuration_->Load(false);
    RefreshMarks();
    hiddenWindow_ = std::make_unique<THiddenWindow>();
    hiddenWindow_->OnChange = [this](THiddenWindow& sender) { ConfigurationChanged(sender); };
}

void TfrmBrowser::FormShow() {
    // The limits are set between creation and showing.
    if (!checker_) checker_ = std::make_unique<TChannelChecker>(PreviewLimits, CheckTimeMs);
    platform::Application().SetTitle(platform::LoadResString(IDS_BROWSER_TITLE));
    if (Parser && BrowserColumnCount(*Parser) > sort_.ColumnCount()) AddFolderColumn();
    if (Parser) rows_.Assign(Parser->Channels);
    SortChannels();
    ListView_SetItemCountEx(lvBrowser(), ChannelCount(), LVSICF_NOINVALIDATEALL);
    UpdateStatus();
}

void TfrmBrowser::AddFolderColumn() {
    // Sub-item kFolderColumn, shown second: the other columns keep their
    // numbers, so Name and Description sort as they always do.
    const HWND lv = lvBrowser();
    if (!platform::InsertListColumn(lv, kFolderColumn, {L"Folder", kFolderWidth}))
        throw std::runtime_error("Cannot add the folder column");
    ListView_SetColumnWidth(lv, 1, kColumns[1].width - kFolderWidth);
    int order[] = {0, kFolderColumn, 1};
    ListView_SetColumnOrderArray(lv, 3, order);
    sort_ = TBrowserSort(3);
    ApplyHeaderImages();
}

void TfrmBrowser::FormDestroy() {
    // The previews first: each cancels its download and leaves its worker
    // nothing of ours.
    previews_.clear();
    // Every check given up at once: a worker stuck in the network finds its
    // fetch given up when it wakes, and touches nothing of ours.
    if (checker_) checker_->Stop();
    if (Handle()) KillTimer(Handle(), kCheckTimer);
    hiddenWindow_.reset();
    configuration_.reset();
}

void TfrmBrowser::FormResize(int clientWidth, int clientHeight) {
    // The bar does not size itself (CCS_NORESIZE): it keeps its own height
    // whatever the font, along the bottom edge; the list takes the rest.
    const HWND sb = sbStatus();
    if (!sb) return;
    const int barTop = std::max(0, clientHeight - kStatusHeight);
    MoveWindow(sb, 0, barTop, clientWidth, kStatusHeight, TRUE);
    int parts[] = {kFirstPanelWidth, -1};
    SendMessageA(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    MoveWindow(lvBrowser(), 0, 0, clientWidth, barTop, TRUE);
}

bool TfrmBrowser::FormContextMenu(HWND target, int x, int y) {
    if (target != lvBrowser()) return false;
    PopupAt(x, y);
    return true;
}

void TfrmBrowser::PopupAt(int x, int y) {
    if (x == -1 && y == -1) {
        // From the keyboard: under the selected row, or at the list's corner.
        const HWND lv = lvBrowser();
        POINT p{4, 4};
        RECT row;
        const int sel = SelectedIndex();
        if (sel >= 0 && ListView_GetItemRect(lv, sel, &row, LVIR_LABEL)) p = {row.left, row.bottom};
        ClientToScreen(lv, &p);
        x = p.x;
        y = p.y;
    }
    TrackPopupMenu(pmBrowser_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr);
}

int TfrmBrowser::ChannelCount() const { return Parser ? Parser->Channels.Count() : 0; }

const TChannelRec* TfrmBrowser::RecordAt(int index) const {
    if (index < 0 || index >= ChannelCount()) return nullptr;
    return &Parser->Channels[index];
}

int TfrmBrowser::SelectedIndex() const {
    // Several rows may be selected (for a check): the channel that Subscribe,
    // Preview and Copy take is the focused one among them, else the first.
    const HWND lv = lvBrowser();
    const int focused = ListView_GetNextItem(lv, -1, LVNI_FOCUSED);
    if (focused >= 0 && ListView_GetItemState(lv, focused, LVIS_SELECTED)) return focused;
    return ListView_GetNextItem(lv, -1, LVNI_SELECTED);
}

LRESULT TfrmBrowser::lvBrowserData(NMHDR& n) {
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA&>(n).item;
    const TChannelRec* rec = RecordAt(item.iItem);
    FillRow(rec, rows_, rec ? &Parser->Folders : nullptr, rec && subscribed_.Contains(rec->URL), item);
    if (rec && item.iSubItem == statusColumn_ && (item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        PutText(item.pszText, item.cchTextMax, platform::Utf8ToWide(StatusCell(rec)));
    return 0;
}

LRESULT TfrmBrowser::lvBrowserDataW(NMHDR& n) {
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(n).item;
    const TChannelRec* rec = RecordAt(item.iItem);
    FillRow(rec, rows_, rec ? &Parser->Folders : nullptr, rec && subscribed_.Contains(rec->URL), item);
    if (rec && item.iSubItem == statusColumn_ && (item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        PutText(item.pszText, item.cchTextMax, platform::Utf8ToWide(StatusCell(rec)));
    return 0;
}

std::string TfrmBrowser::MarkTip(int index) const {
    const TChannelRec* rec = RecordAt(index);
    const std::vector<std::string>* titles = rec ? subscribed_.Titles(rec->URL) : nullptr;
    return titles ? SubscribedTip(*titles, *subscribed_.URLs(rec->URL), rec->URL) : std::string();
}

LRESULT TfrmBrowser::lvBrowserInfoTip(NMHDR& n) {
    auto& tip = reinterpret_cast<NMLVGETINFOTIPA&>(n);
    FillTip(tip, RowTip(tip.iItem));
    return 0;
}

LRESULT TfrmBrowser::lvBrowserInfoTipW(NMHDR& n) {
    auto& tip = reinterpret_cast<NMLVGETINFOTIPW&>(n);
    FillTip(tip, RowTip(tip.iItem));
    return 0;
}

int TfrmBrowser::FindRow(const std::wstring& text, UINT flags, int start) const {
    // Only a search by text can be answered: the rows carry no item data
    // and have no positions of their own. A partial search is by text too.
    if (!Parser || !(flags & (LVFI_STRING | LVFI_PARTIAL))) return -1;
    return rows_.Find(Parser->Channels, text, (flags & LVFI_PARTIAL) != 0, start, (flags & LVFI_WRAP) != 0);
}

LRESULT TfrmBrowser::lvBrowserFindItem(NMHDR& n) {
    const auto& find = reinterpret_cast<NMLVFINDITEMA&>(n);
    return find.lvfi.psz ? FindRow(Widen(find.lvfi.psz), find.lvfi.flags, find.iStart) : -1;
}

LRESULT TfrmBrowser::lvBrowserFindItemW(NMHDR& n) {
    const auto& find = reinterpret_cast<NMLVFINDITEMW&>(n);
    return find.lvfi.psz ? FindRow(find.lvfi.psz, find.lvfi.flags, find.iStart) : -1;
}

LRESULT TfrmBrowser::lvBrowserColumnClick(NMHDR& n) {
    const int column = reinterpret_cast<NMLISTVIEW&>(n).iSubItem;
    sort_.ColumnClick(static_cast<uint8_t>(column));
    ApplyHeaderImages();
    SortChannels();
    return 0;
}

void TfrmBrowser::ApplyHeaderImages() {
    // The column and its header item both get the image: not every list view
    // passes a column's image flag on to its header (Wine's does not).
    const HWND header = ListView_GetHeader(lvBrowser());
    for (std::size_t i = 0; i < sort_.ColumnCount(); ++i) {
        const int image = sort_.HeaderImage(i);
        LVCOLUMNA c{};
        c.mask = LVCF_FMT | LVCF_IMAGE;
        c.fmt = LVCFMT_LEFT | (image >= 0 ? LVCFMT_IMAGE : 0);
        c.iImage = image;
        SendMessageA(lvBrowser(), LVM_SETCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
        HDITEMA h{};
        h.mask = HDI_FORMAT | HDI_IMAGE;
        h.fmt = HDF_LEFT | HDF_STRING | (image >= 0 ? HDF_IMAGE : 0);
        h.iImage = image;
        SendMessageA(header, HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&h));
    }
}

LRESULT TfrmBrowser::lvBrowserChange(NMHDR&) {
    UpdateStatus();
    return 0;
}

LRESULT TfrmBrowser::lvBrowserDblClick(NMHDR&) {
    ActivateSubscribe();
    return 0;
}

void TfrmBrowser::ActivateSubscribe() {
    if (SubscribeEnabled()) mnuSubscribeClick();
}

void TfrmBrowser::SortChannels() {
    if (Parser && checker_ && sort_.SortColumn() == statusColumn_)
        SortChannelsByHealth(Parser->Channels, [this](const std::string& url) { return checker_->Health(url); },
                             sort_.SortDescending());
    else if (Parser)
        rows_.Sort(*Parser, sort_.SortColumn(), sort_.SortDescending());
    InvalidateRect(lvBrowser(), nullptr, TRUE);
    // The selected row now shows another record: keep the status bar and the
    // Subscribe item about the record that Subscribe would take.
    UpdateStatus();
}

void TfrmBrowser::UpdateStatus() {
    const TChannelRec* selected = RecordAt(SelectedIndex());
    if (channelCountFormat_.empty()) {
        channelCountFormat_ = platform::LoadResString(IDS_CHANNEL_COUNT);
        hint_ = platform::LoadResString(IDS_BROWSER_HINT);
    }
    const std::string selectedURL = selected ? selected->URL.str() : std::string();
    const TBrowserStatus s = BrowserStatus(static_cast<std::size_t>(ChannelCount()),
                                           selected ? &selectedURL : nullptr, channelCountFormat_, hint_);
    selectionActive_ = s.SubscribeEnabled;
    const UINT state = MF_BYCOMMAND | (s.SubscribeEnabled ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(pmBrowser_, IDM_SUBSCRIBE, state);
    EnableMenuItem(pmBrowser_, IDM_PREVIEW, state);
    SendMessageA(sbStatus(), SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(s.ChannelsText.c_str()));
    // The URL is the directory's text, in UTF-8 (the hint is ASCII).
    SendMessageW(sbStatus(), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(Utf8ToWide(s.SelectionText).c_str()));
}

void TfrmBrowser::mnuSubscribeClick() {
    const TChannelRec* rec = RecordAt(SelectedIndex());
    if (!rec) return;
    // The dialog gets the title as the list shows it.
    Subscribe(rows_.CellText(rec->Title), rec->URL);
}

void TfrmBrowser::Subscribe(const std::string& recordTitle, const std::string& recordURL) {
    std::string title = recordTitle;
    const std::string url = recordURL;
    if (!SubscribeAllowed(url) || !ShowAddFeedsDialog(title, url)) return;
    try {
        SubscribeChannel(*configuration_, title, url);
    } catch (...) {
        // A failed save keeps the new tab in the list, and the next save
        // writes it: the mark shows it as the list holds it.
        RefreshMarks();
        throw;
    }
    RefreshMarks();
    hiddenWindow_->Broadcast();
}

void TfrmBrowser::mnuPreviewClick() {
    const TChannelRec* rec = RecordAt(SelectedIndex());
    if (!rec) return;  // the shortcut works with the item disabled too
    platform::FormPtr<TfrmPreview> preview(new TfrmPreview(rows_.CellText(rec->Title), rec->URL, PreviewLimits));
    preview->OnSubscribe = [this](const std::string& title, const std::string& url) { Subscribe(title, url); };
    // A channel being checked is not fetched again for its preview, nor
    // the other way round.
    if (checker_) preview->ShareFetch = [this](const std::string& url) {
        auto fetch = checker_->ShareFetch(url);
        KeepWatchingChecks();
        return fetch;
    };
    preview->OnClosed = [this](TfrmPreview& closed) {
        PostMessageA(Handle(), WM_PREVIEWCLOSED, 0, reinterpret_cast<LPARAM>(&closed));
    };
    previews_.reserve(previews_.size() + 1);  // no failure after the window exists
    preview->Create(Handle());
    preview->CenterOver(Handle());
    preview->Show();
    previews_.push_back(std::move(preview));
}

void TfrmBrowser::PreviewClosed(TfrmPreview* preview) {
    // Matched by address: a message about a preview already freed (the
    // browser closing meanwhile) finds nothing.
    const auto it = std::find_if(previews_.begin(), previews_.end(),
                                 [preview](const platform::FormPtr<TfrmPreview>& p) { return p.get() == preview; });
    if (it != previews_.end()) previews_.erase(it);
}

bool TfrmBrowser::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_NOTIFYFORMAT && lp == NF_QUERY && reinterpret_cast<HWND>(wp) == lvBrowser()) {
        result = NFR_UNICODE;
        return true;
    }
    if (msg == WM_TIMER && wp == kCheckTimer) {
        WatchChecks();
        result = 0;
        return true;
    }
    if (msg != WM_PREVIEWCLOSED) return false;
    PreviewClosed(reinterpret_cast<TfrmPreview*>(lp));
    result = 0;
    return true;
}

void TfrmBrowser::ConfigurationChanged(THiddenWindow&) {
    // Runs inside another window's broadcast. An error goes to the hidden
    // window's procedure, which answers the sender before it shows the box;
    // this window stays open, its marks on the tabs read before the error.
    try {
        configuration_->Load(false);
    } catch (...) {
        RefreshMarks();
        throw;
    }
    RefreshMarks();
}

void TfrmBrowser::RefreshMarks() {
    subscribed_.Assign(configuration_->Tabs);
    // Erased too: a row that loses its mark draws no image over the old one.
    InvalidateRect(lvBrowser(), nullptr, TRUE);
}

void TfrmBrowser::CopySelected() {
    const TChannelRec* rec = RecordAt(SelectedIndex());
    if (!rec) return;  // nothing selected: the clipboard keeps what it holds
    // Everything is made before the clipboard is emptied, so a failure
    // leaves it as it was. Plain text is the URL alone, so that it can be
    // pasted into an address bar; the system makes the Unicode text from it,
    // so the two cannot differ. The HTML carries the title too, as a link.
    const std::string url = Narrow(Utf8ToWide(rec->URL));
    const std::string html = ClipboardHtml(rows_.CellText(rec->Title), ReadRecordText(rec->URL));
    const UINT htmlFormat = RegisterClipboardFormatA("HTML Format");
    platform::TClipboard clipboard(Handle());
    clipboard.SetText(CF_TEXT, url);
    if (htmlFormat) clipboard.SetText(htmlFormat, html);
}

void TfrmBrowser::mnuHelpClick() {
    const std::string path = HelpTopicPath(configuration_ ? configuration_->SidebarPath() : std::string());
    HtmlHelp(nullptr, path, HH_DISPLAY_TOPIC_CMD, 0);
}

void TfrmBrowser::mnuAboutClick() { ShowAboutBox(); }

// --- The check of channels

void TfrmBrowser::SelectAll() {
    const HWND lv = lvBrowser();
    ListView_SetItemState(lv, -1, LVIS_SELECTED, LVIS_SELECTED);
    UpdateStatus();
}

std::vector<std::string> TfrmBrowser::ChannelsToCheck() const {
    const HWND lv = lvBrowser();
    std::vector<std::string> urls;
    for (int i = ListView_GetNextItem(lv, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(lv, i, LVNI_SELECTED))
        if (const TChannelRec* rec = RecordAt(i)) urls.push_back(rec->URL);
    if (!urls.empty()) return urls;
    // None selected: the rows the list shows now, whole or in part.
    const int top = ListView_GetTopIndex(lv);
    const int end = std::min(ChannelCount(), top + ListView_GetCountPerPage(lv) + 1);
    for (int i = std::max(0, top); i < end; ++i) urls.push_back(RecordAt(i)->URL);
    return urls;
}

void TfrmBrowser::mnuCheckClick() {
    if (!checker_ || !Parser || ChannelCount() == 0) return;
    checker_->Check(ChannelsToCheck());
    if (statusColumn_ < 0 && checker_->EverChecked()) AddStatusColumn();
    KeepWatchingChecks();
    WatchChecks();
}

void TfrmBrowser::KeepWatchingChecks() {
    if (watchingChecks_) return;
    if (!SetTimer(Handle(), kCheckTimer, kCheckPollMs, nullptr))
        throw std::runtime_error("Cannot watch the checks of the channels");
    watchingChecks_ = true;
}

void TfrmBrowser::WatchChecks() {
    if (!checker_) return;
    if (checker_->Poll()) {
        // A sort by status follows the states as they come: the selection
        // stays on its row only in the other sorts, so it is redrawn alone.
        InvalidateRect(lvBrowser(), nullptr, FALSE);
    }
    if (checker_->Idle() && checker_->FetchCount() == 0 && watchingChecks_) {
        KillTimer(Handle(), kCheckTimer);
        watchingChecks_ = false;
    }
}

void TfrmBrowser::AddStatusColumn() {
    // Added last, with the next sub-item: the other columns keep their
    // numbers and their sort, and the description gives up the width.
    const HWND lv = lvBrowser();
    const int column = static_cast<int>(sort_.ColumnCount());
    if (!platform::InsertListColumn(lv, column, {L"Status", kStatusWidth}))
        throw std::runtime_error("Cannot add the status column");
    ListView_SetColumnWidth(lv, 1, std::max(100, ListView_GetColumnWidth(lv, 1) - kStatusWidth));
    sort_.AddColumn();
    statusColumn_ = column;
    ApplyHeaderImages();
}

std::string TfrmBrowser::StatusCell(const TChannelRec* rec) const {
    const TChannelHealth* h = rec && checker_ ? checker_->Health(rec->URL) : nullptr;
    return h ? h->Cell : std::string();
}

std::string TfrmBrowser::HealthTip(int index) const {
    const TChannelRec* rec = RecordAt(index);
    const TChannelHealth* h = rec && checker_ ? checker_->Health(rec->URL) : nullptr;
    return h ? h->Detail : std::string();
}

std::string TfrmBrowser::RowTip(int index) const {
    const std::string marks = MarkTip(index), health = HealthTip(index);
    if (marks.empty() || health.empty()) return marks + health;
    return marks + "\r\n" + health;
}
