// Several Lookfars at once under Wine, and the one stop event they share by
// name: a Cancel stops every download that runs when it is given, in every
// instance, and none that starts after it, however long the cancelled
// instance takes to end.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "LookfarProcess.h"
#include "LookfarTexts.h"
#include "LoopbackHttpServer.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "download/InternetUtils.h"
#include "platform/Event.h"

using namespace testutil;

namespace {

const char* const kDirectory = kOneChannelDirectory;

// The instance opens its browser window on the directory; closed, it ends
// with 0 and no box on the way.
void ExpectBrowserThenExit(ChildProcess& lookfar) {
    const HWND browser = WaitForBrowser(lookfar).window;
    ASSERT_NE(browser, nullptr) << "no browser window";
    PostMessageA(browser, WM_CLOSE, 0, 0);
    ASSERT_TRUE(lookfar.WaitForExit());
    EXPECT_EQ(lookfar.ExitCode(), 0u);
    EXPECT_EQ(lookfar.SeenWhileExiting().count(kErrorCaption), 0u) << "an error box was shown";
}

// The instance ends as a cancelled one does: 0, no box, no browser.
void ExpectCancelledExit(ChildProcess& lookfar, DWORD timeoutMs = 20000) {
    ASSERT_TRUE(lookfar.WaitForExit(timeoutMs)) << "still running, or waiting at a box";
    EXPECT_EQ(lookfar.ExitCode(), 0u);
    EXPECT_EQ(lookfar.SeenWhileExiting().count(kErrorCaption), 0u) << "an error box was shown";
    EXPECT_EQ(lookfar.SeenWhileExiting().count(kBrowserCaption), 0u) << "a browser window was shown";
}

}  // namespace

TEST(LookfarInstances, AStopSignalledBeforeItStartedDoesNotStopIt) {
    LoopbackHttpServer server;
    server.Route("/dir.xml", HttpRoute{200, kDirectory});
    // Held signalled, as by a cancelled instance that is still ending: its
    // Cancel was given before the next Lookfar's download existed.
    platform::TEvent stop(StopEventName, true, false);
    stop.SetEvent();
    const std::unique_ptr<ChildProcess> next = StartLookfar(server.Url("/dir.xml"));
    ExpectBrowserThenExit(*next);
}

TEST(LookfarInstances, ACancelStopsEveryRunningInstanceAndNoneStartedAfterIt) {
    LoopbackHttpServer server;
    HttpGate gate;
    server.Route("/gated.xml", GatedRoute(kDirectory + std::string(64 * 1024, ' '), gate));
    server.Route("/silent.xml", SilentRoute());
    server.Route("/dir.xml", HttpRoute{200, kDirectory});

    // Running when the Cancel comes: one mid-body, its thread waiting for the
    // next block; one whose server never answers, with its own confirmation
    // open, so that neither of its threads looks at the stop event then.
    const std::unique_ptr<ChildProcess> midBody = StartLookfar(server.Url("/gated.xml"));
    ASSERT_EQ(WaitForSingleObject(server.FirstBlockSent(), 20000), WAIT_OBJECT_0);
    ResetEvent(server.Stalled());
    const std::unique_ptr<ChildProcess> asking = StartLookfar(server.Url("/silent.xml"));
    ASSERT_EQ(WaitForSingleObject(server.Stalled(), 20000), WAIT_OBJECT_0);
    const HWND askingConfirm = OpenCancelConfirmation(*asking, asking->WaitForDialog(kLoaderCaption));
    ASSERT_NE(askingConfirm, nullptr);

    // The Cancel, in an instance of its own.
    const std::unique_ptr<ChildProcess> cancelling = StartLookfar(server.Url("/silent.xml"));
    const HWND confirm = OpenCancelConfirmation(*cancelling, cancelling->WaitForDialog(kLoaderCaption));
    ASSERT_NE(confirm, nullptr);
    Answer(confirm, IDYES);
    ExpectCancelledExit(*cancelling);
    ExpectCancelledExit(*midBody);

    // Started after the Cancel: it downloads and shows its channels, and in
    // doing so clears the stop that was not meant for it.
    const std::unique_ptr<ChildProcess> next = StartLookfar(server.Url("/dir.xml"));
    ExpectBrowserThenExit(*next);

    // The one that was asking keeps the Cancel it was given while its box was
    // open: No to its own question does not bring its download back, and it
    // ends silently instead of waiting for its server's time limit.
    Answer(askingConfirm, IDNO);
    ExpectCancelledExit(*asking);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
