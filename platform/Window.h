#pragma once
// The window base: a plain window (not a dialog; see TForm for those) bound
// to its C++ object. The object is the creation parameter and is bound to the
// window at WM_NCCREATE, kept in GWLP_USERDATA, and unbound at WM_NCDESTROY;
// the class procedure forwards every message in between to the object's
// WndProc. Like the dialog base, the class procedure is where exceptions
// stop: one that escapes WndProc is shown by the application's error display
// (which first answers a message sent from another thread or process, so the
// sender is not held up by the box) and the window stays.
//
//   class TMyWindow : public platform::TWindow {
//   public:
//       TMyWindow() { CreateHandle(0, "MyClass", "", WS_POPUP, 0, 0, 0, 0); }
//       ~TMyWindow() override { DestroyHandle(); }   // WndProc sees the end
//   protected:
//       LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
//   };
//
// The window class must name TWindow::ClassProc as its window procedure.
#include <windows.h>

#include "platform/Handles.h"

namespace platform {

class TWindow {
public:
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    // Destroys a window that still exists. The object is unbound first, so
    // the derived WndProc (already gone) sees none of the window's last
    // messages: a derived class that wants them calls DestroyHandle itself.
    virtual ~TWindow();

    // Null before creation, when creation failed and after the window is gone.
    HWND Handle() const noexcept { return handle_.Get(); }

    // The window procedure of every class whose windows are bound to a
    // TWindow. A window of the class with no object bound to it (and the
    // messages before WM_NCCREATE) get DefWindowProc, unchanged.
    static LRESULT CALLBACK ClassProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

protected:
    TWindow() = default;

    // Creates the window of a class registered with ClassProc, in this
    // program's module, with this object as the creation parameter. False
    // when the system creates no window (Handle stays null). An exception
    // that escapes WndProc while the window is created is not shown: the
    // window is destroyed and the exception comes out of here.
    bool CreateHandle(DWORD exStyle, const char* className, const char* caption, DWORD style, int x,
                      int y, int width, int height, HWND parent = nullptr, HMENU menu = nullptr);
    // Destroys the window while the object is whole (WndProc sees WM_DESTROY
    // and WM_NCDESTROY). Nothing when there is none.
    void DestroyHandle() noexcept;

    // The object's window procedure. The default is DefWindowProc.
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

private:
    TWindowHandle handle_;
};

}  // namespace platform
