// The form base, the window base, the application object, the thread and the
// event classes against the real window manager, message loop and kernel
// objects of Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "FormsTestRes.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/Forms.h"
#include "platform/Thread.h"
#include "platform/Window.h"

using platform::Application;
using testutil::ModalDriver;
using testutil::TextOf;

namespace {

struct Log {
    int created = 0, shown = 0, destroyed = 0, throwClicks = 0, helps = 0, edits = 0;
    // Signalled when the form is shown, and when its help command has run,
    // for a thread that waits for that moment.
    platform::TEvent shownEvent{"", true, false};
    platform::TEvent helpedEvent{"", true, false};
};

class TfrmTest : public platform::TForm {
public:
    TfrmTest(Log& log, bool failCreate = false) : TForm(IDD_TEST), log_(log), failCreate_(failCreate) {
        OnCommand(IDC_THROW, &TfrmTest::btnThrowClick);
        OnCommand(IDC_DONE, [this] { SetModalResult(IDC_DONE); });
        OnCommand(IDC_HELPCMD, [this] {
            ++log_.helps;
            log_.helpedEvent.SetEvent();
        });
        OnCommand(IDC_EDIT, EN_CHANGE, [this] { ++log_.edits; });
        OnNotify(IDC_EDIT, 12345u, &TfrmTest::edNotify);
        SetShortcuts({{VK_F1, 0, IDC_HELPCMD}});
    }

protected:
    void FormCreate() override {
        ++log_.created;
        if (failCreate_) throw std::runtime_error("registry value of the wrong type");
    }
    void FormShow() override {
        ++log_.shown;
        log_.shownEvent.SetEvent();
    }
    void FormDestroy() override { ++log_.destroyed; }

private:
    void btnThrowClick() {
        ++log_.throwClicks;
        throw std::runtime_error("handler failed");
    }
    LRESULT edNotify(NMHDR& n) { return static_cast<LRESULT>(n.idFrom) * 2; }
    Log& log_;
    bool failCreate_;
};

// A driver that reads a message box's text and answers it with `button`.
struct BoxAnswer {
    std::string text;
    ModalDriver driver;
    BoxAnswer(const std::string& caption, int button)
        : driver(caption, [this, button](HWND box) {
              text = testutil::StaticTexts(box);
              testutil::Answer(box, button);
          }, testutil::kDialogClass) {}
    std::string Text() {
        driver.Join();
        return text;
    }
};

}  // namespace

TEST(Forms, CreateRunsFormCreateAndTheFirstFormIsTheMainForm) {
    Log log;
    {
        auto first = platform::CreateForm<TfrmTest>(log);
        auto second = platform::CreateForm<TfrmTest>(log);
        EXPECT_EQ(log.created, 2);
        ASSERT_TRUE(IsWindow(first->Handle()));
        EXPECT_EQ(Application().MainForm(), first.get());
        EXPECT_EQ(first->Caption(), "Form base test");
        // Forms are owned by the application's window, which carries the title.
        EXPECT_EQ(GetWindow(first->Handle(), GW_OWNER), Application().Handle());
        Application().SetTitle("Platform test title");
        EXPECT_EQ(TextOf(Application().Handle()), "Platform test title");
        first.reset();
        EXPECT_EQ(log.destroyed, 1);
        EXPECT_EQ(Application().MainForm(), nullptr);
    }
    EXPECT_EQ(log.destroyed, 2);
}

