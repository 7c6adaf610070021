#pragma once
// The endpoint of the change notice: an invisible top-level window that
// broadcasts the notice and hears the notices other windows broadcast.
#include <windows.h>

#include <functional>

#include "platform/Window.h"

// The class of every hidden window, registered at program start.
inline constexpr char HiddenWindowClass[] = "{12D80335-372F-450B-91D2-D3E4D9F7378B}";

// Start-up and shutdown steps of the module.
void RegisterHiddenWindowClass();
void UnregisterHiddenWindowClass();

class THiddenWindow : public platform::TWindow {
public:
    // Creates the window (none when the class is not registered).
    THiddenWindow();
    ~THiddenWindow() override;

    // Called with this window when another window has broadcast the notice.
    // An exception from it is shown, after the sender has been answered.
    std::function<void(THiddenWindow&)> OnChange;

    // Sends the notice to every top-level window and returns once all of them
    // have handled it; this window itself ignores it. Sent also when there is
    // no window (with a null sender).
    void Broadcast() const;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
