#include "app/Main.h"

#include <windows.h>

#include <memory>

#include "app/Browser.h"
#include "app/FeedsBrowserProgress.h"
#include "app/MainFlow.h"
#include "app/Resources.h"
#include "download/InternetUtils.h"
#include "download/MainThread.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/Forms.h"
#include "platform/Module.h"

namespace {

void ShowError(unsigned textId) {
    platform::Application().MessageBox(platform::LoadResString(textId),
                                       platform::LoadResString(IDS_ERROR_CAPTION), MB_OK | MB_ICONERROR);
}

}  // namespace

void ShowChannelBrowser(TFeedsParser& parser) {
    // An error from FormCreate (a tab value of the wrong type) comes out of
    // CreateForm with the window gone and goes on out of the main flow.
    auto browser = platform::CreateForm<TfrmBrowser>();
    browser->Parser = &parser;
    browser->ShowModal();
}

void RunMain() {
    const std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
    if (args.size() < 2) return;

    // Declared in creation order, so an exception releases them in reverse:
    // the finish event object, then the downloader (which waits for its thread).
    auto downloader = std::make_unique<TDownloader>();
    auto finish = std::make_unique<platform::TEvent>(FinishEventName, true, false);
    downloader->URL = UrlFromArgument(args[1]);
    {
        auto loader = platform::CreateForm<TfrmFeedsLoader>();
        downloader->Resume();
        // Messages keep flowing, but between them the thread sleeps.
        platform::Application().ProcessMessagesUntil(finish->Handle());
        // The event's name is shared with every other instance of the user's
        // session, so its signal may be another instance's: our results count
        // only once our own thread has ended.
        platform::Application().ProcessMessagesUntil(downloader->Handle());
    }

    switch (DecideMainAction(downloader->Failed, downloader->Parser != nullptr, downloader->Cancelled)) {
        case TMainAction::ShowBrowser:
            ShowChannelBrowser(*downloader->Parser);
            break;
        case TMainAction::ErrorDownload:
            ShowError(IDS_ERROR_DOWNLOAD);
            break;
        case TMainAction::ErrorFormat:
            ShowError(IDS_ERROR_FORMAT);
            break;
        case TMainAction::Nothing:
            break;
    }
    finish.reset();
    downloader.reset();
}
