#pragma once
// The form base: a form is a dialog template in the program's resources and a
// C++ class derived from TForm that names its handlers. The base binds the
// window to its object (the object is the creation parameter, kept in
// DWLP_USER from WM_INITDIALOG on), dispatches messages to the handlers, and
// stops every exception at the window procedure: one that escapes a handler is
// shown in the application's error box and the window stays open. An
// exception from FormCreate is the exception: it ends the creation, the window
// is destroyed and Create (and CreateForm) raise it to the creator.
//
//   class TfrmX : public platform::TForm {
//   public:
//       TfrmX() : TForm(IDD_X) {
//           OnCommand(IDC_GO, &TfrmX::btnGoClick);
//           OnNotify(IDC_LIST, LVN_COLUMNCLICK, &TfrmX::lvListColumnClick);
//       }
//   protected:
//       void FormCreate() override;
//   private:
//       void btnGoClick();
//       LRESULT lvListColumnClick(NMHDR& n);
//   };
//   auto form = platform::CreateForm<TfrmX>();   // FormCreate has run
//   form->ShowModal();                           // destroyed when `form` goes
#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/Handles.h"

namespace platform {

// A control's place in its form's client area, in pixels.
struct TControlBounds {
    int id, left, top, width, height;
};

// A keyboard shortcut that issues WM_COMMAND `command` (as a menu item would):
// virtual key plus FCONTROL / FSHIFT / FALT modifiers (FVIRTKEY is implied).
struct TShortcut {
    WORD key;
    BYTE modifiers;
    WORD command;
};

class TForm {
public:
    explicit TForm(int templateId);
    // Destroys a window that still exists, but without calling FormDestroy
    // (the derived object is already gone): use Destroy, or FormPtr, for that.
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Creates the window from the template (owner: the application's owner
    // window unless given). FormCreate runs inside; if it raises, the window
    // is destroyed (FormDestroy runs) and the exception comes out of here.
    void Create(HWND owner = nullptr);
    // Destroys the window (FormDestroy runs). Nothing when there is none.
    void Destroy();

    HWND Handle() const noexcept { return hwnd_.Get(); }
    HWND Item(int id) const { return GetDlgItem(hwnd_.Get(), id); }

    // Modeless showing.
    void Show();
    void Hide();
    bool Visible() const { return hwnd_ && IsWindowVisible(hwnd_.Get()); }

    // Shows the window modally: the program's other windows are disabled and
    // a message loop runs until ModalResult is set (IDOK, IDCANCEL, ...) or
    // the application is terminating (the result is then IDCANCEL, at once).
    // The window is hidden again, not destroyed, when it returns.
    int ShowModal();
    bool Modal() const noexcept { return modal_; }
    int ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(int r) noexcept { modalResult_ = r; }

    // The close command (title bar, system menu, Alt+F4 or a handler): a
    // modal form ends with IDCANCEL; the main form terminates the application
    // and stays on screen; any other form is hidden. FormCloseQuery can refuse.
    void Close();

    std::string Caption() const;
    void SetCaption(const std::string& text);
    std::string ItemText(int id) const;
    void SetItemText(int id, const std::string& text);
    void EnableItem(int id, bool enabled);
    // Gives control `id` a font the form owns: face, height in logical units
    // (negative: character height, as in LOGFONT), bold.
    void SetItemFont(int id, const char* face, int height, bool bold);
    // Sets control `id`'s bounds in client pixels.
    void SetItemBounds(int id, int left, int top, int width, int height);
    void SetClientSize(int width, int height);
    // Sizes the client area and places every listed control: a form's whole
    // layout, given by its layout table.
    void ApplyLayout(int clientWidth, int clientHeight, std::span<const TControlBounds> controls);
    void CenterOnScreen();
    void CenterOver(HWND other);

    HACCEL Accelerators() const noexcept { return accel_.Get(); }

protected:
    // Handlers of the window itself. Defaults do nothing.
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormDestroy() {}
    virtual void FormResize(int /*clientWidth*/, int /*clientHeight*/) {}
    // WM_CONTEXTMENU: `target` is the window clicked; x, y are screen
    // coordinates, both -1 when the menu key or Shift+F10 asked for it.
    // Return false to let the system go on.
    virtual bool FormContextMenu(HWND /*target*/, int /*x*/, int /*y*/) { return false; }
    // Asked before the close command acts; false keeps the window as it is.
    virtual bool FormCloseQuery() { return true; }
    // Any other message. Return true when handled, with the result in `result`.
    virtual bool HandleMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT& /*result*/) {
        return false;
    }

    // Control handlers, by control id. The plain form catches a button click,
    // a menu item or a shortcut with that command id; the form with a code
    // catches that notification only (EN_CHANGE, LBN_DBLCLK, ...).
    using THandler = std::function<void()>;
    using TNotifyHandler = std::function<LRESULT(NMHDR&)>;
    void OnCommand(int id, THandler h);
    void OnCommand(int id, int code, THandler h);
    // WM_NOTIFY from control `id` with `code` (LVN_COLUMNCLICK, NM_DBLCLK, ...).
    // The handler's result is the message's result.
    void OnNotify(int id, UINT code, TNotifyHandler h);

    template <class T>
    void OnCommand(int id, void (T::*m)()) {
        OnCommand(id, [this, m] { (static_cast<T*>(this)->*m)(); });
    }
    template <class T>
    void OnCommand(int id, int code, void (T::*m)()) {
        OnCommand(id, code, [this, m] { (static_cast<T*>(this)->*m)(); });
    }
    template <class T>
    void OnNotify(int id, UINT code, LRESULT (T::*m)(NMHDR&)) {
        OnNotify(id, code, [this, m](NMHDR& n) { return (static_cast<T*>(this)->*m)(n); });
    }

    // Shortcuts of this form, translated by the message loop before the
    // dialog keys (so Enter can be a menu shortcut over a list view).
    void SetShortcuts(const std::vector<TShortcut>& keys);

    // When set in the derived constructor, Create shows the window once
    // FormCreate has succeeded (templates carry no WS_VISIBLE, so a failed
    // creation never flashes a window).
    bool visibleOnCreate_ = false;

private:
    static INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR Dispatch(UINT msg, WPARAM wp, LPARAM lp);
    bool DispatchCommand(int id, int code, bool fromControl);

    static constexpr int kClick = -1;  // key of the click/menu/shortcut handlers
    int templateId_;
    TWindowHandle hwnd_;
    bool modal_ = false;
    int modalResult_ = 0;
    bool dying_ = false;  // the derived object is gone: call no handler
    std::exception_ptr createError_;
    std::map<std::pair<int, int>, THandler> commands_;
    std::map<std::pair<int, UINT>, TNotifyHandler> notifies_;
    TAccelerators accel_;
    std::vector<TFont> fonts_;
};

// Owner of a created form: destroys its window first (FormDestroy runs while
// the derived object is whole), then the object.
struct FormDeleter {
    void operator()(TForm* f) const noexcept {
        f->Destroy();
        delete f;
    }
};
template <class T>
using FormPtr = std::unique_ptr<T, FormDeleter>;

// Constructs a form and creates its window. An exception from FormCreate
// comes out of here after the window and the object are gone.
template <class T, class... A>
FormPtr<T> CreateForm(A&&... args) {
    FormPtr<T> f(new T(std::forward<A>(args)...));
    f->Create();
    return f;
}

}  // namespace platform
