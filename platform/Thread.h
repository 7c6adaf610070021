#pragma once
// A worker thread that runs one body. The body is a callable that the thread
// object hands to the thread together with everything it captured: the
// running thread co-owns it, so what the body uses lives until the body has
// returned, whatever happens to the object that started it. A body should
// capture the state it works on by shared ownership (a shared_ptr), never a
// plain reference to an object that may go first.
//
// Created suspended, started by Resume. Destroying the object waits for a
// started thread to end, unless the owner has abandoned it: a thread blocked
// where nothing can interrupt it (a network call, say) is then left to finish
// on its own, or to end with the process, and still finds its state alive.
#include <windows.h>

#include <functional>
#include <memory>

#include "platform/Handles.h"

namespace platform {

class TThread final {
public:
    using TBody = std::function<void()>;

    // The thread exists from here on but runs nothing until Resume. Raises
    // when no thread can be created.
    explicit TThread(TBody body);
    // A thread that was never resumed is let go without running the body; a
    // started one is waited for, unless it was abandoned.
    ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    // Waits up to timeoutMs (INFINITE: for good) for the thread to end. True
    // once it has ended, or when it never started.
    bool WaitFor(DWORD timeoutMs = INFINITE);
    // Gives the thread up: the destructor no longer waits for it. The body
    // keeps its state and runs to its end on its own; nothing of this object
    // is touched by it. Waiting with WaitFor stays possible.
    void Abandon() noexcept { abandoned_ = true; }
    bool Abandoned() const noexcept { return abandoned_; }

    // The thread's handle, signalled when it has ended.
    HANDLE Handle() const noexcept { return h_.Get(); }
    // Set when the body let an exception escape; the thread ended there.
    // Read it after the thread has ended.
    bool FatalException() const noexcept;

private:
    struct TState;
    static DWORD WINAPI Entry(LPVOID state);

    std::shared_ptr<TState> state_;
    TKernelHandle h_;
    bool started_ = false;
    bool abandoned_ = false;
};

}  // namespace platform
