/*
 * Runs one thread's message loop for the program's forms, and shows modal boxes and errors over
 * them. Everything hangs on the single object from Application(): its form list steers keyboard
 * handling in ProcessMessage, activation in the hidden owner window and the choice of a message
 * box's owner. The waiting calls all pump through ProcessMessage, so forms stay alive while a
 * handle or a time limit is awaited. The owner window is made on the first call of Handle(), with
 * the title set by then.
 */
#include "platform/Application.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Window.h"

namespace platform {
namespace {

const char kOwnerClass[] = "TPlatformApplication";

}  // namespace

// Zero-sized but visible: it carries the taskbar button, whose text is the
// title, while the forms it owns carry none of their own.
class TApplication::TOwnerWindow : public TWindow {
public:
    explicit TOwnerWindow(TApplication& app) : app_(app) {}
    // Destroyed here, while the object is still a TOwnerWindow, so messages sent during
    // destruction can still reach this WndProc.
    ~TOwnerWindow() override { DestroyHandle(); }

    void Create(const std::string& title) {
        const HINSTANCE inst = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        // The class outlives the window, so a second Create finds it registered and goes straight
        // to the window.
        if (!GetClassInfoA(inst, kOwnerClass, &wc)) {
            wc.lpfnWndProc = ClassProc;
            wc.hInstance = inst;
            wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(1));
            if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
            wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));          // IDC_ARROW
            wc.lpszClassName = kOwnerClass;
            RegisterClassA(&wc);
        }
        const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
        if (CreateHandle(0, kOwnerClass, title.c_str(),
                         WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0))
            ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    }

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
            case WM_SETFOCUS:
            case WM_ACTIVATE:
                // The owner window has no face of its own: hand activation on
                // to the enabled form the user is working with.
                if (msg == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE) break;
                // Newest form first. Forms disabled under a modal one are skipped, so activation
                // lands on the modal form; with no candidate the message gets its default
                // handling.
                for (auto it = app_.forms_.rbegin(); it != app_.forms_.rend(); ++it) {
                    HWND f = (*it)->Handle();
                    if (f && IsWindowVisible(f) && IsWindowEnabled(f)) {
                        SetActiveWindow(f);
                        return 0;
                    }
                }
                break;
            // Closing from the taskbar button becomes a Close of the main form; the owner window
            // itself stays.
            case WM_CLOSE:
                if (app_.mainForm_) app_.mainForm_->Close();
                return 0;
            default:
                break;
        }
        return TWindow::WndProc(msg, wp, lp);
    }

private:
    TApplication& app_;
};

TApplication& Application() {
    static TApplication app;
    return app;
}

TApplication::TApplication() = default;

// Defined here, where TOwnerWindow is complete, because owner_ has to delete one.
TApplication::~TApplication() = default;

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_ANIMATE_CLASS | ICC_LISTVIEW_CLASSES |
                                             ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (const HWND h = HandleIfCreated()) SetWindowTextA(h, title_.c_str());
}

// Null if creation failed; the next call then tries again.
HWND TApplication::Handle() {
    if (!owner_) owner_ = std::make_unique<TOwnerWindow>(*this);
    if (!owner_->Handle()) owner_->Create(title_);
    return owner_->Handle();
}

HWND TApplication::HandleIfCreated() const noexcept { return owner_ ? owner_->Handle() : nullptr; }

