#include "app/Browser.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/About.h"
#include "app/AddFeeds.h"
#include "app/HtmlHlp.h"
#include "app/Resources.h"
#include "news/XMLNews.h"
#include "platform/Module.h"
#include "sidebar/Configuration.h"
#include "sidebar/HiddenWindow.h"

namespace {

constexpr int kOuterWidth = 870, kOuterHeight = 640;
constexpr int kStatusHeight = 19;
constexpr int kFirstPanelWidth = 100;

struct TColumn {
    const char* caption;
    int width;
};
constexpr TColumn kColumns[] = {{"Name", 200}, {"Description", 635}};

constexpr COLORREF kTransparent = RGB(255, 0, 255);

// One 16x16 triangle on a magenta background that the mask takes out.
platform::TBitmap DrawTriangle(HDC screen, bool up) {
    const platform::TMemoryDC dc(CreateCompatibleDC(screen));
    platform::TBitmap bmp(CreateCompatibleBitmap(screen, 16, 16));
    const platform::TBrush back(CreateSolidBrush(kTransparent));
    const platform::TPen pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
    if (!dc || !bmp || !back || !pen) return {};
    {
        // Everything is selected out again before the bitmap leaves the DC.
        const platform::TSelectObject withBitmap(dc.Get(), bmp.Get());
        const RECT all{0, 0, 16, 16};
        FillRect(dc.Get(), &all, back.Get());
        const platform::TSelectObject withPen(dc.Get(), pen.Get());
        const platform::TSelectObject withBrush(dc.Get(), GetStockObject(NULL_BRUSH));
        const POINT upPts[] = {{3, 11}, {12, 11}, {7, 3}, {8, 3}};
        const POINT downPts[] = {{3, 4}, {12, 4}, {8, 12}, {7, 12}};
        Polygon(dc.Get(), up ? upPts : downPts, 4);
    }
    return bmp;
}

// A cell's text in the character set the list view asked in (it asks in
// both, depending on who draws).
void PutText(LVITEMA& item, const std::string& text) {
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
}

void PutText(LVITEMW& item, const std::string& text) {
    const int len = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), item.pszText,
                                        item.cchTextMax - 1);
    item.pszText[std::max(0, len)] = L'\0';
}

// What the list view asks of a row: the record's title or description, and
// no image.
template <class TItem>
void FillRow(const TChannelRec* rec, TItem& item) {
    if (!rec) return;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        PutText(item, item.iSubItem == 0 ? rec->Title : rec->Description);
    if (item.mask & LVIF_IMAGE) item.iImage = -1;
}

}  // namespace

platform::TImageList CreateSortImages() {
    platform::TImageList il(ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0));
    if (!il) throw std::runtime_error("Cannot create the sort images");
    const platform::TWindowDC screen(nullptr);
    for (bool up : {true, false}) {
        const platform::TBitmap bmp = DrawTriangle(screen.Get(), up);
        if (!bmp || ImageList_AddMasked(il.Get(), bmp.Get(), kTransparent) < 0)
            throw std::runtime_error("Cannot draw the sort images");
    }
    return il;
}

TfrmBrowser::TfrmBrowser() : TForm(IDD_BROWSER) {
    OnNotify(IDC_LVBROWSER, LVN_GETDISPINFOA, &TfrmBrowser::lvBrowserData);
    OnNotify(IDC_LVBROWSER, LVN_GETDISPINFOW, &TfrmBrowser::lvBrowserDataW);
    OnNotify(IDC_LVBROWSER, LVN_COLUMNCLICK, &TfrmBrowser::lvBrowserColumnClick);
    OnNotify(IDC_LVBROWSER, LVN_ITEMCHANGED, &TfrmBrowser::lvBrowserChange);
    OnNotify(IDC_LVBROWSER, LVN_ODSTATECHANGED, &TfrmBrowser::lvBrowserChange);
    OnNotify(IDC_LVBROWSER, NM_DBLCLK, &TfrmBrowser::lvBrowserDblClick);
    OnCommand(IDM_SUBSCRIBE, &TfrmBrowser::mnuSubscribeClick);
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
    ListView_SetExtendedListViewStyleEx(lv, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    ilSortTypes_ = CreateSortImages();
    ListView_SetImageList(lv, ilSortTypes_.Get(), LVSIL_SMALL);
    Header_SetImageList(ListView_GetHeader(lv), ilSortTypes_.Get());
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = kColumns[i].width;
        c.pszText = const_cast<char*>(kColumns[i].caption);
        c.iSubItem = i;
        if (SendMessageA(lv, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c)) != i)
            throw std::runtime_error("Cannot add the list columns");
    }
    ApplyHeaderImages();

    pmBrowserMenu_.Reset(LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_PMBROWSER)));
    if (!pmBrowserMenu_) throw std::runtime_error("Cannot load the browser's menu");
    pmBrowser_ = GetSubMenu(pmBrowserMenu_.Get(), 0);
    SetMenuDefaultItem(pmBrowser_, IDM_SUBSCRIBE, FALSE);
    SetShortcuts({{VK_RETURN, 0, IDM_SUBSCRIBE},
                  {VK_F1, 0, IDM_HELP},
                  {VK_APPS, 0, IDM_POPUP},
                  {VK_F10, FSHIFT, IDM_POPUP}});

    RECT client;
    GetClientRect(Handle(), &client);
    FormResize(client.right, client.bottom);

    configuration_ = std::make_unique<TConfiguration>();
    configuration_->Load(false);
    hiddenWindow_ = std::make_unique<THiddenWindow>();
    hiddenWindow_->OnChange = [this](THiddenWindow& sender) { ConfigurationChanged(sender); };
}

