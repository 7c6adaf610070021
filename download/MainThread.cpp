#include "download/MainThread.h"

#include "download/InternetUtils.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

struct TDownloadState {
    TDownloadState() : StopEvent(StopEventName, true, false), FinishEvent(FinishEventName, true, false) {}

    platform::TEvent StopEvent;
    platform::TEvent FinishEvent;
    TFeedsParser* Parser = nullptr;
    std::string URL;
    bool Failed = false;
    bool Cancelled = false;

    // The thread's body: the work, the results, then the finish event.
    void Execute();

private:
    void Work();
};

TDownloader::TDownloader() : TDownloader(std::make_shared<TDownloadState>()) {}

TDownloader::TDownloader(const std::shared_ptr<TDownloadState>& state)
    : TThread([state] { state->Execute(); }),
      StopEvent(state->StopEvent),
      FinishEvent(state->FinishEvent),
      Parser(state->Parser),
      URL(state->URL),
      Failed(state->Failed),
      Cancelled(state->Cancelled),
      state_(state) {}

void TDownloadState::Execute() {
    if (!URL.empty()) {
        try {
            Work();
        } catch (...) {
            Failed = true;  // the toolkit's messages never reach the user
        }
        Cancelled = StopEvent.IsSet();
    }
    FinishEvent.SetEvent();
}

// One fetch, build and parse. Errors of the toolkit are raised out of here.
void TDownloadState::Work() {
    TMemoryStream stream;
    Failed = true;
    if (!DownloadToStream(URL, stream) || StopEvent.IsSet()) return;
    Failed = false;  // from here on only a raised error is a failure
    stream.Seek(0);
    // The document lives for this run only: its holder drops it if an error
    // ends the run, and the ordinary end tears it down explicitly.
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    doc->LoadFromStream(stream);
    if (!StopEvent.IsSet()) {
        Parser = FindDirectoryParser(*doc);
        if (Parser && !Parser->Parse(*doc)) Parser = nullptr;
    }
    doc.Dispose();
}
