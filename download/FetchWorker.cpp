#include "download/FetchWorker.h"

#include <algorithm>
#include <utility>
#include <vector>

// What the worker thread co-owns with its TFetchWorker. Written before Start
// (URL, Work) or by the worker before Finish (Fetched, Body, the control's
// outcome); the events and the control's atomics are shared all along.
struct TFetchWorker::TShared {
    explicit TShared(const TFetchSetup& setup)
        : Control(setup.StopEventName, setup.Limits, setup.EarlierStop),
          Finish(setup.FinishEventName, true, false) {}

    TFetchControl Control;
    platform::TEvent Finish;
    std::string URL;
    TWork Work;
    TMemoryStream Body;
    bool Fetched = false;

    // The thread's body.
    void Run() {
        const bool fetched = !URL.empty() && FetchToStream(URL, Body, Control);
        // Given up while it fetched: the outcome is the watcher's, and the
        // program may be ending. Nothing more is touched.
        if (!Control.BeginWork()) return;
        Fetched = fetched;
        if (Work) Work(fetched, Body, Control);
        Control.Finish();
        Finish.SetEvent();
        // Only now: closing may take a while (Wine reads what is left of an
        // announced body as the request closes), and nobody waits for it.
        Control.CloseHandles();
    }
};

TFetchWorker::TFetchWorker(const TFetchSetup& setup)
    : shared_(std::make_shared<TShared>(setup)), thread_([shared = shared_] { shared->Run(); }) {}

TFetchWorker::~TFetchWorker() {
    if (thread_.Abandoned()) return;
    try {
        Await(WaitForAnyHandle);
    } catch (...) {
        // No memory for the wait's handle list: the thread's own destructor
        // still waits for it.
    }
}

void TFetchWorker::Start(const std::string& url, TWork work) {
    shared_->URL = url;
    shared_->Work = std::move(work);
    thread_.Resume();
}

TFetchLook TFetchWorker::Now() const {
    const TFetchControl& c = shared_->Control;
    return {end_, verdict_, c.Stage(), c.BodyBytes()};
}

TFetchLook TFetchWorker::Poll() {
    if (end_ != TFetchLook::TEnd::Running) return Now();
    TFetchControl& c = shared_->Control;
    // The thread ended (or never started), or its results are written: what
    // it still does (closing its connection, freeing its memory) touches
    // nothing of ours.
    if (thread_.WaitFor(0) || c.State() == TWorkState::Done) {
        thread_.Abandon();
        end_ = TFetchLook::TEnd::Done;
        return Now();
    }
    // Where it stood before the verdict, which may close the fetch.
    TFetchLook look = Now();
    const TFetchVerdict verdict = c.Check(c.Stopped(), FetchTick());
    if (verdict == TFetchVerdict::Wait) return look;
    if (!c.Abandon()) {
        // At work past a stop's grace: the work goes on alone and keeps its
        // handles and whatever it uses; the watcher's holder ends the
        // process rather than free that (see WorkLeftRunning).
        if (verdict != TFetchVerdict::Stopped || c.State() != TWorkState::Working) return look;
        workLeftRunning_ = true;
        thread_.Abandon();
        look.End = end_ = TFetchLook::TEnd::GivenUp;
        look.Verdict = verdict_ = verdict;
        return look;
    }
    c.CloseHandles();
    thread_.Abandon();
    look.End = end_ = TFetchLook::TEnd::GivenUp;
    look.Verdict = verdict_ = verdict;
    return look;
}

TFetchVerdict TFetchWorker::Await(const TWaitForAny& wait, std::span<const HANDLE> wake) {
    TFetchControl& c = shared_->Control;
    std::vector<HANDLE> handles{thread_.Handle(), c.StopEvent().Handle()};
    handles.insert(handles.end(), wake.begin(), wake.end());
    for (;;) {
        const TFetchLook look = Poll();
        if (look.End != TFetchLook::TEnd::Running) return look.Verdict;
        // A manual-reset event stays signalled: once it has woken us, it
        // would end every later wait at once. The thread's handle stays.
        handles.erase(std::remove_if(handles.begin() + 1, handles.end(),
                                     [](HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }),
                      handles.end());
        wait(handles, WatchTickMs);
    }
}

void TFetchWorker::GiveUp() {
    TFetchControl& c = shared_->Control;
    c.Stop();
    if (end_ == TFetchLook::TEnd::Running) {
        if (c.Abandon()) c.CloseHandles();
        end_ = TFetchLook::TEnd::GivenUp;
        verdict_ = TFetchVerdict::Stopped;
    }
    thread_.Abandon();
}

platform::TEvent& TFetchWorker::StopEvent() noexcept { return shared_->Control.StopEvent(); }
platform::TEvent& TFetchWorker::FinishEvent() noexcept { return shared_->Finish; }
bool TFetchWorker::Stopped() const { return shared_->Control.Stopped(); }
const TFetchLimits& TFetchWorker::Limits() const noexcept { return shared_->Control.Limits(); }
bool TFetchWorker::Fetched() const noexcept { return shared_->Fetched; }
const TFetchOutcome& TFetchWorker::Outcome() const noexcept { return shared_->Control.Outcome(); }
TMemoryStream& TFetchWorker::Body() noexcept { return shared_->Body; }

void WaitForAnyHandle(std::span<const HANDLE> handles, DWORD timeoutMs) {
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeoutMs);
}
