// Lookfar as a process under Wine and Xvfb against a loopback server run by
// this program: the progress window, the cancel confirmation and the error
// boxes are found among the process's windows, read with WM_GETTEXT, answered
// with posted messages, and photographed into the build tree.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "LookfarProcess.h"
#include "LookfarTexts.h"
#include "LoopbackHttpServer.h"
#include "Screenshot.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/Resources.h"
#include "download/InternetUtils.h"
#include "platform/Handles.h"

using namespace testutil;

namespace {

const char* const kDirectory = kOneChannelDirectory;

// Lookfar on `argument`; a second argument, which changes nothing, follows it.
std::string LookfarWithSecondArgument(const std::string& argument) {
    return ProgramCommand("Lookfar.exe", argument + " second-argument");
}

// Checks that `lookfar` shows the error box with `text`, dismisses it and
// ends with exit code 0.
void ExpectErrorBoxThenExit(ChildProcess& lookfar, const std::string& text) {
    HWND box = lookfar.WaitForDialog(kErrorCaption);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(StaticTexts(box), text);
    EXPECT_TRUE(Shot(box, text == kDownloadText ? "spine-error-box-cannot-download"
                                                : "spine-error-box-unsupported-format"));
    Answer(box, IDOK);
    ASSERT_TRUE(lookfar.WaitForExit()) << "Lookfar did not end after the box";
    EXPECT_EQ(lookfar.ExitCode(), 0u);
}

// Ends the process silently: no error box on the way, exit code 0.
void ExpectSilentExit(ChildProcess& lookfar) {
    ASSERT_TRUE(lookfar.WaitForExit());
    EXPECT_EQ(lookfar.ExitCode(), 0u);
    EXPECT_EQ(lookfar.SeenWhileExiting().count(kErrorCaption), 0u) << "an error box was shown";
}

// Lookfar on a document that the server sends slowly: after its first block
// the answer waits at the gate. The progress window is found (null if not).
struct SlowLookfar {
    LoopbackHttpServer server;
    HttpGate gate;
    std::optional<ChildProcess> lookfar;
    HWND progress = nullptr;

    explicit SlowLookfar(const std::string& document) {
        server.Route("/slow.xml", GatedRoute(document + std::string(64 * 1024, ' '), gate));
        lookfar.emplace(LookfarWithSecondArgument(kPrefix + server.Url("/slow.xml")));
        progress = lookfar->WaitForDialog(kLoaderCaption);
    }
};

// One round trip through `window`'s thread: what it was doing when this was
// called (a handler that ran on) is over when this returns.
void RoundTrip(HWND window) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
}

