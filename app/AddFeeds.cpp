#include "app/AddFeeds.h"

#include <stdexcept>

#include "app/BrowserLogic.h"
#include "app/BrowserRes.h"
#include "app/WebLink.h"
#include "platform/WideText.h"

namespace {

// The dialog's layout in client pixels.
constexpr int kClientWidth = 458, kClientHeight = 154;
constexpr platform::TControlBounds kLayout[] = {
    {IDC_LABEL1, 16, 8, 300, 14},
    {IDC_LABEL2, 16, 40, 38, 14},
    {IDC_EDTITLE, 56, 40, 385, 21},
    {IDC_LABEL3, 16, 72, 38, 14},
    {IDC_EDURL, 56, 72, 385, 21},
    {IDOK, 272, 120, 75, 25},
    {IDCANCEL, 368, 120, 75, 25},
};

constexpr char kRefusedCaption[] = "Cannot add XML news channel to sidebar";

// The template's edit boxes are made by the 8-bit dialog functions, and an
// 8-bit edit control keeps its text in the ANSI code page, which would lose
// the letters of every other script. Each is made again, in its place, by
// the wide-character call: same id, styles, font and place in the tab order.
void RemakeAsWideEdit(HWND dialog, int id) {
    const HWND old = GetDlgItem(dialog, id);
    if (!old) throw std::runtime_error("The subscribe dialog has no edit box " + std::to_string(id));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(old, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(old, GWL_EXSTYLE));
    const HWND wide = CreateWindowExW(exStyle, L"EDIT", L"", style, 0, 0, 0, 0, dialog,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                      nullptr);
    if (!wide) throw std::runtime_error("Cannot make the subscribe dialog's edit box");
    SendMessageW(wide, WM_SETFONT, static_cast<WPARAM>(SendMessageW(old, WM_GETFONT, 0, 0)), FALSE);
    SetWindowPos(wide, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(old);
}

}  // namespace

TfrmAddFeeds::TfrmAddFeeds() : TForm(IDD_ADDFEEDS) {
    OnCommand(IDC_EDTITLE, EN_CHANGE, &TfrmAddFeeds::edTitleChange);
    OnCommand(IDOK, &TfrmAddFeeds::btnOKClick);
}

void TfrmAddFeeds::FormCreate() {
    RemakeAsWideEdit(Handle(), IDC_EDTITLE);
    RemakeAsWideEdit(Handle(), IDC_EDURL);
    ApplyLayout(kClientWidth, kClientHeight, kLayout);
    SetItemFont(IDC_LABEL1, "Tahoma", -11, true);
}

std::string TfrmAddFeeds::ItemTextUtf8(int id) const {
    const HWND h = Item(id);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
    return platform::WideToUtf8(text);
}

void TfrmAddFeeds::SetItemTextUtf8(int id, const std::string& text) {
    SetWindowTextW(Item(id), platform::Utf8ToWide(text).c_str());
}

void TfrmAddFeeds::FormShow() {
    UpdateOKButton();
    // Centred over the main window (the browser) when there is one.
    platform::TForm* main = platform::Application().MainForm();
    CenterOver(main && main != this ? main->Handle() : nullptr);
}

void TfrmAddFeeds::edTitleChange() { UpdateOKButton(); }

void TfrmAddFeeds::btnOKClick() {
    // Enter reaches us even when the dialog manager lets it through with OK
    // disabled; the rule decides, not the key.
    if (!AddFeedsOKEnabled(ItemTextUtf8(IDC_EDTITLE), ItemTextUtf8(IDC_EDURL))) return;
    SetModalResult(IDOK);
}

void TfrmAddFeeds::UpdateOKButton() {
    const bool enabled = AddFeedsOKEnabled(ItemTextUtf8(IDC_EDTITLE), ItemTextUtf8(IDC_EDURL));
    if (!enabled && GetFocus() == Item(IDOK)) SendMessageA(Handle(), WM_NEXTDLGCTL, 0, FALSE);
    EnableItem(IDOK, enabled);
}

bool ShowAddFeedsDialog(std::string& title, const std::string& url) {
    auto dialog = platform::CreateForm<TfrmAddFeeds>();
    dialog->SetItemTextUtf8(IDC_EDTITLE, title);
    dialog->SetItemTextUtf8(IDC_EDURL, url);
    const bool ok = dialog->ShowModal() == IDOK;
    if (ok) title = dialog->ItemTextUtf8(IDC_EDTITLE);
    return ok;
}

std::string SubscribeRefusal(const std::string& url) {
    // A channel without an address is the dialog's to refuse: it opens with
    // OK disabled, and only Cancel leaves it.
    if (url.empty()) return {};
    // Checked as the dialog shows it and as the registry will store it: the
    // same wide characters.
    return OpenableWebLink(platform::Utf8ToWide(url)).Refusal;
}

bool SubscribeAllowed(const std::string& url) {
    const std::string why = SubscribeRefusal(url);
    if (why.empty()) return true;
    platform::Application().MessageBox(
        "This channel is not added to the sidebar: " + why + ".\n\nOnly channels at an http or https address can be "
        "subscribed.",
        kRefusedCaption, MB_OK | MB_ICONWARNING);
    return false;
}
