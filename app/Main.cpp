#include "app/Main.h"

#include <windows.h>

#include <memory>
#include <span>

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
    // the finish event object, then the downloader (whose destruction gives
    // its fetch up by the same limits if it has not ended by then).
    auto downloader = std::make_unique<TDownloader>();
    auto finish = std::make_unique<platform::TEvent>(FinishEventName, true, false);
    downloader->URL = UrlFromArgument(args[1]);
    {
        auto loader = platform::CreateForm<TfrmFeedsLoader>();
        downloader->Resume();
        // Messages keep flowing, but between them the thread sleeps. The
        // finish event wakes the wait, which ends when our own thread has
        // ended (the event's name is shared with every other instance, so its
        // signal may be another's), or when the watch gives the fetch up: a
        // time limit passed, or a confirmed Cancel went unnoticed by a thread
        // blocked in the network.
        const HANDLE wake = finish->Handle();
        downloader->AwaitResults(
            [](std::span<const HANDLE> handles, DWORD timeoutMs) {
                platform::Application().ProcessMessagesFor(handles, timeoutMs);
            },
            {&wake, 1});
    }
    // Cancelled while our thread builds or parses the directory, and past the
    // stop's grace: it may still be using the parser registries, which the
    // modules' end would free under it. The Cancel ends the program anyway;
    // ending the process here ends that thread with it, and leaves nothing
    // behind (every handle is the process's, every saved value is saved).
    if (downloader->Cancelled && downloader->WorkLeftRunning()) TerminateProcess(GetCurrentProcess(), 0);
    const TMainAction action =
        DecideMainAction(downloader->Failed, downloader->Parser != nullptr, downloader->Cancelled);
    TFeedsParser* const parser = downloader->Parser;
    // Our hold on the named events ends with our download: a stop event that
    // another instance signalled stays signalled while anyone holds it, and
    // would stop every Lookfar started while our box or browser is open.
    finish.reset();
    downloader.reset();

    switch (action) {
        case TMainAction::ShowBrowser:
            ShowChannelBrowser(*parser);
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
}
