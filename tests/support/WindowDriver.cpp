/*
 * Reads and drives windows by messages, and keeps the GUI thread handling its own messages while a
 * test waits. FindVisibleWindow picks the window, TextOf and StaticTexts read it, and PostKey and
 * Answer queue input for it. ModalDriver does this from a second thread, because the GUI thread is
 * busy inside the modal loop; two events link the threads, stop_ to end the search and done_ to
 * report that Run has finished. SendIntoAnError adds a third thread for the sender.
 */
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include "WinTestUtil.h"
#include "platform/Application.h"

namespace testutil {

std::string TextOf(HWND h) {
    // Zeroed, so a window that does not answer yields "". Longer texts are cut to fit.
    char buf[2048] = {};
    SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return buf;
}

std::string ClassOf(HWND h) {
    char buf[256] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

std::string StaticTexts(HWND dialog) {
    std::string out;
    EnumChildWindows(
        dialog,
        [](HWND c, LPARAM lp) -> BOOL {
            if (lstrcmpiA(ClassOf(c).c_str(), "Static") == 0) {
                const std::string t = TextOf(c);
                auto* o = reinterpret_cast<std::string*>(lp);
                // The bar goes only between texts, and empty ones are skipped: "a", "" and "b"
                // give "a|b".
                if (!t.empty()) *o += (o->empty() ? "" : "|") + t;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

HWND FindVisibleWindow(DWORD pid, const std::string& caption, const char* className) {
    for (HWND h : TopLevelWindowsOf(pid)) {
        if (className && ClassOf(h) != className) continue;
        WCHAR buf[256] = {};
        const int n = InternalGetWindowText(h, buf, 256);
        char text[512] = {};
        // Given the length n, the conversion writes no terminator; the zeroed buffer, with its
        // last byte held back, supplies it. With no caption n is 0, nothing is converted and the
        // text stays "".
        WideCharToMultiByte(CP_ACP, 0, buf, n, text, sizeof text - 1, nullptr, nullptr);
        if (IsWindowVisible(h) && caption == text) return h;
    }
    return nullptr;
}

void PostKey(HWND h, WPARAM key) {
    PostMessageA(h, WM_KEYDOWN, key, 1);
    // The two top bits mark the key as previously down and now being released; the low 1 is the
    // repeat count.
    PostMessageA(h, WM_KEYUP, key, 0xC0000001);
}

void Answer(HWND box, int button) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

void ExpectLayout(HWND window, int width, int height,
                  std::initializer_list<platform::TControlBounds> controls) {
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    for (const platform::TControlBounds& c : controls) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        RECT r{};
        GetWindowRect(GetDlgItem(window, c.id), &r);
        // Treats the rectangle as two points, turning both corners from screen into client
        // coordinates.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
    }
}

bool WaitForGone(HWND h, DWORD timeoutMs) {
    return PumpUntil([h] { return !IsWindow(h) || !IsWindowVisible(h); }, timeoutMs);
}

// Messages are handled and the condition is tested before the deadline is looked at, so even a
// time-out of 0 gives one full try.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // Through the application's processing, so the forms' dialog keys and
        // shortcuts work as in the program.
        platform::Application().ProcessMessages();
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        // Until a message comes; the condition may change without one (another
        // thread or process), so it is looked at again every 20 ms.
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// The thread starts in the initializer list and uses the other members at once, so t_ must stay
// the last one declared. The class name is kept as a pointer and must outlive the search.
ModalDriver::ModalDriver(std::string caption, std::function<void(HWND)> act, const char* className)
    : caption_(std::move(caption)), act_(std::move(act)), className_(className), t_([this] { Run(); }) {}

ModalDriver::~ModalDriver() { Join(); }

void ModalDriver::Join() {
    stop_.SetEvent();
    // Through the application's processing, so the forms' dialog keys and
    // shortcuts work as in the program.
    platform::Application().ProcessMessagesUntil(done_.Handle());
    // Seen followed by the destructor joins twice; the second time there is no thread left to wait
    // for.
    if (t_.joinable()) t_.join();
}

bool ModalDriver::Seen() {
    Join();
    return seen_;
}

void ModalDriver::Run() {
    // Signals done_ on each way out of Run, including the early return when no window came.
    // Without it Join would go on waiting.
    struct Done {
        platform::TEvent& done;
        ~Done() { done.SetEvent(); }
    } done{done_};
    HWND h = nullptr;
    for (;;) {
        // Looks before testing stop_, so a window already showing when Join is called is still
        // found and acted on.
        h = FindVisibleWindow(GetCurrentProcessId(), caption_, className_);
        if (h) break;
        if (stop_.WaitFor(10) == platform::TEvent::TWaitResult::Signaled) return;
    }
    seen_ = true;
    act_(h);
    // A safety net for a failing test only: the act is long done by then.
    for (int i = 0; i < 1000 && IsWindow(h) && IsWindowVisible(h); ++i) Sleep(10);
    // Reached after about 10 seconds (1000 rounds of 10 ms) if the window is still up. Posting
    // does not wait for the GUI thread.
    if (IsWindow(h) && IsWindowVisible(h)) PostMessageA(h, WM_CLOSE, 0, 0);
}

SentIntoAnError SendIntoAnError(const std::string& caption, const std::function<void()>& send) {
    SentIntoAnError out;
    platform::TEvent returned("", true, false);
    ModalDriver box(
        caption,
        [&](HWND h) {
            out.boxText = StaticTexts(h);
            // If the sender is stuck until the box closes, the wait runs out and this stays false;
            // the answer below then dismisses the box and frees the sender.
            out.returnedWhileBoxOpen =
                returned.WaitFor(30000) == platform::TEvent::TWaitResult::Signaled && IsWindowVisible(h);
            Answer(h, IDOK);
        },
        kDialogClass);
    std::thread sender([&] {
        send();
        returned.SetEvent();
    });
    // The message is handled here, and the box runs inside its handling.
    platform::Application().ProcessMessagesUntil(returned.Handle());
    sender.join();
    // Seen joins the driver's thread, so the fields its act writes into out are complete before
    // out is returned.
    out.boxSeen = box.Seen();
    return out;
}

}  // namespace testutil
