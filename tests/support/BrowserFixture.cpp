#include "BrowserFixture.h"

#include <commctrl.h>

#include "WinTestUtil.h"
#include "app/BrowserRes.h"
#include "platform/Application.h"
#include "platform/Registry.h"

namespace testutil {

void TTestDirectory::Add(const std::string& title, const std::string& description, const std::string& url) {
    auto rec = NewChannelRec();
    rec->Title = title;
    rec->Description = description;
    rec->URL = url;
    Channels.Add(std::move(rec));
}

platform::FormPtr<TfrmBrowser> OpenBrowser(TFeedsParser& parser, const TFetchLimits& previewLimits) {
    auto browser = platform::CreateForm<TfrmBrowser>();
    browser->Parser = &parser;
    browser->PreviewLimits = previewLimits;
    browser->Show();
    platform::Application().ProcessMessages();
    return browser;
}

void BrowserTest::SetUp() { platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kTallyrailKey); }

void BrowserTest::TearDown() {
    browser_.reset();
    platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, kTallyrailKey);
}

HWND BrowserTest::List() const { return browser_->Item(IDC_LVBROWSER); }

void BrowserTest::Select(int row) {
    ListView_SetItemState(List(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    platform::Application().ProcessMessages();
}

}  // namespace testutil