// True when the named event exists and is signalled now, or within timeoutMs.
// The handle is held only for the wait: one kept open would keep a signalled
// event alive for the next Lookfar.
bool NamedEventSignalled(const char* name, DWORD timeoutMs = 0) {
    const platform::TKernelHandle event(OpenEventA(SYNCHRONIZE, FALSE, name));
    return event && WaitForSingleObject(event.Get(), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace

TEST(LookfarFlow, ErrorBoxesForEachFailure) {
    LoopbackHttpServer server;
    server.Route("/broken.xml", HttpRoute{200, "<opml><body><outline text=\"a\" <<</body>"});
    server.Route("/unknown.xml", HttpRoute{200, "<?xml version=\"1.0\"?><catalogue/>"});
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/dir.xml";
    struct Case {
        const char* name;
        std::string argument;
        const char* text;
    } cases[] = {
        {"empty-url", "12345678901234", kFormatText},
        {"one-character-url", std::string(kPrefix) + "h", kDownloadText},
        {"http-404", kPrefix + server.Url("/missing.xml"), kDownloadText},
        {"connection-refused", kPrefix + refused, kDownloadText},
        {"rejected-document", kPrefix + server.Url("/broken.xml"), kDownloadText},
        {"unknown-root", kPrefix + server.Url("/unknown.xml"), kFormatText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess lookfar(LookfarWithSecondArgument(c.argument));
        ASSERT_TRUE(lookfar.Started());
        ExpectErrorBoxThenExit(lookfar, c.text);
    }
}

TEST(LookfarFlow, ProgressWindowThenCancelAnsweredYesEndsSilently) {
    SlowLookfar slow(kDirectory);
    ChildProcess& lookfar = *slow.lookfar;
    const HWND progress = slow.progress;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(StaticTexts(progress), kLoaderText);
    ExpectLayout(progress, 378, 161,
                 {{IDC_ANIPROCESS, 53, 8, 272, 60}, {IDC_LBLOPERATION, 8, 80, 361, 26},
                  {IDC_BTNCANCEL, 151, 128, 75, 25}});
    // The taskbar text is the application's title, on its owner window.
    const HWND owner = GetWindow(progress, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(TextOf(owner), kLoaderCaption);
    EXPECT_TRUE(Shot(progress, "spine-progress-window"));

    // Enter reaches Cancel: it is the default button.
    PostMessageA(GetDlgItem(progress, IDC_BTNCANCEL), WM_KEYDOWN, VK_RETURN, 0);
    HWND confirm = lookfar.WaitForDialog(kCancelCaption);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(StaticTexts(confirm), kCancelText);
    EXPECT_TRUE(Shot(confirm, "spine-cancel-confirmation"));
    Answer(confirm, IDYES);
    ASSERT_TRUE(NamedEventSignalled(StopEventName, 20000)) << "Yes signalled no stop";
    slow.gate.Open();  // the fetch sees the stop event at its next block
    ExpectSilentExit(lookfar);
}

TEST(LookfarFlow, CancelAnsweredNoLetsTheDownloadFinish) {
    // An unknown root: its box shows that the whole document arrived and was read.
    SlowLookfar slow("<catalogue/>");
    ChildProcess& lookfar = *slow.lookfar;
    const HWND progress = slow.progress;
    ASSERT_NE(progress, nullptr);
    // Esc reaches Cancel too: it is also the cancel button.
    PostMessageA(GetDlgItem(progress, IDC_BTNCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
    HWND confirm = lookfar.WaitForDialog(kCancelCaption);
    ASSERT_NE(confirm, nullptr);
    Answer(confirm, IDNO);
    ASSERT_TRUE(WaitForGone(confirm));
    RoundTrip(progress);  // the Cancel handler has run to its end
    EXPECT_TRUE(IsWindowVisible(progress)) << "No leaves the progress window as it was";
    EXPECT_FALSE(NamedEventSignalled(StopEventName)) << "No signalled the stop event";
    slow.gate.Open();
    ExpectErrorBoxThenExit(lookfar, kFormatText);
}

TEST(LookfarFlow, CancelConfirmedAfterTheDownloadFinishedKeepsItsResults) {
    // The downloader ends while the confirmation is open; Yes then marks the
    // application as ending but changes no result: an error box still shows,
    // and a parsed directory opens no browser window.
    struct Case {
        const char* name;
        const char* document;
        const char* boxText;  // nullptr: no box at all
    } cases[] = {
        {"unknown-root", "<catalogue/>", kFormatText},
        {"directory", kDirectory, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowLookfar slow(c.document);
        ChildProcess& lookfar = *slow.lookfar;
        ASSERT_NE(slow.progress, nullptr);
        PostMessageA(GetDlgItem(slow.progress, IDC_BTNCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
        HWND confirm = lookfar.WaitForDialog(kCancelCaption);
        ASSERT_NE(confirm, nullptr);
        slow.gate.Open();
        ASSERT_TRUE(NamedEventSignalled(FinishEventName, 20000)) << "the downloader did not finish";
        Answer(confirm, IDYES);
        if (c.boxText)
            ExpectErrorBoxThenExit(lookfar, c.boxText);
        else
            ExpectSilentExit(lookfar);
    }
}

TEST(LookfarFlow, ClosingTheProgressWindowSignalsNothing) {
    SlowLookfar slow("<catalogue/>");
    const HWND progress = slow.progress;
    ASSERT_NE(progress, nullptr);
    // Sent, not posted: the close command has been handled when it returns.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(progress, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
    EXPECT_TRUE(IsWindowVisible(progress)) << "the main window stays until the download ends";
    EXPECT_FALSE(NamedEventSignalled(StopEventName)) << "closing signalled the stop event";
    slow.gate.Open();
    // The outcome is still reported.
    ExpectErrorBoxThenExit(*slow.lookfar, kFormatText);
}

TEST(LookfarFlow, AnotherInstancesFinishDoesNotEndTheWait) {
    SlowLookfar slow("<catalogue/>");
    const HWND progress = slow.progress;
    ASSERT_NE(progress, nullptr);
    {
        // A second instance fails fast and signals the shared finish event.
        ChildProcess fast(LookfarWithSecondArgument(kPrefix + slow.server.Url("/missing.xml")));
        ExpectErrorBoxThenExit(fast, kDownloadText);
    }
    // The first instance has seen the signal by the time it answers this.
    RoundTrip(progress);
    EXPECT_EQ(FindVisibleWindow(slow.lookfar->Id(), kErrorCaption), nullptr)
        << "the first instance reported before its own download ended";
    EXPECT_TRUE(IsWindowVisible(progress));
    slow.gate.Open();
    ExpectErrorBoxThenExit(*slow.lookfar, kFormatText);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
