#include "platform/Event.h"

namespace platform {

TEvent::TEvent(const std::string& name, bool manualReset, bool initialState)
    : h_(CreateEventA(nullptr, manualReset, initialState, name.empty() ? nullptr : name.c_str())) {
    // Read GetLastError() right after the create: ERROR_ALREADY_EXISTS is how we
    // learn that somebody else made the event first.
    const DWORD err = GetLastError();
    if (!h_) throw EEvent("Cannot create the event " + name + " (error " + std::to_string(err) + ")");
    existed_ = err == ERROR_ALREADY_EXISTS;
}

void TEvent::SetEvent() { ::SetEvent(h_.Get()); }

void TEvent::ResetEvent() { ::ResetEvent(h_.Get()); }

TEvent::TWaitResult TEvent::WaitFor(DWORD timeoutMs) const {
    switch (WaitForSingleObject(h_.Get(), timeoutMs)) {
        case WAIT_OBJECT_0: return TWaitResult::Signaled;
        case WAIT_TIMEOUT: return TWaitResult::Timeout;
        case WAIT_ABANDONED: return TWaitResult::Abandoned;
        default: return TWaitResult::Error;
    }
}

TEventLatch::TEventLatch(const TEvent& event) : event_(event) {
    HANDLE wait = nullptr;
    // Once is enough: a latch never lets go of what it has seen.
    if (RegisterWaitForSingleObject(&wait, event.Handle(), Signalled, this, INFINITE,
                                    WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD))
        wait_.Reset(wait);
}

bool TEventLatch::Seen() const { return seen_ || SeenNow(); }

bool TEventLatch::SeenNow() const noexcept {
    if (WaitForSingleObject(event_.Handle(), 0) == WAIT_OBJECT_0) seen_ = true;
    return seen_;
}

void CALLBACK TEventLatch::Signalled(PVOID latch, BOOLEAN timedOut) {
    if (!timedOut) static_cast<TEventLatch*>(latch)->Set();
}

}  // namespace platform
