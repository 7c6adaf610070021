// The change notice through real window messages under Wine: two hidden
// windows in one process, and notices to and from the stand-in sidebar's
// listener in another process.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "platform/Registry.h"
#include "sidebar/ConfigurationWin.h"
#include "sidebar/HiddenWindow.h"

using testutil::ChildProcess;
using testutil::PumpUntil;
using testutil::ReadFileText;

namespace {

// What the program does at start: the message, then the class.
class StartUp : public ::testing::Environment {
public:
    // Registration has to come before the first test body, because the tests build THiddenWindow
    // objects straight away and a window can only be created from a registered class.
    void SetUp() override {
        RegisterSidebarChangeMessage();
        RegisterHiddenWindowClass();
    }
    void TearDown() override { UnregisterHiddenWindowClass(); }
};
// Initialising this variable registers the environment before main runs the tests. googletest
// takes ownership of the object, so it must not be deleted here.
const auto* const kStartUp = ::testing::AddGlobalTestEnvironment(new StartUp);

// Counts the notices a window reports and remembers which window reported the last one. The
// handler captures this Counter by pointer, so the Counter must neither move nor go away while the
// window can still receive a notice.
struct Counter {
    int calls = 0;
    THiddenWindow* last = nullptr;
    void Attach(THiddenWindow& w) {
        w.OnChange = [this](THiddenWindow& from) {
            ++calls;
            last = &from;
        };
    }
};

TEST(HiddenWindow, MessageAndClassAreRegisteredByTheirGuidNames) {
    ASSERT_NE(SidebarChangeMessage, 0u);
    // Windows gives the same number for the same message name throughout a session, so registering
    // the name again and comparing numbers proves which name was used. Zero, ruled out above, is
    // the failure value.
    EXPECT_EQ(SidebarChangeMessage, RegisterWindowMessageA("{3733412C-8982-4D31-BC06-3374A80FE0CB}"));
    WNDCLASSEXA wc{};
    // GetClassInfoExA needs the size filled in beforehand.
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "{12D80335-372F-450B-91D2-D3E4D9F7378B}", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW));
}

TEST(HiddenWindow, IsAnInvisibleTopLevelPopupWhileTheObjectLives) {
    // Declared outside the block so that the handle can still be tested after the object is gone.
    HWND handle;
    {
        THiddenWindow w;
        handle = w.Handle();
        ASSERT_TRUE(IsWindow(handle));
        // For a popup, GetParent gives the owner, so null here means no owner. The GA_ROOT check
        // then shows that the window is its own root, and so nobody's child.
        EXPECT_EQ(GetParent(handle), nullptr);
        EXPECT_EQ(GetAncestor(handle, GA_ROOT), handle);
        EXPECT_FALSE(IsWindowVisible(handle));
        // Masking with both bits and expecting only WS_POPUP checks two things at once: the popup
        // bit is set and the child bit is clear.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(handle, GWL_STYLE)) & (WS_POPUP | WS_CHILD),
                  static_cast<DWORD>(WS_POPUP));
        char cls[64] = {};
        GetClassNameA(handle, cls, sizeof cls);
        EXPECT_STREQ(cls, "{12D80335-372F-450B-91D2-D3E4D9F7378B}");
        // Messages other than the notice get the default handling.
        EXPECT_TRUE(SetWindowTextA(handle, "text"));
        char text[16] = {};
        GetWindowTextA(handle, text, sizeof text);
        EXPECT_STREQ(text, "text");
    }
    EXPECT_FALSE(IsWindow(handle));
}

TEST(HiddenWindow, ABroadcastReachesTheOtherWindowOnceBeforeItReturnsButNotTheSender) {
    THiddenWindow sender, receiver;
    Counter sent, received;
    sent.Attach(sender);
    received.Attach(receiver);
    // No messages are pumped between this call and the checks, so they hold only if the notice is
    // sent and handled within the call. A posted notice would still be waiting in the queue.
    sender.Broadcast();
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.last, &receiver);
    EXPECT_EQ(sent.calls, 0);
    // The same in the other direction: the first sender now counts one, and the first receiver
    // stays at the one it had.
    receiver.Broadcast();
    EXPECT_EQ(sent.calls, 1);
    EXPECT_EQ(received.calls, 1);
}

