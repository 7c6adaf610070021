#include "platform/Window.h"

#include <exception>
#include <utility>

#include "platform/Application.h"

namespace platform {
namespace {

// The object CreateHandle is creating a window for on this thread, and the
// first exception its WndProc raised meanwhile. A creation parameter is
// bound only when it is this object, so a CreateWindow on one of our classes
// with some other parameter binds nothing.
struct TCreating {
    TWindow* window;
    std::exception_ptr error;
};
thread_local TCreating* t_creating = nullptr;

void Bind(HWND window, TWindow* object) {
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
}

// An exception that escaped the WndProc of `self`, in the catch block. While
// CreateHandle creates the window it goes to the creator, and the creation
// fails; later it is shown, and the window stays.
LRESULT Escaped(const TWindow* self, UINT msg) noexcept {
    if (t_creating && t_creating->window == self) {
        if (!t_creating->error) t_creating->error = std::current_exception();
        return msg == WM_NCCREATE ? FALSE : msg == WM_CREATE ? -1 : 0;
    }
    Application().ShowEscaped();
    return 0;
}

}  // namespace

TWindow::~TWindow() {
    if (!handle_) return;
    Bind(handle_.Get(), nullptr);
    handle_.Reset();
}

bool TWindow::CreateHandle(DWORD exStyle, const char* className, const char* caption, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu) {
    if (handle_) return true;
    TCreating creating{this, nullptr};
    TCreating* const outer = std::exchange(t_creating, &creating);
    const HWND h = CreateWindowExA(exStyle, className, caption, style, x, y, width, height, parent, menu,
                                   GetModuleHandleA(nullptr), this);
    t_creating = outer;
    if (creating.error) {
        DestroyHandle();
        std::rethrow_exception(creating.error);
    }
    return h != nullptr;
}

void TWindow::DestroyHandle() noexcept {
    if (handle_) DestroyWindow(handle_.Get());  // WM_NCDESTROY lets the handle go
}

LRESULT TWindow::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(handle_.Get(), msg, wp, lp);
}

LRESULT CALLBACK TWindow::ClassProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE && t_creating) {
        TWindow* const creating = t_creating->window;
        if (reinterpret_cast<const CREATESTRUCTA*>(lp)->lpCreateParams == creating && !creating->handle_) {
            creating->handle_.Reset(window);
            Bind(window, creating);
        }
    }
    auto* const self = reinterpret_cast<TWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, msg, wp, lp);
    LRESULT result = 0;
    // The system code between the message loop and this procedure is not
    // built to be unwound by C++ exceptions: they stop here.
    try {
        result = self->WndProc(msg, wp, lp);
    } catch (...) {
        result = Escaped(self, msg);
    }
    if (msg == WM_NCDESTROY) {
        // The window's last message: nothing reaches the object after it.
        Bind(window, nullptr);
        self->handle_.Release();
    }
    return result;
}

}  // namespace platform
