#pragma once
// The owners of what COM hands out, kept apart from Handles.h so that only
// the code that uses COM pulls in its headers: a thread's membership of an
// apartment, interface pointers and BSTRs.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include "platform/Owned.h"

namespace platform {

// A COM interface pointer this code holds one reference of.
template <class I>
struct ComTraits {
    using Handle = I*;
    static I* Invalid() noexcept { return nullptr; }
    static void Close(I* p) noexcept { p->Release(); }
};
template <class I>
using TComPtr = Owned<ComTraits<I>>;

// A string made by SysAllocString, for the COM calls that take one.
struct BstrTraits {
    using Handle = BSTR;
    static BSTR Invalid() noexcept { return nullptr; }
    static void Close(BSTR s) noexcept { SysFreeString(s); }
};
using TBstr = Owned<BstrTraits>;

// This thread in a single-threaded apartment for the object's life. A thread
// that was in one already stays (the count goes up and down again); one in
// the multi-threaded apartment is left there, and COM works for it as well.
class TComApartment {
public:
    TComApartment() noexcept : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComApartment() {
        if (joined_) CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool joined_;
};

}  // namespace platform
