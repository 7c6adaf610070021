/*
 * Takes one channel preview from download to list: FormCreate lays the window out and starts the
 * worker, a timer has WatchFetch poll it, and the finished body is parsed and shown on the GUI
 * thread. The state everything turns on is fetch_: it is set while a download runs, and
 * LoadingEnded clears it together with the timer, whether the end was a result, a limit, Cancel or
 * closing. ShowChannel or ShowFailure then fills the window. OpenSelected relies on links_ having
 * the order of the rows.
 */
#include "app/Preview.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "app/WebLink.h"
#include "download/FetchWorker.h"
#include "platform/WideText.h"
#include "xml/XStream.h"

namespace {

constexpr int kClientWidth = 720, kClientHeight = 480;
constexpr int kMargin = 8;
constexpr int kTitleHeight = 20;
constexpr int kDescriptionHeight = 44;
constexpr int kButtonWidth = 75, kButtonHeight = 25;
constexpr UINT_PTR kWatchTimer = 1;
// Progress and Cancel answer within this; the limits are kept to it too.
constexpr UINT kWatchTickMs = 50;

struct TColumn {
    const wchar_t* caption;
    int width;
};
constexpr TColumn kColumns[] = {{L"Title", 230}, {L"Link", 200}, {L"Description", 260}};

// The decoding as the status line names it.
std::string DecodingName(const TTextDecoding& d) {
    std::string name = d.CodePage == kCodePageUtf8     ? "UTF-8"
                       : d.CodePage == kCodePageLatin1 ? "ISO-8859-1"
                       : d.CodePage == kCodePageAnsi   ? "the system's code page"
                                                       : "windows-" + std::to_string(d.CodePage);
    if (d.DeclaredUnknown) return "shown as " + name + " (the declared \"" + d.Declared + "\" is not read)";
    return name;
}

void SetTextW(HWND h, const std::wstring& text) { SetWindowTextW(h, text.c_str()); }

}  // namespace

std::wstring DecodeText(const std::string& bytes, unsigned codePage) {
    if (codePage != kCodePageAnsi) {
        // An empty result for bytes that are not empty is taken as a failed conversion and leads
        // to the ANSI try below; empty input returns at once.
        std::wstring w = platform::Widen(bytes, codePage);
        if (!w.empty() || bytes.empty()) return w;
    }
    return platform::Widen(bytes, CP_ACP);
}

TfrmPreview::TfrmPreview(std::string title, std::string url, const TFetchLimits& limits)
    : TForm(IDD_PREVIEW), title_(std::move(title)), url_(std::move(url)), limits_(limits) {
    OpenLink = OpenInDefaultBrowser;
    OnCommand(IDC_PVCANCEL, &TfrmPreview::btnCancelClick);
    OnCommand(IDC_PVSUBSCRIBE, &TfrmPreview::btnSubscribeClick);
    // Enter, which the dialog manager turns into IDOK, opens the selected link.
    OnCommand(IDOK, &TfrmPreview::OpenSelected);
    OnNotify(IDC_PVITEMS, NM_DBLCLK, &TfrmPreview::lvItemsDblClick);
}

// Does nothing when FormDestroy has already stopped the download.
TfrmPreview::~TfrmPreview() { StopFetch(); }

std::weak_ptr<const void> TfrmPreview::FetchState() const noexcept {
    // Without a download this is an empty weak_ptr, which counts as expired.
    return fetch_ ? fetch_->SharedState() : std::weak_ptr<const void>{};
}

HANDLE TfrmPreview::WorkerThread() const noexcept { return fetch_ ? fetch_->ThreadHandle() : nullptr; }

