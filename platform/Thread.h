#pragma once
// A worker thread object: created suspended, started by Resume, and destroyed
// only after its thread has ended. Derived classes put the work in Execute.
#include <windows.h>

#include "platform/Event.h"

namespace platform {

class TThread {
public:
    // The thread exists from here on but runs nothing until Resume.
    TThread();
    // Waits for the thread to end. A thread that was never resumed is let go
    // without running Execute.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    // Blocks until the thread has ended (returns at once if it never started).
    void WaitFor();
    HANDLE Handle() const noexcept { return h_.Get(); }
    // Set when Execute let an exception escape; the thread ended there.
    bool FatalException() const noexcept { return fatal_; }

protected:
    // The thread's body. Exceptions that escape it are caught at the thread
    // entry and only noted: they must not cross into the system's code.
    virtual void Execute() = 0;

private:
    static DWORD WINAPI Entry(LPVOID self);
    Owned<HandleTraits> h_;
    bool started_ = false;
    bool skip_ = false;
    bool fatal_ = false;
};

}  // namespace platform
