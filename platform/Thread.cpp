#include "platform/Thread.h"

#include <stdexcept>

namespace platform {

TThread::TThread() {
    DWORD id = 0;
    h_.Reset(CreateThread(nullptr, 0, Entry, this, CREATE_SUSPENDED, &id));
    if (!h_) throw std::runtime_error("Cannot create a thread");
}

TThread::~TThread() {
    if (!started_) {
        // A suspended thread still holds its stack; let it run out without work.
        skip_ = true;
        ResumeThread(h_.Get());
        started_ = true;
    }
    WaitFor();
}

void TThread::Resume() {
    if (started_) return;
    started_ = true;
    ResumeThread(h_.Get());
}

void TThread::WaitFor() {
    if (started_) WaitForSingleObject(h_.Get(), INFINITE);
}

DWORD WINAPI TThread::Entry(LPVOID p) {
    auto* self = static_cast<TThread*>(p);
    if (self->skip_) return 0;
    try {
        self->Execute();
    } catch (...) {
        self->fatal_ = true;
    }
    return 0;
}

}  // namespace platform