void TfrmPreview::FormCreate() {
    SetCaption(title_.empty() ? std::string("Preview") : title_ + " - Preview");
    SetClientSize(kClientWidth, kClientHeight);
    SetItemFont(IDC_PVTITLE, "Tahoma", -13, true);
    const HWND lv = lvItems();
    ListView_SetExtendedListViewStyleEx(lv, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        c.cx = kColumns[i].width;
        c.pszText = const_cast<wchar_t*>(kColumns[i].caption);
        c.iSubItem = i;
        // The message answers with the new column's index, or -1 when it fails, so any answer but
        // i ends the creation.
        if (SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c)) != i)
            throw std::runtime_error("Cannot add the preview's columns");
    }
    RECT client;
    GetClientRect(Handle(), &client);
    FormResize(client.right, client.bottom);
    EnableItem(IDC_PVSUBSCRIBE, false);
    SetItemText(IDC_PVTITLE, title_);
    SetItemText(IDC_PVDESCRIPTION, url_);
    // Must come last: with an empty URL it calls ShowFailure at once, whose texts have to replace
    // the title and address set above.
    StartFetch();
}

void TfrmPreview::FormDestroy() {
    StopFetch();
    KillTimer(Handle(), kWatchTimer);
}

// Stacks title, description and list from the top and hangs the buttons from the bottom. At 720 x
// 480 the buttons start at 480 - 8 - 25 = 447 and the list at 8 + 20 + 4 + 44 + 4 = 80, which
// leaves it 447 - 8 - 80 = 359 high. The max calls keep widths and heights from going negative in
// a very small window.
void TfrmPreview::FormResize(int w, int h) {
    const int buttonsTop = std::max(0, h - kMargin - kButtonHeight);
    const int listTop = kMargin + kTitleHeight + 4 + kDescriptionHeight + 4;
    SetItemBounds(IDC_PVTITLE, kMargin, kMargin, std::max(0, w - 2 * kMargin), kTitleHeight);
    SetItemBounds(IDC_PVDESCRIPTION, kMargin, kMargin + kTitleHeight + 4, std::max(0, w - 2 * kMargin),
                  kDescriptionHeight);
    SetItemBounds(IDC_PVITEMS, kMargin, listTop, std::max(0, w - 2 * kMargin),
                  std::max(0, buttonsTop - kMargin - listTop));
    SetItemBounds(IDC_PVCANCEL, w - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    SetItemBounds(IDC_PVSUBSCRIBE, w - 2 * (kMargin + kButtonWidth), buttonsTop, kButtonWidth, kButtonHeight);
    SetItemBounds(IDC_PVSTATUS, kMargin, buttonsTop + 5, std::max(0, w - 2 * (kMargin + kButtonWidth) - 2 * kMargin),
                  kButtonHeight - 5);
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
    // The timer is set before Start, so that a failure here leaves no thread running that nobody
    // polls.
    if (!SetTimer(Handle(), kWatchTimer, kWatchTickMs, nullptr)) {
        fetch_.reset();  // never started: nothing to wait for
        throw std::runtime_error("Cannot watch the preview's download");
    }
    SetStatus(FetchProgressText(TFetchStage::Starting, 0));
    fetch_->Start(url_);
}

void TfrmPreview::WatchFetch() {
    // A timer message already queued when the timer is killed still arrives, and finds no download
    // here.
    if (!fetch_) return;
    const TFetchLook look = fetch_->Poll();
    switch (look.End) {
        case TFetchLook::TEnd::Running:
            return SetStatus(FetchProgressText(look.Stage, look.BodyBytes));
        case TFetchLook::TEnd::GivenUp:
            // The look is a copy, so its verdict and stage can still be read once the worker
            // object is gone.
            LoadingEnded();
            return ShowFailure(GaveUpText(look.Verdict, look.Stage, limits_));
        case TFetchLook::TEnd::Done:
            break;
    }
    // Taken out of fetch_ so that the body outlives LoadingEnded, which empties it. Should the
    // reading below throw, the window is already out of its loading state.
    const std::unique_ptr<TFetchWorker> done = std::move(fetch_);
    LoadingEnded();
    if (!done->Fetched()) return ShowFailure(FetchFailureText(done->Outcome(), limits_));
    SetStatus("Reading the channel...");
    const TPreviewContent content = ReadChannel(done->Body());
    if (!content.Read) return ShowFailure(content.Failure);
    ShowChannel(content);
}

void TfrmPreview::StopFetch() {
    if (!fetch_) return;
    // GiveUp has to come before LoadingEnded, which drops the worker object.
    fetch_->GiveUp();
    LoadingEnded();
}

void TfrmPreview::LoadingEnded() {
    if (Handle()) KillTimer(Handle(), kWatchTimer);
    fetch_.reset();  // given up or done: nobody waits for its thread
    // With fetch_ empty Loading() is false, so the next click on this button closes the window.
    SetItemText(IDC_PVCANCEL, "Close");
}

void TfrmPreview::ShowChannel(const TPreviewContent& content) {
    const unsigned cp = content.Decoding.CodePage;
    titleText_ = DecodeText(content.Title, cp);
    // The directory's title stands in when the channel has none, and is read as ANSI because it
    // comes from the directory, not from the channel's text. In that case titleText_ stays empty.
    SetTextW(Item(IDC_PVTITLE), titleText_.empty() ? DecodeText(title_, kCodePageAnsi) : titleText_);
    SetTextW(Item(IDC_PVDESCRIPTION), DecodeText(content.Description, cp));

    const HWND lv = lvItems();
    // Stops repainting while the rows go in. It is turned on again after the loop, which an early
    // break reaches too.
    SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
    links_.clear();
    links_.reserve(content.Items.size());
    int row = 0;
    for (const TPreviewItem& item : content.Items) {
        std::wstring texts[] = {DecodeText(item.Title, cp), DecodeText(item.Link, cp),
                                DecodeText(item.Description, cp)};
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = row;
        it.pszText = texts[0].data();
        // A row that fails or lands elsewhere ends the list, since links_ is looked up by row
        // number. The status line then tells of it: 12 rows out of 40 read "12 of 40 items".
        if (SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)) != row) break;
        for (int sub = 1; sub < 3; ++sub) {
            LVITEMW s{};
            // This message takes the row from wParam, so the structure carries just the column and
            // the text.
            s.iSubItem = sub;
            s.pszText = texts[sub].data();
            SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&s));
        }
        // Moved only after the control has been given the text, which it copies.
        links_.push_back(std::move(texts[1]));
        ++row;
    }
    SendMessageW(lv, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(lv, nullptr, TRUE);
    shown_ = true;
    EnableItem(IDC_PVSUBSCRIBE, static_cast<bool>(OnSubscribe));
    const std::string count = ItemCountText(static_cast<size_t>(row), content.TotalItems);
    SetStatus(content.Format + " channel, " + count + ", " + DecodingName(content.Decoding) + ".");
}

