#pragma once
// Every kind of OS handle the programs own, and how each one is let go: one
// traits struct per kind for the move-only Owned template, so a handle is
// released exactly once, on every path, by its owner's destructor. Nothing
// else in the code closes, deletes or destroys a handle by hand.
//
// Two kinds need more than a handle to be let go and get a small owner of
// their own: a window's DC (ReleaseDC wants the window) and an object
// selected into a DC (the old object goes back in).
#include <windows.h>
#include <commctrl.h>
#include <wininet.h>

#include <utility>

#include "platform/Owned.h"

namespace platform {

// The traits of a kind of handle whose "none" is null and that `Free` lets go.
template <class H, auto Free>
struct NullHandleTraits {
    using Handle = H;
    static H Invalid() noexcept { return nullptr; }
    static void Close(H h) noexcept { Free(h); }
};

// Kernel objects: events, threads, processes, files.
using HandleTraits = NullHandleTraits<HANDLE, CloseHandle>;
using TKernelHandle = Owned<HandleTraits>;

using RegKeyTraits = NullHandleTraits<HKEY, RegCloseKey>;
using TRegKeyHandle = Owned<RegKeyTraits>;

using LibraryTraits = NullHandleTraits<HMODULE, FreeLibrary>;
using TLibrary = Owned<LibraryTraits>;

using InternetTraits = NullHandleTraits<HINTERNET, InternetCloseHandle>;
using TInternetHandle = Owned<InternetTraits>;

// A window this code created and destroys itself. (Windows bound to an
// object are owned by TWindow and TForm, which also unbind them.)
using WindowTraits = NullHandleTraits<HWND, DestroyWindow>;
using TWindowHandle = Owned<WindowTraits>;

// GDI objects made by this code: bitmaps, brushes, pens, fonts.
template <class H>
using GdiObjectTraits = NullHandleTraits<H, DeleteObject>;
using TBitmap = Owned<GdiObjectTraits<HBITMAP>>;
using TBrush = Owned<GdiObjectTraits<HBRUSH>>;
using TPen = Owned<GdiObjectTraits<HPEN>>;
using TFont = Owned<GdiObjectTraits<HFONT>>;

// A memory DC (CreateCompatibleDC).
using MemoryDCTraits = NullHandleTraits<HDC, DeleteDC>;
using TMemoryDC = Owned<MemoryDCTraits>;

// A menu loaded from the resources (destroying it destroys its submenus).
using MenuTraits = NullHandleTraits<HMENU, DestroyMenu>;
using TMenu = Owned<MenuTraits>;

using ImageListTraits = NullHandleTraits<HIMAGELIST, ImageList_Destroy>;
using TImageList = Owned<ImageListTraits>;

// Movable global memory (GlobalAlloc), until it is handed to the clipboard.
using GlobalMemoryTraits = NullHandleTraits<HGLOBAL, GlobalFree>;
using TGlobalMemory = Owned<GlobalMemoryTraits>;

using AcceleratorTraits = NullHandleTraits<HACCEL, DestroyAcceleratorTable>;
using TAccelerators = Owned<AcceleratorTraits>;

// A wait registered with the system's thread pool (RegisterWaitForSingleObject).
// Letting it go waits for a callback under way, so whatever the callback
// reads outlives its last call.
inline void UnregisterWaitForCallbacks(HANDLE h) noexcept { UnregisterWaitEx(h, INVALID_HANDLE_VALUE); }
using RegisteredWaitTraits = NullHandleTraits<HANDLE, UnregisterWaitForCallbacks>;
using TRegisteredWait = Owned<RegisteredWaitTraits>;

// A directory search (FindFirstFile): its "none" is INVALID_HANDLE_VALUE.
struct FindTraits {
    using Handle = HANDLE;
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { FindClose(h); }
};
using TFindHandle = Owned<FindTraits>;

// The DC of a window (or of the screen, for a null window), from GetDC.
class TWindowDC {
public:
    explicit TWindowDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~TWindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a DC for the scope, and the previous one back at
// its end: an object must not be deleted while a DC still holds it, so
// declare this after the owner of the object it selects.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
    ~TSelectObject() {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace platform
