#include "app/AddFeeds.h"

#include "app/BrowserLogic.h"
#include "app/BrowserRes.h"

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

}  // namespace

TfrmAddFeeds::TfrmAddFeeds() : TForm(IDD_ADDFEEDS) {
    OnCommand(IDC_EDTITLE, EN_CHANGE, &TfrmAddFeeds::edTitleChange);
    OnCommand(IDOK, &TfrmAddFeeds::btnOKClick);
}

void TfrmAddFeeds::FormCreate() {
    ApplyLayout(kClientWidth, kClientHeight, kLayout);
    SetItemFont(IDC_LABEL1, "Tahoma", -11, true);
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
    if (!AddFeedsOKEnabled(ItemText(IDC_EDTITLE), ItemText(IDC_EDURL))) return;
    SetModalResult(IDOK);
}

void TfrmAddFeeds::UpdateOKButton() {
    const bool enabled = AddFeedsOKEnabled(ItemText(IDC_EDTITLE), ItemText(IDC_EDURL));
    if (!enabled && GetFocus() == Item(IDOK)) SendMessageA(Handle(), WM_NEXTDLGCTL, 0, FALSE);
    EnableItem(IDOK, enabled);
}

bool ShowAddFeedsDialog(std::string& title, const std::string& url) {
    auto dialog = platform::CreateForm<TfrmAddFeeds>();
    dialog->SetItemText(IDC_EDTITLE, title);
    dialog->SetItemText(IDC_EDURL, url);
    const bool ok = dialog->ShowModal() == IDOK;
    if (ok) title = dialog->ItemText(IDC_EDTITLE);
    return ok;
}
