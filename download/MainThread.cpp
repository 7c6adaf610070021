#include "download/MainThread.h"

#include <algorithm>
#include <vector>

#include "download/InternetUtils.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

// Raised by the document's source when the stop event is seen while the
// document is being built: a stop, not an error in the data.
struct EBuildStopped {};

// The downloaded body as the loader reads it, with a look at the stop event
// every few reads: a Cancel then also ends the building of a large document.
class TStopCheckedStream : public TStream {
public:
    TStopCheckedStream(TStream& body, const platform::TEvent& stop) : body_(body), stop_(stop) {}

    int64_t Size() const override { return body_.Size(); }
    int64_t Position() const override { return body_.Position(); }
    void Seek(int64_t Position) override { body_.Seek(Position); }
    size_t Read(void* Buffer, size_t Count) override {
        // The loader reads 4 KB at a time: one look every 128 KB costs
        // nothing beside the building and is seen well within a second.
        if (++reads_ % 32 == 0 && stop_.IsSet()) throw EBuildStopped{};
        return body_.Read(Buffer, Count);
    }
    size_t Write(const void*, size_t) override { throw EStreamError("The downloaded body is read-only"); }

private:
    TStream& body_;
    const platform::TEvent& stop_;
    unsigned reads_ = 0;
};

}  // namespace

struct TDownloadState {
    explicit TDownloadState(const TFetchLimits& limits)
        : Fetch(StopEventName, limits), FinishEvent(FinishEventName, true, false) {}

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
    Cancelled = StopEvent.IsSet();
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
            if (fetched && !Fetch.StopEvent().IsSet()) Work(body);
        } catch (const EBuildStopped&) {
            // The document was being built when the stop came: not a failure.
        } catch (...) {
            Failed = true;  // the toolkit's messages never reach the user
        }
        Cancelled = Fetch.StopEvent().IsSet();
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
    TStopCheckedStream source(body, Fetch.StopEvent());
    // The document lives for this run only: its holder drops it if an error
    // ends the run, and the ordinary end tears it down explicitly.
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    doc->LoadFromStream(source);
    if (!Fetch.StopEvent().IsSet()) {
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
