#pragma once
// The application object: one per process, on the GUI thread. It owns the
// hidden owner window whose text is the taskbar button's (the title), knows the
// live forms and the main form (the first form created while there is none),
// and runs the message processing that the main flow and the modal loops use.
#include <windows.h>

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class TForm;

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Registers the common controls this program uses. Creates no window.
    void Initialize();

    // The taskbar button's text. Kept until the owner window exists.
    const std::string& Title() const noexcept { return title_; }
    void SetTitle(const std::string& title);

    // The hidden owner window of every form; created on first use.
    HWND Handle();
    HWND HandleIfCreated() const noexcept;

    TForm* MainForm() const noexcept { return mainForm_; }

    // Marks the application as ending: a modal window that is open or opened
    // later ends at once with IDCANCEL. Message boxes still show.
    void Terminate() noexcept { terminated_ = true; }
    bool Terminated() const noexcept { return terminated_; }

    // Handles every message waiting in the thread's queue, then returns.
    void ProcessMessages();
    // Handles one message, waiting (blocked, no spinning) when none waits.
    void HandleMessage();
    // Processes messages until `h` is signalled. Blocks between events, so a
    // long wait costs no processor time.
    void ProcessMessagesUntil(HANDLE h);
    // Processes messages until one of `handles` is signalled or `timeoutMs`
    // has passed (INFINITE: no time limit), blocking between events. The
    // index of a signalled handle, or -1 when the time ran out.
    int ProcessMessagesFor(std::span<const HANDLE> handles, DWORD timeoutMs);

    // A message box owned by the active form (or the owner window), with the
    // other windows of the program disabled while it is open. Returns its result.
    int MessageBox(const std::string& text, const std::string& caption, UINT flags);
    // The default error display for an exception that escaped a handler: an
    // error box with the exception's text. A handler that failed while
    // another thread or process waits for it in SendMessage (a broadcast
    // notice, say) answers that message first, with 0, so the box does not
    // hold the sender up until the user dismisses it.
    void ShowException(const std::exception& e);
    void ShowException(std::exception_ptr e);
    // The same for the exception being handled, for the catch blocks at the
    // edges (window procedures, WinMain): nothing leaves it, not even a
    // failure to show the box.
    void ShowEscaped() noexcept;

    // Bookkeeping by the form base.
    void AddForm(TForm* f);
    void RemoveForm(TForm* f);
    TForm* FindForm(HWND root) const;

    // Disables every visible enabled top-level window of this thread except
    // `keep`; returns them for EnableWindows.
    std::vector<HWND> DisableWindows(HWND keep);
    static void EnableWindows(const std::vector<HWND>& windows);

private:
    class TOwnerWindow;

    bool ProcessMessage();
    void ShowError(const std::string& text);

    std::string title_;
    std::unique_ptr<TOwnerWindow> owner_;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    bool terminated_ = false;
};

// The process's application object.
TApplication& Application();

}  // namespace platform
