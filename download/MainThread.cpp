#include "download/MainThread.h"

#include <utility>

#include "news/DecodedDocument.h"
#include "news/XMLNews.h"
#include "platform/Charsets.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

// The results as the worker thread writes them, before its Finish.
struct TDownloadResults {
    TFeedsParser* Parser = nullptr;
    bool Failed = false;
    bool Cancelled = false;
};

namespace {

TFetchSetup DownloaderSetup(const TFetchLimits& limits) {
    TFetchSetup s;
    s.StopEventName = StopEventName;
    s.EarlierStop = TFetchControl::TEarlierStop::Cleared;
    s.FinishEventName = FinishEventName;
    s.Limits = limits;
    return s;
}

// Builds and parses the fetched body. Errors of the toolkit are raised out of
// here.
void BuildAndParse(TMemoryStream& body, const TFetchControl& control, TDownloadResults& r);

}  // namespace

TDownloader::TDownloader(const TFetchLimits& limits)
    : results_(std::make_shared<TDownloadResults>()), worker_(DownloaderSetup(limits)) {}

TDownloader::~TDownloader() = default;

void TDownloader::Resume() {
    // An empty URL: no work, the results keep their first values, and the
    // finish event is signalled all the same.
    TFetchWorker::TWork work;
    if (!URL.empty()) {
        work = [results = results_](bool fetched, TMemoryStream& body, const TFetchControl& control) {
            results->Failed = true;
            try {
                if (fetched && !control.Stopped()) BuildAndParse(body, control, *results);
            } catch (...) {
                results->Failed = true;  // the toolkit's messages never reach the user
            }
            results->Cancelled = control.Stopped();
        };
    }
    worker_.Start(URL, std::move(work));
}

void TDownloader::AwaitResults(const TWaitForAny& wait, std::span<const HANDLE> wake) {
    const TFetchVerdict verdict = worker_.Await(wait, wake);
    if (verdict == TFetchVerdict::Wait) return Collect();
    // The thread found, or will find, its fetch given up and writes nothing
    // more: the results are ours to give.
    collected_ = true;
    gaveUp_ = verdict;
    Failed = true;
    Parser = nullptr;
    Cancelled = worker_.Stopped();
}

bool TDownloader::WaitFor(DWORD timeoutMs) {
    if (!worker_.WaitFor(timeoutMs)) return false;
    if (worker_.Poll().End == TFetchLook::TEnd::Done) Collect();
    return true;
}

void TDownloader::Collect() {
    if (std::exchange(collected_, true)) return;
    Parser = results_->Parser;
    Failed = results_->Failed;
    Cancelled = results_->Cancelled;
}

namespace {

void BuildAndParse(TMemoryStream& body, const TFetchControl& control, TDownloadResults& r) {
    r.Failed = false;  // from here on only a raised error is a failure
    // The document lives for this run only: its holder drops it if an error
    // ends the run, and the ordinary end tears it down explicitly. Decoding
    // and building are not interrupted by a stop: the size limit keeps the
    // largest of them short (see TFetchLimits), and a stop given meanwhile is
    // seen before the parsers run. The text is decoded here, on the worker:
    // the system's table of charsets joins this thread to a COM apartment
    // for the decoding only, and the GUI thread never waits on it.
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    {
        const platform::TCharsets charsets;
        TDecodedText decoded;
        LoadDecodedDocument(*doc, body, charsets, decoded);
    }
    if (!control.Stopped()) {
        r.Parser = FindDirectoryParser(*doc);
        if (r.Parser && !r.Parser->Parse(*doc)) r.Parser = nullptr;
    }
    doc.Dispose();
}

}  // namespace
