#pragma once
// The browser window as the forms tests open it: a real TfrmBrowser in the
// test process, on a directory parser the test fills, with the sidebar's keys
// cleared before and after each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/Browser.h"
#include "download/FetchWatch.h"
#include "news/XMLNews.h"
#include "platform/Forms.h"

namespace testutil {

// A directory parser holding records made by the test.
class TTestDirectory : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument&) override { return false; }
    const char* ClassName() const noexcept override { return "TTestDirectory"; }
    void Add(const std::string& title, const std::string& description, const std::string& url);
};

// A browser window on `parser`, shown, with the messages of its showing
// handled. Its previews download with `previewLimits`.
platform::FormPtr<TfrmBrowser> OpenBrowser(TFeedsParser& parser, const TFetchLimits& previewLimits = {});

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the browser on parser_ (a new window each time).
    void Open() { browser_ = OpenBrowser(parser_, previewLimits_); }
    HWND List() const;
    // Selects and focuses `row`, with what the change sends handled.
    void Select(int row);

    TTestDirectory parser_;
    TFetchLimits previewLimits_;
    platform::FormPtr<TfrmBrowser> browser_;
};

}  // namespace testutil
