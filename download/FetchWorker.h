#pragma once
// One fetch on a worker thread of its own, and the one home of the rules
// between that thread and the thread that watches it (a GUI thread). The
// directory download (TDownloader) and every preview hold one.
//
// The worker fetches the URL into a body, then, unless the fetch was given
// up meanwhile, runs its work on the body (building a document, say),
// finishes and signals its finish event. The watcher looks with Poll (from a
// timer) or Await (a bounded blocking wait built on Poll). Who owns the
// outcome is one atomic state (TFetchWatch, changed only by compare-and-swap):
//
//   Fetching --worker leaves the fetch--> Working --worker's results written--> Done
//   Fetching --watcher gives up---------> Abandoned
//
//  - A look gives the fetch up when a time limit has passed or a stop has
//    gone unnoticed for the grace time, and then closes the fetch's WinInet
//    handles (which ends a blocked call on Windows; under Wine the call ends
//    when the server lets it). Only a worker still fetching is given up
//    for a time limit: one at work touches shared objects (the parser
//    registry), so it is waited for; the size limit keeps that short. A stop
//    unnoticed past its grace gives up a worker at work too, and leaves it
//    at work (WorkLeftRunning): the objects it uses must then outlive it,
//    which the holder ensures by ending the process rather than freeing
//    them (the directory download's Cancel ends the program anyway).
//  - Everything the worker touches lives in a state it co-owns with this
//    object. A worker that wakes after being given up, or after this object
//    has gone, finds its fetch abandoned and returns touching nothing else.
//  - Results are read only after a look said the fetch is over: after Done
//    they are the worker's (written before Done); after a give-up the
//    watcher makes them up, and the worker writes nothing more.
//  - Nobody waits on the worker without a bound, this object's destructor
//    included: a thread still blocked in the network is abandoned, and ends
//    with its call or with the process.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "download/FetchWatch.h"
#include "download/InternetUtils.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "xml/XStream.h"

// Blocks until one of the handles is signalled or timeoutMs has passed. A GUI
// thread handles its messages meanwhile.
using TWaitForAny = std::function<void(std::span<const HANDLE> handles, DWORD timeoutMs)>;

// A TWaitForAny that only blocks, for threads without windows.
void WaitForAnyHandle(std::span<const HANDLE> handles, DWORD timeoutMs);

// How often a blocking wait looks at the fetch, at the longest.
inline constexpr DWORD WatchTickMs = 100;

// The events and limits of one fetch.
struct TFetchSetup {
    // The stop signal: the manual-reset event of that name, or a private one
    // when empty; and what a stop that is up already as the fetch is set up
    // means for it.
    std::string StopEventName;
    TFetchControl::TEarlierStop EarlierStop = TFetchControl::TEarlierStop::Stops;
    // Signalled by the worker as its last action on its results; a private
    // event when empty.
    std::string FinishEventName;
    TFetchLimits Limits;
};

// What a look at the fetch found.
struct TFetchLook {
    enum class TEnd {
        Running,  // still fetching, or at work
        Done,     // the worker finished (its results are final), or its thread ended
        GivenUp,  // given up by this look or an earlier one: see Verdict
    };
    TEnd End = TEnd::Running;
    TFetchVerdict Verdict = TFetchVerdict::Wait;  // why it was given up
    // Where the fetch stood when it was looked at.
    TFetchStage Stage = TFetchStage::Starting;
    int64_t BodyBytes = 0;
};

class TFetchWorker {
public:
    // The work on the body, run on the worker thread once the fetch is over
    // and only when it was not given up; `fetched` says whether the whole
    // body arrived. It writes its results into what it owns (capture them by
    // shared_ptr) and must not throw: whatever escapes ends the thread as a
    // failure, and the look then says Done with no results written.
    using TWork = std::function<void(bool fetched, TMemoryStream& body, const TFetchControl& control)>;

    // Makes the events (raises platform::EEvent when one cannot be had) and
    // the thread, which runs nothing until Start.
    explicit TFetchWorker(const TFetchSetup& setup);
    // A worker still running is awaited as Await does, without handling
    // messages (so within the same bounds), unless it was given up.
    ~TFetchWorker();
    TFetchWorker(const TFetchWorker&) = delete;
    TFetchWorker& operator=(const TFetchWorker&) = delete;

    // Starts the thread on `url` (empty: nothing is fetched, and the work
    // runs with fetched false). Once only.
    void Start(const std::string& url, TWork work = {});

    // The watcher's look, for a timer: it gives the fetch up when a limit
    // has passed or a stop went unnoticed. Once it has said Done or GivenUp
    // it says the same again.
    TFetchLook Poll();
    // Waits, through `wait`, until a look says the fetch is over. The thread's
    // end and the stop event wake the wait early, as does any of `wake` (each
    // once: a manual-reset event may stay signalled).
    // Returns the verdict that gave the fetch up, or Wait when it was done.
    TFetchVerdict Await(const TWaitForAny& wait, std::span<const HANDLE> wake = {});
    // The last look's end with the fetch's progress now, deciding nothing.
    TFetchLook Now() const;
    // Gives the stop and gives the fetch up at once, without the grace: for a
    // window that is closing or cancelled and whose work (if any) touches
    // nothing shared. A worker already at work is left to finish it alone.
    void GiveUp();

    // --- any time
    platform::TEvent& StopEvent() noexcept;
    platform::TEvent& FinishEvent() noexcept;
    // The stop has been given since the fetch was set up (it stays given).
    bool Stopped() const;
    const TFetchLimits& Limits() const noexcept;
    // True when the thread was left to itself (given up, or left after its
    // results were written); the destructor does not wait for it then.
    bool Abandoned() const noexcept { return thread_.Abandoned(); }
    // True when a look gave the fetch up for a stop while the worker was at
    // work: the thread may still be using the shared objects its work uses.
    bool WorkLeftRunning() const noexcept { return workLeftRunning_; }
    // Waits up to timeoutMs for the thread itself to end.
    bool WaitFor(DWORD timeoutMs = INFINITE) { return thread_.WaitFor(timeoutMs); }
    // For a test that checks all is let go: the state the worker co-owns
    // (it expires once both sides have dropped it), and the thread's handle.
    std::weak_ptr<const void> SharedState() const noexcept { return shared_; }
    HANDLE ThreadHandle() const noexcept { return thread_.Handle(); }

    // --- once a look said Done
    bool Fetched() const noexcept;
    // Why the fetch failed (Failure None when it did not).
    const TFetchOutcome& Outcome() const noexcept;
    // The body the worker fetched; the worker no longer touches it.
    TMemoryStream& Body() noexcept;

private:
    struct TShared;

    std::shared_ptr<TShared> shared_;
    platform::TThread thread_;
    TFetchLook::TEnd end_ = TFetchLook::TEnd::Running;
    TFetchVerdict verdict_ = TFetchVerdict::Wait;
    bool workLeftRunning_ = false;
};
