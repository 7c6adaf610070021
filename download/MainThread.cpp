#include "download/MainThread.h"

#include <algorithm>
#include <vector>

#include "download/InternetUtils.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

struct TDownloadState {
    // A Cancel given before this download began was meant for the downloads
    // running then (in this process or another); it must not stop this one.
    explicit TDownloadState(const TFetchLimits& limits)
        : Fetch(StopEventName, limits, TFetchControl::TEarlierStop::Cleared),
          FinishEvent(FinishEventName, true, false) {}

    TFetchControl Fetch;  // holds the stop event "stopdownload.feeds.xml"
    platform::TEvent FinishEvent;
    TFeedsParser* Parser = nullptr;
    std::string URL;
    bool Failed = false;
    bool Cancelled = false;

    // The thread's body: the work, the results, then the finish event.
    void Execute();

private:
    void Work(TMemoryStream& body);
};

TDownloader::TDownloader(const TFetchLimits& limits) : TDownloader(std::make_shared<TDownloadState>(limits)) {}

TDownloader::TDownloader(const std::shared_ptr<TDownloadState>& state)
    : TThread([state] { state->Execute(); }),
      StopEvent(state->Fetch.StopEvent()),
      FinishEvent(state->FinishEvent),
      Parser(state->Parser),
      URL(state->URL),
      Failed(state->Failed),
      Cancelled(state->Cancelled),
      state_(state) {}

TDownloader::~TDownloader() {
    if (Abandoned()) return;
    try {
        AwaitResults(WaitForAnyHandle);
    } catch (...) {
        // No memory for the wait's handle list: the thread's own destructor
        // still waits for it.
    }
}

const TFetchControl& TDownloader::Control() const noexcept { return state_->Fetch; }

void TDownloader::AwaitResults(const TWaitForAny& wait) {
    if (Abandoned()) return;
    const HANDLE finish = FinishEvent.Handle();
    const TFetchVerdict verdict = AwaitFetchWorker(*this, state_->Fetch, wait, {&finish, 1});
    if (verdict == TFetchVerdict::Wait) return;
    // The thread found, or will find, its fetch given up and writes nothing
    // more: the results are ours to give.
    gaveUp_ = verdict;
    Failed = true;
    Parser = nullptr;
    Cancelled = state_->Fetch.Stopped();
}

void TDownloadState::Execute() {
    TMemoryStream body;
    const bool fetched = !URL.empty() && FetchToStream(URL, body, Fetch);
    // Given up while it fetched: the outcome is the watcher's, and the
    // program may be ending. Nothing more is touched, the parsers' registry
    // least of all.
    if (!Fetch.BeginWork()) return;
    if (!URL.empty()) {
        Failed = true;
        try {
            if (fetched && !Fetch.Stopped()) Work(body);
        } catch (...) {
            Failed = true;  // the toolkit's messages never reach the user
        }
        Cancelled = Fetch.Stopped();
    }
    Fetch.Finish();
    FinishEvent.SetEvent();
    // Only now: closing may take a while (see FetchToStream), and nobody
    // waits for it. The thread lets go of its own things only from here on.
    Fetch.CloseHandles();
}

// Builds and parses the fetched body. Errors of the toolkit are raised out of
// here.
void TDownloadState::Work(TMemoryStream& body) {
    Failed = false;  // from here on only a raised error is a failure
    body.Seek(0);
    // The document lives for this run only: its holder drops it if an error
    // ends the run, and the ordinary end tears it down explicitly. Building
    // is not interrupted by a stop: the memory stream is loaded in place,
    // and the size limit keeps the largest build short (see TFetchLimits).
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    doc->LoadFromStream(body);
    if (!Fetch.Stopped()) {
        Parser = FindDirectoryParser(*doc);
        if (Parser && !Parser->Parse(*doc)) Parser = nullptr;
    }
    doc.Dispose();
}

TFetchVerdict AwaitFetchWorker(platform::TThread& worker, TFetchControl& control, const TWaitForAny& wait,
                               std::span<const HANDLE> wake) {
    std::vector<HANDLE> handles{worker.Handle(), control.StopEvent().Handle()};
    handles.insert(handles.end(), wake.begin(), wake.end());
    for (;;) {
        if (worker.WaitFor(0)) return TFetchVerdict::Wait;
        if (control.State() == TWorkState::Done) {
            // Its results are written; what it still does (closing its
            // connection, releasing its memory) touches nothing of ours.
            worker.Abandon();
            return TFetchVerdict::Wait;
        }
        const TFetchVerdict verdict = control.Watch(FetchTick());
        if (verdict != TFetchVerdict::Wait) {
            worker.Abandon();
            return verdict;
        }
        // A manual-reset event stays signalled: once it has woken us, it
        // would end every later wait at once. The thread's handle stays.
        handles.erase(std::remove_if(handles.begin() + 1, handles.end(),
                                     [](HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }),
                      handles.end());
        wait(handles, WatchTickMs);
    }
}

void WaitForAnyHandle(std::span<const HANDLE> handles, DWORD timeoutMs) {
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeoutMs);
}
