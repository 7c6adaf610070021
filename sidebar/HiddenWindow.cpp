#include "sidebar/HiddenWindow.h"

#include <exception>

#include "sidebar/ConfigurationWin.h"

void RegisterHiddenWindowClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;  // until an object binds its own procedure
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = HiddenWindowClass;
    RegisterClassA(&wc);
}

void UnregisterHiddenWindowClass() {
    UnregisterClassA(HiddenWindowClass, GetModuleHandleA(nullptr));
}

namespace {

// An exception must not unwind through the system's message dispatch. Like
// any window's handler error it is shown; a notice from another process is
// answered first so that the sender is not held up by the box.
void ShowHandlerError(const char* text) {
    if (InSendMessage()) ReplyMessage(0);
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

THiddenWindow::THiddenWindow() {
    handle_ = CreateWindowExA(0, HiddenWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleA(nullptr), this);
    if (handle_) {
        SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoundProc));
    }
}

THiddenWindow::~THiddenWindow() {
    if (handle_) DestroyWindow(handle_);
}

LRESULT CALLBACK THiddenWindow::BoundProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<THiddenWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);  // the last one
    try {
        return self->WndProc(message, wParam, lParam);
    } catch (const std::exception& e) {
        ShowHandlerError(e.what());
    } catch (...) {
        ShowHandlerError("Unknown error");
    }
    return 0;
}

LRESULT THiddenWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (SidebarChangeMessage != 0 && message == SidebarChangeMessage) {
        // Our own broadcast reaches us too; only other windows' notices count.
        if (reinterpret_cast<HWND>(wParam) != handle_ && OnChange) OnChange(*this);
        return 0;
    }
    return DefWindowProcA(handle_, message, wParam, lParam);
}

void THiddenWindow::Broadcast() const {
    SendMessageA(HWND_BROADCAST, SidebarChangeMessage, reinterpret_cast<WPARAM>(handle_), 1);
}
