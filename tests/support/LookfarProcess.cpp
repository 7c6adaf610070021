#include "LookfarProcess.h"

#include "LookfarTexts.h"
#include "app/BrowserRes.h"
#include "app/Resources.h"

namespace testutil {

std::string LookfarCommand(const std::string& url) { return ProgramCommand("Lookfar.exe", kPrefix + url); }

std::unique_ptr<ChildProcess> StartLookfar(const std::string& url) {
    return std::make_unique<ChildProcess>(LookfarCommand(url));
}

HWND OpenCancelConfirmation(ChildProcess& lookfar, HWND progress) {
    PostMessageA(GetDlgItem(progress, IDC_BTNCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
    return lookfar.WaitForDialog(kCancelCaption);
}

LookfarBrowser WaitForBrowser(ChildProcess& lookfar) {
    LookfarBrowser b;
    b.window = lookfar.WaitForDialog(kBrowserCaption);
    if (!b.window) return b;
    b.list = GetDlgItem(b.window, IDC_LVBROWSER);
    b.status = GetDlgItem(b.window, IDC_SBSTATUS);
    return b;
}

}  // namespace testutil