TEST(HiddenWindow, ANoticeFromAnyOtherWindowCountsWhateverItsLParam) {
    THiddenWindow w, other;
    // Sent before a handler is attached, so this checks that a window with an empty OnChange still
    // answers 0. WPARAM carries the handle of the window the notice is from.
    EXPECT_EQ(SendMessageA(w.Handle(), SidebarChangeMessage, reinterpret_cast<WPARAM>(other.Handle()), 1), 0);
    Counter c;
    c.Attach(w);
    for (LPARAM lp : {LPARAM{0}, LPARAM{1}, LPARAM{-1}, LPARAM{12345}}) {
        SCOPED_TRACE(lp);
        // Comparing with the count just before each send pins a failure to one LPARAM value, which
        // a single total after the loop would not.
        const int before = c.calls;
        EXPECT_EQ(SendMessageA(w.Handle(), SidebarChangeMessage, reinterpret_cast<WPARAM>(other.Handle()), lp), 0);
        EXPECT_EQ(c.calls, before + 1);
    }
    // A notice naming this window itself is not one from another window.
    EXPECT_EQ(SendMessageA(w.Handle(), SidebarChangeMessage, reinterpret_cast<WPARAM>(w.Handle()), 1), 0);
    // The four notices of the loop, one for each LPARAM value, and nothing added by the window's
    // own.
    EXPECT_EQ(c.calls, 4);
}

// Without its class, an object has no window; its broadcast still goes out.
TEST(HiddenWindow, WithoutTheClassThereIsNoWindowButTheBroadcastStillGoesOut) {
    // Windows refuses to unregister a class while a window of it exists, so no hidden window may
    // be alive here. The class is missing only while orphan is constructed and comes back before
    // the first check, since other tests need it.
    UnregisterHiddenWindowClass();
    THiddenWindow orphan;
    RegisterHiddenWindowClass();
    EXPECT_EQ(orphan.Handle(), nullptr);
    THiddenWindow receiver;
    Counter c;
    c.Attach(receiver);
    orphan.Broadcast();
    EXPECT_EQ(c.calls, 1);
}

// ------------------------------------------------- the stand-in sidebar

class WithListener : public ::testing::Test {
protected:
    // Starting without the key means that the listener can read only what the test itself saves.
    void SetUp() override {
        platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, testutil::kTallyrailKey);
        dir_ = std::make_unique<testutil::TempDir>("sidebar listener");
        // The file name is appended directly, so Path() has to end with a separator.
        out_ = dir_->Path() + "tabs.txt";
    }
    void TearDown() override { platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, testutil::kTallyrailKey); }

    std::unique_ptr<ChildProcess> StartListener(const std::string& extra) {
        // The output path is quoted because the directory name asked for contains a space.
        auto p = std::make_unique<ChildProcess>(
            testutil::ProgramCommand("TallyListener.exe", "/out \"" + out_ + "\" " + extra));
        // EXPECT is used because googletest's ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(p->Started());
        // It writes its first reading once its window is there.
        EXPECT_EQ(testutil::WaitForListenerReading(out_, 0).rfind("notice 0\n", 0), 0u);
        return p;
    }

    std::unique_ptr<testutil::TempDir> dir_;
    std::string out_;
};

TEST_F(WithListener, ANoticeFromThisProcessReachesTheListenerAndItReadsTheSavedTabs) {
    TConfiguration config;
    config.Load(false);
    config.Tabs.Add(TSidebarTab{"First", "http://first.example/", "", true});
    config.SetCurrentTabId(0);
    config.Save(true, true);
    auto listener = StartListener("/exit-after 1");
    // Each tab line holds the four TSidebarTab fields in order, separated by bars. The empty third
    // field of the first tab gives the "||", and true is written as 1.
    EXPECT_EQ(ReadFileText(out_), "notice 0\nCurrentTabId 0\nTab0|First|http://first.example/||1\nend\n");

    config.Tabs.Add(TSidebarTab{"Second", "http://second.example/", "http://second.example/c", false});
    // The save must come before the broadcast, because the listener reads the tabs from the saved
    // configuration when the notice arrives.
    config.Save(true, false);
    THiddenWindow sender, neighbour;
    Counter c;
    c.Attach(neighbour);
    sender.Broadcast();
    // SendMessage returns only once the listener has handled the notice.
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(ReadFileText(out_),
              "notice 1\nCurrentTabId 0\nTab0|First|http://first.example/||1\n"
              "Tab1|Second|http://second.example/|http://second.example/c|0\nend\n");
    EXPECT_TRUE(listener->WaitForExit(30000));
    EXPECT_EQ(listener->ExitCode(), 0u);
}

TEST_F(WithListener, ANoticeFromTheListenerReachesAHiddenWindowHere) {
    THiddenWindow w;
    Counter c;
    c.Attach(w);
    auto listener = StartListener("/broadcast");
    // A message sent from another process is delivered only while this thread retrieves messages,
    // so the test has to pump instead of just sleeping.
    EXPECT_TRUE(PumpUntil([&] { return c.calls > 0; }, 30000));
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.last, &w);
    // Without /exit-after the listener is ended by closing its windows. WM_CLOSE is posted, so
    // this thread does not wait for the handling; WaitForExit does that with a limit.
    for (HWND h : testutil::TopLevelWindowsOf(listener->Id())) PostMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(listener->WaitForExit(30000));
    EXPECT_EQ(listener->ExitCode(), 0u);
}

}  // namespace
