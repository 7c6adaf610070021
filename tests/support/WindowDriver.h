#pragma once
// Reading and driving windows from a test, in this process or another one:
// texts, classes, keys, answers to boxes, and a driver that acts on a modal
// window from a thread of its own while the GUI thread runs the modal loop.
#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/Event.h"
#include "platform/Forms.h"

namespace testutil {

// The window's text through WM_GETTEXT (marshalled across processes); ""
// when the window does not answer within 5 seconds.
std::string TextOf(HWND h);
std::string ClassOf(HWND h);
// The texts of a dialog's static controls, joined by "|".
std::string StaticTexts(HWND dialog);

// A visible top-level window of process `pid` with this caption (and this
// class, when given), or null. The caption is read without a message, so a
// thread may look while the window's thread waits for that thread.
HWND FindVisibleWindow(DWORD pid, const std::string& caption, const char* className = nullptr);

// The class of dialogs: forms and message boxes.
inline constexpr char kDialogClass[] = "#32770";

// A key pressed and released, as the keyboard posts it.
void PostKey(HWND h, WPARAM key);
// Clicks `button` of a dialog or message box (IDOK, IDYES, ...).
void Answer(HWND box, int button);

// Expects `window` (of any process) to have a client area of width x height
// pixels and each listed control at its bounds, in client pixels.
void ExpectLayout(HWND window, int width, int height,
                  std::initializer_list<platform::TControlBounds> controls);

// Waits until `h` is gone or hidden, handling this thread's messages
// meanwhile; false on time-out.
bool WaitForGone(HWND h, DWORD timeoutMs = 10000);

// Handles this thread's messages until done() is true; false on time-out.
// The one way the tests wait: for a condition, never for a time (the
// time-out only ends a test that fails).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// Watches, on a thread of its own, for a visible window of this process with
// `caption` (and `className`, when given) and acts on it, with posted or sent messages that the GUI
// thread's modal loop handles. It looks until it finds the window or is told
// to stop (Join, Seen): a test that expects no such window stops it. If the
// window is still there long after the act, it is closed, so that a failing
// test cannot hang in the modal loop.
class ModalDriver {
public:
    ModalDriver(std::string caption, std::function<void(HWND)> act, const char* className = nullptr);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Stops looking and waits for the driver to end, keeping this thread's
    // messages flowing meanwhile: the act may be sending to one of our windows.
    void Join();
    // Join, then whether the window was found (and acted on).
    bool Seen();

private:
    void Run();

    std::string caption_;
    std::function<void(HWND)> act_;
    const char* className_;
    std::atomic<bool> seen_{false};
    platform::TEvent stop_{"", true, false};
    platform::TEvent done_{"", true, false};
    std::thread t_;
};

// What became of a sender whose message made a handler of this thread fail.
struct SentIntoAnError {
    bool boxSeen = false;
    std::string boxText;  // the error box's static texts
    // The sender had its answer while the box was still open.
    bool returnedWhileBoxOpen = false;
};

// Runs `send` on a thread of its own while this thread handles messages. The
// error box (a dialog with `caption`) that the handling shows is read, left
// open until the sender has returned (30 seconds at most), then dismissed.
SentIntoAnError SendIntoAnError(const std::string& caption, const std::function<void()>& send);

}  // namespace testutil
