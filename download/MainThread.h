#pragma once
// The downloader: on a worker thread of its own, fetches the channel
// directory, decodes its text, builds the document, lets the first directory parser that
// accepts it fill its channel list, and reports in three results before it
// signals the finish event.
#include <windows.h>

#include <memory>
#include <span>
#include <string>

#include "download/FetchWorker.h"

class TFeedsParser;
struct TDownloadResults;

class TDownloader {
public:
    // Makes the named events and the thread, which runs nothing until Resume.
    // A Cancel signalled before this download began was meant for the
    // downloads running then, in this process or another: it is cleared.
    // The fetch keeps `limits`.
    explicit TDownloader(const TFetchLimits& limits = {});
    // A started thread is awaited within the same bounds as AwaitResults,
    // without handling messages (see TFetchWorker).
    ~TDownloader();
    TDownloader(const TDownloader&) = delete;
    TDownloader& operator=(const TDownloader&) = delete;

    // Written before Resume.
    std::string URL;
    // The results: final once AwaitResults has returned, or once WaitFor has
    // seen the thread end after its work. Until then they keep these values.
    // Parser is the parser that accepted and parsed the document (owned by
    // the registry), read only when Failed is false.
    TFeedsParser* Parser = nullptr;
    bool Failed = false;     // the download failed or an error was raised
    bool Cancelled = false;  // the stop was given while the download ran

    // Starts the thread on URL.
    void Resume();
    // Waits until the results are final, with a bound: the thread has
    // finished its work, or its fetch was given up because a time limit
    // passed (Failed) or a stop went unnoticed (Failed and Cancelled). Any of
    // `wake` (the finish event, say) wakes the wait early, but only the
    // thread's own end counts: the finish event's name is shared with every
    // other instance. `wait` blocks (a GUI thread handles its messages there).
    void AwaitResults(const TWaitForAny& wait, std::span<const HANDLE> wake = {});
    // Waits up to timeoutMs for the thread to end; the results are final
    // then, unless its fetch had been given up (they are the wait's).
    bool WaitFor(DWORD timeoutMs = INFINITE);
    // True once the thread was left to itself.
    bool Abandoned() const noexcept { return worker_.Abandoned(); }
    // True when a stop gave the wait up while the thread was building or
    // parsing the directory: it may still be using the parser registries.
    bool WorkLeftRunning() const noexcept { return worker_.WorkLeftRunning(); }
    // Why the fetch was given up, or Wait when the thread finished it.
    TFetchVerdict GaveUp() const noexcept { return gaveUp_; }
    // Where the fetch stands.
    TFetchLook Progress() const { return worker_.Now(); }

    platform::TEvent& StopEvent() noexcept { return worker_.StopEvent(); }    // "stopdownload.feeds.xml"
    platform::TEvent& FinishEvent() noexcept { return worker_.FinishEvent(); }  // "stopeddownload.feeds.xml"

private:
    void Collect();

    std::shared_ptr<TDownloadResults> results_;  // written by the worker's work only
    TFetchWorker worker_;
    TFetchVerdict gaveUp_ = TFetchVerdict::Wait;
    bool collected_ = false;
};