// Takes at most one message and answers whether there was one; WM_QUIT counts as one.
bool TApplication::ProcessMessage() {
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    if (m.message == WM_QUIT) {
        Terminate();
        return true;
    }
    // Messages posted to the thread have no window and go straight to dispatch. For a form,
    // accelerators come before dialog keys, and whichever of the two handles the message has
    // finished it, so it must not be dispatched again.
    if (m.hwnd) {
        const HWND root = GetAncestor(m.hwnd, GA_ROOT);
        if (TForm* f = FindForm(root)) {
            if (f->Accelerators() && TranslateAcceleratorA(root, f->Accelerators(), &m)) return true;
            if (IsDialogMessageA(root, &m)) return true;
        }
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    return true;
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

void TApplication::HandleMessage() {
    if (!ProcessMessage())
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TApplication::ProcessMessagesUntil(HANDLE h) { ProcessMessagesFor({&h, 1}, INFINITE); }

// Gives the index of the lowest signalled handle, or -1 when the time is up. Without handles it
// only pumps until then.
int TApplication::ProcessMessagesFor(std::span<const HANDLE> handles, DWORD timeoutMs) {
    const DWORD n = static_cast<DWORD>(handles.size());
    // A fixed end time keeps arriving messages from stretching the wait: 500 ms from tick 10000
    // ends at 10500, and waking at 10200 leaves 300.
    const ULONGLONG deadline = timeoutMs == INFINITE ? 0 : GetTickCount64() + timeoutMs;
    for (;;) {
        const DWORD ready = n ? WaitForMultipleObjects(n, handles.data(), FALSE, 0) : WAIT_TIMEOUT;
        if (ready < WAIT_OBJECT_0 + n) return static_cast<int>(ready - WAIT_OBJECT_0);
        ProcessMessages();
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            // Tested before the subtraction, which is unsigned and would wrap to a huge wait once
            // the deadline has passed.
            if (now >= deadline) return -1;
            left = static_cast<DWORD>(deadline - now);
        }
        // Sleep until a message arrives, a handle is signalled or the time is
        // up; with MWMO_INPUTAVAILABLE a message that is already queued wakes
        // us too.
        MsgWaitForMultipleObjectsEx(n, handles.data(), left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

namespace {

struct DisableState {
    HWND keep;
    std::vector<HWND> list;
    std::exception_ptr error;  // an exception must not cross the system's enumeration
};

BOOL CALLBACK CollectEnabled(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<DisableState*>(lp);
    try {
        // Windows already disabled are left out, so after nested modal calls the inner
        // EnableWindows does not revive what the outer one disabled.
        if (w != s->keep && IsWindowVisible(w) && IsWindowEnabled(w)) s->list.push_back(w);
    } catch (...) {
        s->error = std::current_exception();
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Collects first and disables afterwards, so an error while collecting leaves every window as it
// was. The caller must hand the result to EnableWindows.
std::vector<HWND> TApplication::DisableWindows(HWND keep) {
    DisableState st{keep, {}, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&st));
    if (st.error) std::rethrow_exception(st.error);
    for (HWND w : st.list) EnableWindow(w, FALSE);
    return st.list;
}

void TApplication::EnableWindows(const std::vector<HWND>& windows) {
    // A window may have been destroyed since it was disabled.
    for (HWND w : windows)
        if (IsWindow(w)) EnableWindow(w, TRUE);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    const HWND active = GetActiveWindow();
    HWND owner = active && FindForm(active) ? active : HandleIfCreated();
    const std::vector<HWND> disabled = DisableWindows(nullptr);
    const int r = ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    // Enabled before the old window is reactivated, since a disabled window can't take input.
    EnableWindows(disabled);
    if (active && IsWindow(active)) SetActiveWindow(active);
    return r;
}

void TApplication::ShowError(const std::string& text) {
    // When another thread's SendMessage led here, its sender is released now instead of hanging
    // until the box is closed.
    if (InSendMessage()) ReplyMessage(0);
    MessageBox(text, title_, MB_OK | MB_ICONERROR);
}

void TApplication::ShowException(const std::exception& e) { ShowError(e.what()); }

// Rethrows to learn the type; e must not be null.
void TApplication::ShowException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        ShowError(ex.what());
    } catch (...) {
        ShowError("Unknown error");
    }
}

// For use inside a catch block; elsewhere there is no current exception and nothing is shown.
void TApplication::ShowEscaped() noexcept {
    try {
        if (std::exception_ptr e = std::current_exception()) ShowException(e);
    } catch (...) {
        // Not even the error box could be shown (no memory): nothing more can
        // be done, and nothing may leave an edge.
    }
}

void TApplication::AddForm(TForm* f) {
    forms_.push_back(f);
    if (!mainForm_) mainForm_ = f;
}

// Removing the main form promotes no other; the next form added takes its place.
void TApplication::RemoveForm(TForm* f) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
    if (mainForm_ == f) mainForm_ = nullptr;
}

TForm* TApplication::FindForm(HWND root) const {
    // A form without a window has a null handle too and would otherwise match.
    if (!root) return nullptr;
    for (TForm* f : forms_)
        if (f->Handle() == root) return f;
    return nullptr;
}

}  // namespace platform
