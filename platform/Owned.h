#pragma once
// One small move-only owner per kind of OS handle: closes on scope exit, so a
// handle is released on every path, exceptions included.
#include <utility>

namespace platform {

template <class T>
class Owned {
public:
    using H = typename T::Handle;
    Owned() = default;
    explicit Owned(H h) noexcept : h_(h) {}
    Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, T::Invalid())) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) Reset(std::exchange(o.h_, T::Invalid()));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Reset(); }

    H Get() const noexcept { return h_; }
    H Release() noexcept { return std::exchange(h_, T::Invalid()); }
    void Reset(H h = T::Invalid()) noexcept {
        if (h_ != T::Invalid()) T::Close(h_);
        h_ = h;
    }
    explicit operator bool() const noexcept { return h_ != T::Invalid(); }

private:
    H h_ = T::Invalid();
};

}  // namespace platform