void TfrmPreview::ShowFailure(const std::string& why) {
    SetItemText(IDC_PVTITLE, "Nothing to show");
    SetItemText(IDC_PVDESCRIPTION, why);
    SetStatus("");
    // A channel that cannot be previewed may still be subscribed.
    EnableItem(IDC_PVSUBSCRIBE, static_cast<bool>(OnSubscribe));
}

void TfrmPreview::SetStatus(const std::string& text) { SetItemText(IDC_PVSTATUS, text); }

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
    if (OnSubscribe) OnSubscribe(title_, url_);
}

void TfrmPreview::OpenSelected() {
    const int sel = ListView_GetNextItem(lvItems(), -1, LVNI_SELECTED);
    // Covers both no selection (-1) and a list that has no rows yet, when links_ is empty.
    if (sel < 0 || sel >= static_cast<int>(links_.size())) return;
    const std::wstring& link = links_[static_cast<size_t>(sel)];
    if (link.empty()) return SetStatus("This item has no link.");
    const TWebLink web = OpenableWebLink(link);
    if (web.Url.empty()) return SetStatus("Not opened: " + web.Refusal + ".");
    // The status line shows the very string the browser is given (printable
    // ASCII, so the same in every code page), before and after.
    const std::string shown = platform::Narrow(web.Url);
    SetStatus("Opening " + shown + "...");
    // Paints the status line now, since no paint message is handled until OpenLink returns.
    UpdateWindow(Item(IDC_PVSTATUS));
    if (!OpenLink || !OpenLink(web.Url)) return SetStatus("Could not open " + shown + ".");
    SetStatus("Opened " + shown + " in the default browser.");
}

LRESULT TfrmPreview::lvItemsDblClick(NMHDR&) {
    // The row comes from the selection, as for Enter, not from the notification.
    OpenSelected();
    return 0;
}
