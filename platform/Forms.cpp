/*
 * Carries a dialog window from its template to its end and routes its messages to the handlers a
 * derived form registers or overrides. Create makes the system call Proc, which ties window and
 * object together at WM_INITDIALOG and parts them at WM_NCDESTROY; hwnd_ holds the window between
 * the two. Messages in between go from Proc to Dispatch, and commands on to DispatchCommand.
 * ShowModal pumps messages until a handler, Close or the application's end leaves a nonzero
 * modalResult_.
 */
#include "platform/Forms.h"

#include <stdexcept>

namespace platform {

TForm::TForm(int templateId) : templateId_(templateId) {}

TForm::~TForm() {
    if (hwnd_) {
        // The handlers point into the derived object, so Proc must stop calling them before the
        // window starts to go. The window goes here, before the members are destroyed, so its
        // controls don't outlive fonts_.
        dying_ = true;
        hwnd_.Reset();
    }
}

void TForm::Create(HWND owner) {
    if (hwnd_) return;
    if (!owner) owner = Application().Handle();
    createError_ = nullptr;
    const HWND h = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_), owner,
                                      Proc, reinterpret_cast<LPARAM>(this));
    // Tested before `h`, so the creator gets FormCreate's own exception and not the general one
    // below. Destroy runs FormDestroy, which must therefore cope with a FormCreate that stopped
    // halfway.
    if (createError_) {
        Destroy();
        std::exception_ptr e = std::exchange(createError_, nullptr);
        std::rethrow_exception(e);
    }
    if (!h) throw std::runtime_error("Cannot create window from template " + std::to_string(templateId_));
    if (visibleOnCreate_) Show();
}

void TForm::Destroy() {
    if (hwnd_) DestroyWindow(hwnd_.Get());  // WM_NCDESTROY lets the handle go
}

void TForm::Show() {
    if (!hwnd_) return;
    ShowWindow(hwnd_.Get(), SW_SHOW);
    SetForegroundWindow(hwnd_.Get());
}

void TForm::Hide() {
    if (hwnd_) ShowWindow(hwnd_.Get(), SW_HIDE);
}

int TForm::ShowModal() {
    if (!hwnd_) throw std::runtime_error("Cannot show a form without a window");
    if (modal_ || IsWindowVisible(hwnd_.Get())) throw std::runtime_error("Cannot make a visible window modal");
    if (GetCapture()) ReleaseCapture();
    // Read before disabling and showing windows moves the activation; Restore gives it back to
    // this window if it still exists.
    const HWND previous = GetActiveWindow();
    const std::vector<HWND> disabled = Application().DisableWindows(hwnd_.Get());
    modal_ = true;
    // Cleared before Show, because FormShow runs inside Show: a result set there ends the loop
    // before it handles a message.
    modalResult_ = 0;
    struct Restore {  // runs on every way out of the loop
        TForm* f;
        const std::vector<HWND>& disabled;
        HWND previous;
        ~Restore() {
            // Enable the others before hiding, so activation falls back to them.
            TApplication::EnableWindows(disabled);
            if (f->hwnd_) ShowWindow(f->hwnd_.Get(), SW_HIDE);
            f->modal_ = false;
            if (previous && IsWindow(previous)) SetActiveWindow(previous);
        }
    } restore{this, disabled, previous};
    Show();
    while (modalResult_ == 0) {
        // Tested before each wait, so an ending application does not block in HandleMessage. hwnd_
        // is empty here when a handler destroyed the window.
        if (Application().Terminated() || !hwnd_) {
            modalResult_ = IDCANCEL;
            break;
        }
        Application().HandleMessage();
    }
    return modalResult_;
}

void TForm::Close() {
    if (!hwnd_) return;
    if (modal_) {
        modalResult_ = IDCANCEL;
        return;
    }
    if (!FormCloseQuery()) return;
    // Terminate only sets a flag, so the main form's window still exists while the loops that test
    // the flag wind down.
    if (Application().MainForm() == this)
        Application().Terminate();
    else
        Hide();
}

