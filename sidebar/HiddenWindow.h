#pragma once
// The endpoint of the change notice: an invisible top-level window that
// broadcasts the notice and hears the notices other windows broadcast.
#include <windows.h>

#include <functional>

// The class of every hidden window, registered at program start.
inline constexpr char HiddenWindowClass[] = "{12D80335-372F-450B-91D2-D3E4D9F7378B}";

// Start-up and shutdown steps of the module.
void RegisterHiddenWindowClass();
void UnregisterHiddenWindowClass();

class THiddenWindow {
public:
    THiddenWindow();
    ~THiddenWindow();
    // The window procedure is bound to this object's address.
    THiddenWindow(const THiddenWindow&) = delete;
    THiddenWindow& operator=(const THiddenWindow&) = delete;

    // Called with this window when another window has broadcast the notice.
    std::function<void(THiddenWindow&)> OnChange;

    // Null when the window could not be created.
    HWND Handle() const noexcept { return handle_; }
    // Sends the notice to every top-level window and returns once all of them
    // have handled it; this window itself ignores it.
    void Broadcast() const;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK BoundProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND handle_ = nullptr;
};
