#include "platform/Thread.h"

#include <atomic>
#include <stdexcept>
#include <utility>

namespace platform {

struct TThread::TState {
    explicit TState(TBody b) : body(std::move(b)) {}
    TBody body;
    std::atomic<bool> skip{false};   // never resumed: end without running the body
    std::atomic<bool> fatal{false};  // the body let an exception escape
};

TThread::TThread(TBody body) : state_(std::make_shared<TState>(std::move(body))) {
    // The thread's own reference to the state travels with the start and is
    // dropped by the thread as it ends.
    auto ref = std::make_unique<std::shared_ptr<TState>>(state_);
    DWORD id = 0;
    h_.Reset(CreateThread(nullptr, 0, Entry, ref.get(), CREATE_SUSPENDED, &id));
    if (!h_) throw std::runtime_error("Cannot create a thread");
    ref.release();  // the thread owns it now
}

TThread::~TThread() {
    if (!started_) {
        // A suspended thread still holds its stack: let it run out without
        // work. It touches only the state it co-owns, so nobody waits for it.
        state_->skip = true;
        ResumeThread(h_.Get());
        return;
    }
    if (!abandoned_) WaitFor(INFINITE);
}

void TThread::Resume() {
    if (started_) return;
    started_ = true;
    ResumeThread(h_.Get());
}

bool TThread::WaitFor(DWORD timeoutMs) {
    if (!started_) return true;
    return WaitForSingleObject(h_.Get(), timeoutMs) == WAIT_OBJECT_0;
}

bool TThread::FatalException() const noexcept { return state_->fatal; }

DWORD WINAPI TThread::Entry(LPVOID p) {
    const std::unique_ptr<std::shared_ptr<TState>> ref(static_cast<std::shared_ptr<TState>*>(p));
    TState& state = **ref;
    if (state.skip) return 0;
    // An exception must not leave the thread: it ends here, noted as the
    // thread's failure.
    try {
        state.body();
    } catch (...) {
        state.fatal = true;
    }
    return 0;
}

}  // namespace platform
