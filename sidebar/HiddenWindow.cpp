#include "sidebar/HiddenWindow.h"

#include "sidebar/ConfigurationWin.h"

void RegisterHiddenWindowClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    // Passes every message unchanged to DefWindowProc, except those of a
    // window that a THiddenWindow bound to itself as it was created.
    wc.lpfnWndProc = platform::TWindow::ClassProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = HiddenWindowClass;
    RegisterClassA(&wc);
}

void UnregisterHiddenWindowClass() {
    UnregisterClassA(HiddenWindowClass, GetModuleHandleA(nullptr));
}

THiddenWindow::THiddenWindow() { CreateHandle(0, HiddenWindowClass, "", WS_POPUP, 0, 0, 0, 0); }

THiddenWindow::~THiddenWindow() { DestroyHandle(); }

LRESULT THiddenWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (SidebarChangeMessage != 0 && message == SidebarChangeMessage) {
        // Our own broadcast reaches us too; only other windows' notices count.
        if (reinterpret_cast<HWND>(wParam) != Handle() && OnChange) OnChange(*this);
        return 0;
    }
    return TWindow::WndProc(message, wParam, lParam);
}

void THiddenWindow::Broadcast() const {
    SendMessageA(HWND_BROADCAST, SidebarChangeMessage, reinterpret_cast<WPARAM>(Handle()), 1);
}
