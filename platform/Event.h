#pragma once
// Events: manual or automatic reset, anonymous or opened-or-created by name.
#include <windows.h>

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

class EEvent : public std::exception {
public:
    explicit EEvent(std::string msg) : msg_(std::move(msg)) {}
    const char* what() const noexcept override { return msg_.c_str(); }

private:
    std::string msg_;
};

}  // namespace platform
