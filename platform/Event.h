#pragma once
// Events: manual or automatic reset, anonymous or opened-or-created by name.
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/Handles.h"

namespace platform {

class TEvent {
public:
    enum class TWaitResult { Signaled, Timeout, Abandoned, Error };

    // Creates the event, or opens it when an event of that name exists already
    // (then manualReset and initialState are ignored, as for CreateEvent).
    // An empty name makes an anonymous event. Raises EEvent when neither works.
    TEvent(const std::string& name, bool manualReset, bool initialState);

    HANDLE Handle() const noexcept { return h_.Get(); }
    // True when the name existed before this object opened it.
    bool Existed() const noexcept { return existed_; }

    void SetEvent();
    void ResetEvent();
    // timeoutMs 0 tests without waiting; INFINITE waits for good.
    TWaitResult WaitFor(DWORD timeoutMs) const;
    bool IsSet() const { return WaitFor(0) == TWaitResult::Signaled; }

private:
    TKernelHandle h_;
    bool existed_ = false;
};

// Remembers that an event was signalled, from the moment it was: a named
// event may be reset by another process before this one looks at it again,
// and a signal once given must stay given for whoever watched for it. The
// system's thread pool watches the event meanwhile, so the moment counts even
// while every thread of ours is blocked or inside a modal loop.
class TEventLatch {
public:
    // Watches `event`, which must outlive the latch. Without a thread-pool
    // wait (the system refused one) the latch still sees every signal that
    // is up when it is asked.
    explicit TEventLatch(const TEvent& event);
    TEventLatch(const TEventLatch&) = delete;
    TEventLatch& operator=(const TEventLatch&) = delete;

    // True once the event was seen signalled, or is signalled now, or Set
    // was called.
    bool Seen() const;
    // Seen without asking the system: what the thread pool's watch has told
    // the latch so far, a moment after the signal. For a loop that looks
    // often (every block of a download), where a wait on the event is a
    // round trip to the system each time. Without a watch it is Seen.
    bool Noticed() const noexcept { return seen_ || (!wait_ && SeenNow()); }
    // Marks the signal seen: for the owner's own signal, which must count
    // before the watch has noticed it.
    void Set() noexcept { seen_ = true; }

private:
    static void CALLBACK Signalled(PVOID latch, BOOLEAN timedOut);
    bool SeenNow() const noexcept;

    const TEvent& event_;
    mutable std::atomic<bool> seen_{false};
    TRegisteredWait wait_;  // declared last: unregistered before the rest goes
};

class EEvent : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
