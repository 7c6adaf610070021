#pragma once
// The downloader thread: fetches the channel directory, builds the document,
// lets the first directory parser that accepts it fill its channel list, and
// reports in three results before it signals the finish event.
#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "download/FetchWatch.h"
#include "platform/Event.h"
#include "platform/Thread.h"

class TFeedsParser;
class TFetchControl;
struct TDownloadState;

// Blocks until one of the handles is signalled or timeoutMs has passed. A GUI
// thread handles its messages meanwhile.
using TWaitForAny = std::function<void(std::span<const HANDLE> handles, DWORD timeoutMs)>;

// How often a waiting thread looks at the fetch it watches, at the longest.
inline constexpr DWORD WatchTickMs = 100;

// Waits, through `wait`, until `worker` has finished its work (TFetchWatch::
// Finish) or its fetch has been given up: the fetch is watched every
// WatchTickMs (TFetchControl::Watch). Either way a thread that is still
// running is abandoned: it touches nothing but what it shares. A signal of the stop event, or of
// one of `wake`, ends a wait early: each wakes it once, since a manual-reset
// event may stay signalled for good. The verdict that gave the fetch up, or
// Wait when the thread ended on its own.
TFetchVerdict AwaitFetchWorker(platform::TThread& worker, TFetchControl& control, const TWaitForAny& wait,
                               std::span<const HANDLE> wake = {});

// A TWaitForAny that only blocks, for threads without windows.
void WaitForAnyHandle(std::span<const HANDLE> handles, DWORD timeoutMs);

class TDownloader : public platform::TThread {
public:
    // Suspended; write URL, then Resume. The fetch keeps `limits`.
    explicit TDownloader(const TFetchLimits& limits = {});
    // Waits for a started thread as AwaitResults does, without handling
    // messages (so within the same bounds), then releases the events.
    ~TDownloader() override;

    // The work's fields live in a state that the running thread shares, so a
    // thread that is abandoned and wakes late still writes into its own
    // memory. These are the names the main flow reads and writes them by.
    platform::TEvent& StopEvent;    // "stopdownload.feeds.xml"; signalled by Cancel
    platform::TEvent& FinishEvent;  // "stopeddownload.feeds.xml"; signalled last by the thread
    // The parser that accepted and parsed the document (owned by the
    // registry), or nullptr. Read only when Failed is false.
    TFeedsParser*& Parser;
    std::string& URL;
    bool& Failed;     // the download failed or an error was raised
    bool& Cancelled;  // the stop event was signalled when the work ended

    // Waits until the results are final, with a bound: the thread has
    // finished its work, or its fetch was given up because a time limit passed (Failed) or a
    // stop went unnoticed (Failed and Cancelled). The finish event wakes the
    // wait, but only the thread's own end counts: the event's name is shared
    // with every other instance. `wait` blocks (a GUI thread handles its
    // messages there).
    void AwaitResults(const TWaitForAny& wait);
    // Why the fetch was given up, or Wait when the thread finished it.
    TFetchVerdict GaveUp() const noexcept { return gaveUp_; }
    // The limits, the progress and the state of the work.
    const TFetchControl& Control() const noexcept;

private:
    explicit TDownloader(const std::shared_ptr<TDownloadState>& state);
    std::shared_ptr<TDownloadState> state_;
    TFetchVerdict gaveUp_ = TFetchVerdict::Wait;
};