std::string TForm::Caption() const {
    if (!hwnd_) return {};
    // One more than the length, for the terminating zero. For "Save" the buffer has 5 characters,
    // GetWindowTextA returns 4, and the resize drops the zero.
    std::string s(static_cast<size_t>(GetWindowTextLengthA(hwnd_.Get())) + 1, '\0');
    s.resize(static_cast<size_t>(GetWindowTextA(hwnd_.Get(), s.data(), static_cast<int>(s.size()))));
    return s;
}

void TForm::SetCaption(const std::string& text) { SetWindowTextA(hwnd_.Get(), text.c_str()); }

std::string TForm::ItemText(int id) const {
    const HWND c = Item(id);
    if (!c) return {};
    std::string s(static_cast<size_t>(GetWindowTextLengthA(c)) + 1, '\0');
    s.resize(static_cast<size_t>(GetWindowTextA(c, s.data(), static_cast<int>(s.size()))));
    return s;
}

void TForm::SetItemText(int id, const std::string& text) { SetDlgItemTextA(hwnd_.Get(), id, text.c_str()); }

void TForm::EnableItem(int id, bool enabled) { EnableWindow(Item(id), enabled); }

void TForm::SetItemFont(int id, const char* face, int height, bool bold) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Cuts a longer face name to LF_FACESIZE - 1 characters and still ends it with a zero.
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    TFont f(CreateFontIndirectA(&lf));
    if (!f) return;
    const HFONT font = f.Get();
    fonts_.push_back(std::move(f));  // kept first: the control never holds a font nobody owns
    SendMessageA(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TForm::SetItemBounds(int id, int left, int top, int width, int height) {
    MoveWindow(Item(id), left, top, width, height, TRUE);
}

void TForm::SetClientSize(int width, int height) {
    RECT r{0, 0, width, height};
    // Grows the client rectangle by the frame, so left and top turn negative. With 3-pixel borders
    // and a 20-pixel caption, 300 x 200 becomes (-3, -23, 303, 203), a window of 306 x 226.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(hwnd_.Get(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(hwnd_.Get(), GWL_EXSTYLE)));
    SetWindowPos(hwnd_.Get(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::ApplyLayout(int clientWidth, int clientHeight, std::span<const TControlBounds> controls) {
    // Sized first: the WM_SIZE this causes runs FormResize, and the bounds in the table then
    // override whatever it moved.
    SetClientSize(clientWidth, clientHeight);
    for (const TControlBounds& c : controls) SetItemBounds(c.id, c.left, c.top, c.width, c.height);
}

void TForm::CenterOnScreen() {
    RECT w;
    GetWindowRect(hwnd_.Get(), &w);
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // Half the spare room on each side, counted from the work area's own corner, which a taskbar
    // at the left or top shifts. An 800-wide window in an area from 0 to 1920 gets x = 560.
    const int x = area.left + (area.right - area.left - (w.right - w.left)) / 2;
    const int y = area.top + (area.bottom - area.top - (w.bottom - w.top)) / 2;
    SetWindowPos(hwnd_.Get(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CenterOver(HWND other) {
    if (!other) return CenterOnScreen();
    RECT w, o;
    GetWindowRect(hwnd_.Get(), &w);
    GetWindowRect(other, &o);
    const int x = o.left + (o.right - o.left - (w.right - w.left)) / 2;
    const int y = o.top + (o.bottom - o.top - (w.bottom - w.top)) / 2;
    SetWindowPos(hwnd_.Get(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Registering the same key again replaces the earlier handler. A notification code taken from a
// message is 0 to 65535, so it cannot collide with kClick.
void TForm::OnCommand(int id, THandler h) { commands_[{id, kClick}] = std::move(h); }

void TForm::OnCommand(int id, int code, THandler h) { commands_[{id, code}] = std::move(h); }

void TForm::OnNotify(int id, UINT code, TNotifyHandler h) { notifies_[{id, code}] = std::move(h); }

void TForm::SetShortcuts(const std::vector<TShortcut>& keys) {
    std::vector<ACCEL> table;
    for (const TShortcut& k : keys)
        table.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | k.modifiers), k.key, k.command});
    // The new table replaces the whole old one; an empty list leaves the form without shortcuts.
    accel_.Reset(table.empty() ? nullptr : CreateAcceleratorTableA(table.data(), static_cast<int>(table.size())));
}

bool TForm::DispatchCommand(int id, int code, bool fromControl) {
    // Buttons report BN_CLICKED (0); menus 0 and shortcuts 1 with no control.
    const bool click = fromControl ? code == BN_CLICKED : (code == 0 || code == 1);
    if (click) {
        // The plain handler comes first: if a button has both it and one for BN_CLICKED, only the
        // plain one runs.
        auto it = commands_.find({id, kClick});
        if (it != commands_.end()) {
            it->second();
            return true;
        }
    }
    if (fromControl) {
        auto it = commands_.find({id, code});
        if (it != commands_.end()) {
            it->second();
            return true;
        }
    }
    // Enter and Esc of a dialog with no handler of their own end a modal
    // form with that result, as OK and Cancel buttons do.
    if (click && (id == IDOK || id == IDCANCEL)) {
        // Reached only without a registered handler, so a handler for IDOK or IDCANCEL must set
        // the modal result itself. On a modeless form IDOK does nothing but still counts as
        // handled.
        if (modal_)
            modalResult_ = id;
        else if (id == IDCANCEL)
            Close();
        return true;
    }
    return false;
}

INT_PTR TForm::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            return DispatchCommand(LOWORD(wp), HIWORD(wp), lp != 0);
        case WM_NOTIFY: {
            auto* n = reinterpret_cast<NMHDR*>(lp);
            auto it = notifies_.find({static_cast<int>(n->idFrom), n->code});
            if (it == notifies_.end()) return FALSE;
            // A dialog procedure's return value only says whether it handled the message; the
            // result itself travels in DWLP_MSGRESULT.
            SetWindowLongPtrA(hwnd_.Get(), DWLP_MSGRESULT, it->second(*n));
            return TRUE;
        }
        case WM_SIZE:
            // Minimizing arrives here too, with a size of 0 by 0, so an override must bear that.
            FormResize(LOWORD(lp), HIWORD(lp));
            return FALSE;
        case WM_CONTEXTMENU:
            // The halves are signed: the keyboard's 0xFFFF must become -1, and a monitor left of
            // the primary one has negative x.
            return FormContextMenu(reinterpret_cast<HWND>(wp), static_cast<short>(LOWORD(lp)),
                                   static_cast<short>(HIWORD(lp)));
        case WM_SHOWWINDOW:
            // A nonzero lp means the system shows the window because of another one, such as its
            // owner being restored; FormShow is kept for ShowWindow calls.
            if (wp && lp == 0) FormShow();
            return FALSE;
        case WM_CLOSE:
            Close();
            return TRUE;
        case WM_DESTROY:
            FormDestroy();
            return FALSE;
        default: {
            LRESULT r = 0;
            if (!HandleMessage(msg, wp, lp, r)) return FALSE;
            SetWindowLongPtrA(hwnd_.Get(), DWLP_MSGRESULT, r);
            return TRUE;
        }
    }
}

INT_PTR CALLBACK TForm::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TForm*>(lp);
        SetWindowLongPtrA(h, DWLP_USER, lp);
        // Set before FormCreate, which needs the handle to reach the form's controls.
        self->hwnd_.Reset(h);
        try {
            Application().AddForm(self);
            self->FormCreate();
        } catch (...) {
            // Not shown here: the creator gets it once the window is gone.
            self->createError_ = std::current_exception();
        }
        return TRUE;
    }
    auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrA(h, DWLP_USER));
    if (!self) return FALSE;  // WM_SETFONT and friends arrive before WM_INITDIALOG
    // Handled ahead of the dying_ test, so the form is also unregistered when the destructor
    // destroys the window. Release gives up the handle without destroying a window that is already
    // going.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(h, DWLP_USER, 0);
        Application().RemoveForm(self);
        self->hwnd_.Release();
        self->modal_ = false;
        return FALSE;
    }
    if (self->dying_) return FALSE;
    // The system code between the message loop and this procedure is not
    // built to be unwound by C++ exceptions: they stop here.
    try {
        return self->Dispatch(msg, wp, lp);
    } catch (...) {
        Application().ShowEscaped();
        return TRUE;
    }
}

}  // namespace platform