TEST(Forms, ErrorInFormCreateEndsCreationAndReachesTheCreator) {
    Log log;
    try {
        auto f = platform::CreateForm<TfrmTest>(log, true);
        FAIL() << "creation should have raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "registry value of the wrong type");
    }
    EXPECT_EQ(log.created, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(FindWindowA("#32770", "Form base test"), nullptr) << "the window must be gone";
    EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST(Forms, ErrorInAHandlerIsShownAndTheWindowStaysOpen) {
    Log log;
    auto f = platform::CreateForm<TfrmTest>(log);
    f->Show();
    Application().SetTitle("Error box title");
    {
        BoxAnswer answer("Error box title", IDOK);
        PostMessageA(f->Handle(), WM_COMMAND, MAKEWPARAM(IDC_THROW, BN_CLICKED),
                     reinterpret_cast<LPARAM>(f->Item(IDC_THROW)));
        Application().ProcessMessages();
        EXPECT_EQ(answer.Text(), "handler failed");
        EXPECT_TRUE(answer.driver.Seen());
    }
    EXPECT_EQ(log.throwClicks, 1);
    EXPECT_TRUE(IsWindow(f->Handle()));
    EXPECT_TRUE(f->Visible());
    // The window still answers its handlers.
    SetWindowTextA(f->Item(IDC_EDIT), "x");
    EXPECT_EQ(log.edits, 1);
}

TEST(Forms, NotifyAndShortcutReachTheirHandlers) {
    Log log;
    auto f = platform::CreateForm<TfrmTest>(log);
    f->Show();
    NMHDR n{f->Item(IDC_EDIT), IDC_EDIT, 12345u};
    EXPECT_EQ(SendMessageA(f->Handle(), WM_NOTIFY, IDC_EDIT, reinterpret_cast<LPARAM>(&n)), IDC_EDIT * 2);
    n.code = 999;  // no handler: the default result
    EXPECT_EQ(SendMessageA(f->Handle(), WM_NOTIFY, IDC_EDIT, reinterpret_cast<LPARAM>(&n)), 0);
    PostMessageA(f->Item(IDC_EDIT), WM_KEYDOWN, VK_F1, 0);
    Application().ProcessMessages();
    EXPECT_EQ(log.helps, 1);
}

TEST(Forms, ShowModalEndsWithTheResultAHandlerSets) {
    Log log;
    auto f = platform::CreateForm<TfrmTest>(log);
    PostMessageA(f->Handle(), WM_COMMAND, MAKEWPARAM(IDC_DONE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(f->Item(IDC_DONE)));
    EXPECT_EQ(f->ShowModal(), IDC_DONE);
    EXPECT_EQ(log.shown, 1);
    EXPECT_FALSE(f->Visible()) << "hidden, not destroyed, after the modal loop";
    EXPECT_TRUE(IsWindow(f->Handle()));
    // Esc goes through the dialog keys to IDCANCEL; the close box counts as Cancel.
    PostMessageA(f->Item(IDC_EDIT), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(f->ShowModal(), IDCANCEL);
    PostMessageA(f->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(f->ShowModal(), IDCANCEL);
    EXPECT_FALSE(Application().Terminated()) << "closing a modal form ends only that form";
}

TEST(Forms, WindowsOfTheProgramAreDisabledWhileAModalFormRuns) {
    Log log;
    auto main = platform::CreateForm<TfrmTest>(log);
    main->Show();
    auto dialog = platform::CreateForm<TfrmTest>(log);
    log.shownEvent.ResetEvent();
    bool mainEnabledInside = true;
    std::thread t([&] {
        // The modal loop shows the dialog once it has disabled the others.
        EXPECT_EQ(log.shownEvent.WaitFor(30000), platform::TEvent::TWaitResult::Signaled);
        mainEnabledInside = IsWindowEnabled(main->Handle()) != FALSE;
        PostMessageA(dialog->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(dialog->Item(IDOK)));
    });
    EXPECT_EQ(dialog->ShowModal(), IDOK);
    t.join();
    EXPECT_FALSE(mainEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
}

TEST(Forms, ProcessMessagesUntilHandlesMessagesAndEndsOnTheSignal) {
    platform::TEvent done("", true, false);
    Log log;
    auto f = platform::CreateForm<TfrmTest>(log);
    f->Show();
    std::thread t([&] {
        PostMessageA(f->Item(IDC_EDIT), WM_KEYDOWN, VK_F1, 0);
        // Only the waiting loop can run the handler; the bound only keeps a
        // failing case from hanging.
        log.helpedEvent.WaitFor(30000);
        done.SetEvent();
    });
    Application().ProcessMessagesUntil(done.Handle());
    t.join();
    EXPECT_EQ(log.helps, 1) << "messages are handled while waiting";
    EXPECT_TRUE(done.IsSet());
}

TEST(Forms, ProcessMessagesForEndsOnASignalOrWhenTheTimeIsUp) {
    platform::TEvent first("", true, false), second("", true, false);
    const HANDLE both[] = {first.Handle(), second.Handle()};
    Log log;
    auto f = platform::CreateForm<TfrmTest>(log);
    f->Show();
    // The time runs out, with the messages handled meanwhile.
    PostMessageA(f->Item(IDC_EDIT), WM_KEYDOWN, VK_F1, 0);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Application().ProcessMessagesFor(both, 200), -1);
    EXPECT_GE(GetTickCount64() - start, 200u);
    EXPECT_EQ(log.helps, 1) << "messages are handled while waiting";
    // A signal ends it, with the signalled handle's index, before the time.
    log.helpedEvent.ResetEvent();
    std::thread t([&] {
        PostMessageA(f->Item(IDC_EDIT), WM_KEYDOWN, VK_F1, 0);
        log.helpedEvent.WaitFor(30000);
        second.SetEvent();
    });
    EXPECT_EQ(Application().ProcessMessagesFor(both, INFINITE), 1);
    t.join();
    EXPECT_EQ(log.helps, 2);
    // A handle that is signalled already: at once.
    EXPECT_EQ(Application().ProcessMessagesFor(both, 0), 1);
}

// These end the application's life (Terminate is for good), so they run in a
// process of their own: see CMakeLists.txt.
TEST(FormsTerminating, ClosingTheMainFormTerminatesAndLaterModalFormsEndAtOnce) {
    Log log;
    auto main = platform::CreateForm<TfrmTest>(log);
    main->Show();
    ASSERT_EQ(Application().MainForm(), main.get());
    PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
    Application().ProcessMessages();
    EXPECT_TRUE(Application().Terminated());
    EXPECT_TRUE(main->Visible()) << "the main form stays on screen until it is destroyed";
    main.reset();
    auto later = platform::CreateForm<TfrmTest>(log);
    EXPECT_EQ(later->ShowModal(), IDCANCEL);
    // Message boxes still show while the application is ending.
    BoxAnswer answer("Still shown", IDOK);
    EXPECT_EQ(Application().MessageBox("text", "Still shown", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(answer.Text(), "text");
}

TEST(Event, NamedEventIsOpenedByASecondObject) {
    const std::string name = "platform-test-event-" + std::to_string(GetCurrentProcessId());
    platform::TEvent a(name, true, false);
    EXPECT_FALSE(a.Existed());
    platform::TEvent b(name, true, false);
    EXPECT_TRUE(b.Existed());
    EXPECT_FALSE(b.IsSet());
    a.SetEvent();
    EXPECT_TRUE(b.IsSet());
    EXPECT_TRUE(b.IsSet()) << "manual reset: stays signalled";
}

// ------------------------------------------------------- the window base

namespace {

const char kTestWindowClass[] = "PlatformTestWindow";
const UINT kPing = WM_APP + 1;  // answered with 42
const UINT kFail = WM_APP + 2;  // its handler raises

// A plain window that notes what reached it.
class TTestWindow : public platform::TWindow {
public:
    explicit TTestWindow(bool failCreate = false) : failCreate_(failCreate) {
        CreateHandle(0, kTestWindowClass, "", WS_POPUP, 0, 0, 0, 0);
    }
    ~TTestWindow() override { DestroyHandle(); }

    bool sawNcCreate = false;
    HWND handleAtCreate = nullptr;
    int destroys = 0;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
            case WM_NCCREATE:
                sawNcCreate = true;
                break;
            case WM_CREATE:
                handleAtCreate = Handle();
                if (failCreate_) throw std::runtime_error("cannot make the window");
                break;
            case WM_NCDESTROY:
                ++destroys;
                break;
            case kPing:
                return 42;
            case kFail:
                throw std::runtime_error("handler of a sent message failed");
            default:
                break;
        }
        return TWindow::WndProc(msg, wp, lp);
    }

private:
    bool failCreate_;
};

}  // namespace

TEST(WindowBase, BindsTheObjectAtNcCreateAndLetsGoAtNcDestroy) {
    HWND h = nullptr;
    {
        TTestWindow w;
        h = w.Handle();
        ASSERT_TRUE(IsWindow(h));
        EXPECT_TRUE(w.sawNcCreate) << "bound only after the first messages";
        EXPECT_EQ(w.handleAtCreate, h);
        EXPECT_EQ(SendMessageA(h, kPing, 0, 0), 42);
        // Other messages get the default handling.
        EXPECT_TRUE(SetWindowTextA(h, "text"));
        EXPECT_EQ(TextOf(h), "text");
    }
    EXPECT_FALSE(IsWindow(h));

    // A window destroyed from outside: the object lets its handle go and
    // hears nothing more.
    TTestWindow w;
    h = w.Handle();
    DestroyWindow(h);
    EXPECT_EQ(w.destroys, 1);
    EXPECT_EQ(w.Handle(), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 0);
}

TEST(WindowBase, AWindowOfTheClassWithSomeOtherParameterBindsNothing) {
    int notAWindowObject = 0;
    const platform::TWindowHandle window(CreateWindowExA(0, kTestWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                                         nullptr, GetModuleHandleA(nullptr), &notAWindowObject));
    const HWND h = window.Get();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 0);
    EXPECT_EQ(SendMessageA(h, kPing, 0, 0), 0) << "DefWindowProc answers";
    EXPECT_EQ(notAWindowObject, 0);
}

TEST(WindowBase, AnErrorWhileTheWindowIsMadeReachesTheCreator) {
    try {
        TTestWindow w(true);
        FAIL() << "creation should have raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot make the window");
    }
    for (HWND h : testutil::TopLevelWindowsOf(GetCurrentProcessId())) {
        EXPECT_NE(testutil::ClassOf(h), kTestWindowClass) << "the window must be gone";
    }
}

// An error in a handler is shown and the window stays; a sender on another
// thread gets its SendMessage back before the box, not when it is dismissed.
TEST(WindowBase, AnErrorIsShownAfterTheSenderHasItsAnswer) {
    TTestWindow w;
    Application().SetTitle("Window base test");
    LRESULT result = -1;
    const testutil::SentIntoAnError r =
        testutil::SendIntoAnError("Window base test", [&] { result = SendMessageA(w.Handle(), kFail, 0, 0); });
    ASSERT_TRUE(r.boxSeen) << "no error box";
    EXPECT_EQ(r.boxText, "handler of a sent message failed");
    EXPECT_TRUE(r.returnedWhileBoxOpen) << "the sender waited for the box to be dismissed";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IsWindow(w.Handle()));
    EXPECT_EQ(SendMessageA(w.Handle(), kPing, 0, 0), 42);
}

// ------------------------------------------------------------ the thread

namespace {

using Wait = platform::TEvent::TWaitResult;

// What outlives the work: how often a body ran, and a signal for the moment
// the work's last owner let it go.
struct TWorkLog {
    platform::TEvent freed{"", true, false};
    std::atomic<int> runs{0};
};

// What a thread body works on, shared with it.
struct TWork {
    TWorkLog& log;
    platform::TEvent entered{"", true, false};
    platform::TEvent go{"", true, false};
    std::atomic<bool> finished{false};
    explicit TWork(TWorkLog& l) : log(l) {}
    ~TWork() { log.freed.SetEvent(); }
};

// A body that signals that it runs, waits for `go` (bounded, so that a
// failing test cannot hang), counts the run and finishes.
platform::TThread::TBody WaitingBody(const std::shared_ptr<TWork>& work) {
    return [work] {
        work->entered.SetEvent();
        work->go.WaitFor(30000);
        ++work->log.runs;
        work->finished = true;
    };
}

}  // namespace

TEST(Thread, NeverResumedRunsNothingAndLetsItsStateGo) {
    TWorkLog log;
    auto work = std::make_shared<TWork>(log);
    work->go.SetEvent();
    { platform::TThread t(WaitingBody(work)); }
    work.reset();
    // The thread runs out without the body and drops its reference as it ends.
    EXPECT_EQ(log.freed.WaitFor(30000), Wait::Signaled);
    EXPECT_EQ(log.runs, 0);
}

TEST(Thread, WaitForAndDestructionWaitForTheBodyToEnd) {
    TWorkLog log;
    auto work = std::make_shared<TWork>(log);
    auto t = std::make_unique<platform::TThread>(WaitingBody(work));
    EXPECT_TRUE(t->WaitFor(0)) << "a thread that never started counts as ended";
    t->Resume();
    ASSERT_EQ(work->entered.WaitFor(30000), Wait::Signaled);
    EXPECT_FALSE(t->WaitFor(0)) << "the body is still waiting for go";
    platform::TEvent destroyed("", true, false);
    bool finishedWhenDestroyed = false;
    std::thread destroyer([&] {
        t.reset();
        finishedWhenDestroyed = work->finished;
        destroyed.SetEvent();
    });
    // While the body waits, so must the destructor: had it returned, this
    // would see it (the wait only gives a wrong destructor time to show).
    EXPECT_EQ(destroyed.WaitFor(200), Wait::Timeout) << "the destructor returned before the body ended";
    work->go.SetEvent();
    EXPECT_EQ(destroyed.WaitFor(30000), Wait::Signaled);
    destroyer.join();
    EXPECT_TRUE(finishedWhenDestroyed);
    EXPECT_EQ(log.runs, 1);
}

TEST(Thread, AnExceptionFromTheBodyStopsAtTheThreadEntry) {
    std::atomic<int> runs{0};
    platform::TThread t([&runs] {
        ++runs;
        throw std::runtime_error("escapes the body");
    });
    t.Resume();
    EXPECT_TRUE(t.WaitFor(30000));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(t.FatalException());
}

// A thread that nothing can interrupt is given up: its owner goes at once,
// and the body, when it wakes, still finds the state it captured.
TEST(Thread, AnAbandonedThreadKeepsItsStateUntilItsBodyEnds) {
    TWorkLog log;
    auto work = std::make_shared<TWork>(log);
    const std::weak_ptr<TWork> watch = work;
    {
        platform::TThread t(WaitingBody(work));
        t.Resume();
        ASSERT_EQ(work->entered.WaitFor(30000), Wait::Signaled);
        work.reset();  // from here on only the thread holds the state
        t.Abandon();
        EXPECT_TRUE(t.Abandoned());
    }  // does not wait for the blocked body
    {
        const std::shared_ptr<TWork> alive = watch.lock();
        ASSERT_NE(alive, nullptr) << "the state went while the body could still use it";
        EXPECT_FALSE(alive->finished) << "the owner waited for the body";
        alive->go.SetEvent();
    }
    // The body runs to its end on its own, then lets the state go.
    EXPECT_EQ(log.freed.WaitFor(30000), Wait::Signaled);
    EXPECT_EQ(log.runs, 1);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Application().Initialize();
    WNDCLASSA wc{};
    wc.lpfnWndProc = platform::TWindow::ClassProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTestWindowClass;
    RegisterClassA(&wc);
    return RUN_ALL_TESTS();
}
