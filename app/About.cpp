#include "app/About.h"

#include "app/BrowserRes.h"

namespace {

// The box's layout in client pixels. The panel's items are placed inside it,
// at the panel's origin plus their own offsets.
constexpr int kClientWidth = 298, kClientHeight = 213;
constexpr int kPanelX = 8, kPanelY = 8;
constexpr platform::TControlBounds kLayout[] = {
    {IDC_PANEL1, kPanelX, kPanelY, 281, 161},
    {IDC_PROGRAMICON, kPanelX + 8, kPanelY + 8, 65, 57},
    {IDC_PRODUCTNAME, kPanelX + 88, kPanelY + 16, 180, 14},
    {IDC_VERSION, kPanelX + 88, kPanelY + 40, 180, 14},
    {IDC_COMMENTS, kPanelX + 8, kPanelY + 112, 265, 26},
    {IDOK, 111, 180, 75, 25},
};

}  // namespace

TAboutBox::TAboutBox() : TForm(IDD_ABOUTBOX) {
    // OKButton is the default and the cancel button at once: Enter, Esc and
    // a click all close the box with the result OK.
    OnCommand(IDOK, [this] { SetModalResult(IDOK); });
    OnCommand(IDCANCEL, [this] { SetModalResult(IDOK); });
}

void TAboutBox::FormCreate() {
    ApplyLayout(kClientWidth, kClientHeight, kLayout);
    CenterOnScreen();
}

void ShowAboutBox() {
    auto box = platform::CreateForm<TAboutBox>();
    box->ShowModal();
}