void TfrmBrowser::FormShow() {
    platform::Application().SetTitle(platform::LoadResString(IDS_BROWSER_TITLE));
    SortChannels();
    ListView_SetItemCountEx(lvBrowser(), ChannelCount(), LVSICF_NOINVALIDATEALL);
    UpdateStatus();
}

void TfrmBrowser::FormDestroy() {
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
    return ListView_GetNextItem(lvBrowser(), -1, LVNI_SELECTED);
}

LRESULT TfrmBrowser::lvBrowserData(NMHDR& n) {
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA&>(n).item;
    FillRow(RecordAt(item.iItem), item);
    return 0;
}

LRESULT TfrmBrowser::lvBrowserDataW(NMHDR& n) {
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(n).item;
    FillRow(RecordAt(item.iItem), item);
    return 0;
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

bool TfrmBrowser::SubscribeEnabled() const {
    const UINT state = GetMenuState(pmBrowser_, IDM_SUBSCRIBE, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void TfrmBrowser::ActivateSubscribe() {
    if (SubscribeEnabled()) mnuSubscribeClick();
}

void TfrmBrowser::SortChannels() {
    if (Parser) SortChannelRecList(Parser->Channels, sort_.SortColumn(), sort_.SortDescending());
    InvalidateRect(lvBrowser(), nullptr, TRUE);
    // The selected row now shows another record: keep the status bar and the
    // Subscribe item about the record that Subscribe would take.
    UpdateStatus();
}

void TfrmBrowser::UpdateStatus() {
    const TChannelRec* selected = RecordAt(SelectedIndex());
    const TBrowserStatus s =
        BrowserStatus(static_cast<std::size_t>(ChannelCount()), selected ? &selected->URL : nullptr,
                      platform::LoadResString(IDS_CHANNEL_COUNT), platform::LoadResString(IDS_BROWSER_HINT));
    EnableMenuItem(pmBrowser_, IDM_SUBSCRIBE, MF_BYCOMMAND | (s.SubscribeEnabled ? MF_ENABLED : MF_GRAYED));
    SendMessageA(sbStatus(), SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(s.ChannelsText.c_str()));
    SendMessageA(sbStatus(), SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(s.SelectionText.c_str()));
}

void TfrmBrowser::mnuSubscribeClick() {
    const TChannelRec* rec = RecordAt(SelectedIndex());
    if (!rec) return;
    std::string title = rec->Title;
    const std::string url = rec->URL;
    if (!ShowAddFeedsDialog(title, url)) return;
    SubscribeChannel(*configuration_, title, url);
    hiddenWindow_->Broadcast();
}

void TfrmBrowser::ConfigurationChanged(THiddenWindow&) {
    // Runs inside another window's broadcast. An error goes to the hidden
    // window's procedure, which answers the sender before it shows the box;
    // this window stays open.
    configuration_->Load(false);
}

void TfrmBrowser::mnuHelpClick() {
    const std::string path = HelpTopicPath(configuration_ ? configuration_->SidebarPath() : std::string());
    HtmlHelp(nullptr, path, HH_DISPLAY_TOPIC_CMD, 0);
}

void TfrmBrowser::mnuAboutClick() { ShowAboutBox(); }
