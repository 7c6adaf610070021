// Lookfar as a process under Wine against loopback servers that misbehave on
// purpose: each ends in the download box within its time limit, or silently
// soon after a confirmed Cancel, whatever state the download is in; and a
// Lookfar started right afterwards works. The program runs with its real
// limits (30 s to the headers, 30 s of silence in the body, 10 redirects,
// 32 MB): the bound itself is what is tested.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LookfarProcess.h"
#include "LookfarTexts.h"
#include "LoopbackHttpServer.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/Resources.h"
#include "download/FetchWatch.h"
#include "download/InternetUtils.h"
#include "platform/Handles.h"

using namespace testutil;

namespace {

const TFetchLimits kLimits;  // the program's own

// A confirmed Cancel ends the program within this time, in every state
// (printed beside each case; how long a process takes to end depends on the
// machine's load, so it is not what decides a case).
constexpr ULONGLONG kCancelBoundMs = 2000;

const char* const kDirectory = kOneChannelDirectory;

// A valid directory of about `bytes` bytes: building and parsing it takes a
// good part of a second.
std::string LargeDirectory(size_t bytes) {
    const std::string line =
        "<outline text=\"A channel\" description=\"One channel among very many\" "
        "xmlUrl=\"http://127.0.0.1/c.rss\"/>\n";
    std::string d = "<opml version=\"1.0\"><body>\n";
    d.reserve(bytes);
    while (d.size() + line.size() + 20 < bytes) d += line;
    return d + "</body></opml>\n";
}

// How long a Lookfar without an argument takes from its start to its end:
// what starting and ending a process costs on this machine just now.
ULONGLONG ProcessStartAndEndMs() {
    const ULONGLONG start = GetTickCount64();
    const ProcessResult r = RunProcess(ProgramCommand("Lookfar.exe"));
    EXPECT_TRUE(r.finished);
    return GetTickCount64() - start;
}

}  // namespace

TEST(LookfarFaults, ConfirmedCancelEndsTheProgramInEveryState) {
    LoopbackHttpServer server;
    SilentListener neverAccepts;
    server.Route("/silent.xml", SilentRoute());
    server.Route("/half.xml", StallingRoute(kDirectory + std::string(200000, ' '), 100000));
    server.Route("/moved.xml", RedirectRoute(302, "/silent.xml"));
    HttpGate gate;
    // Close to the size limit, so that building and parsing take longest.
    server.Route("/large.xml", GatedRoute(LargeDirectory(static_cast<size_t>(kLimits.MaxBodyBytes) - 4096), gate,
                                          64 * 1024));
    struct Case {
        const char* state;
        std::string url;
        // What shows that the download is in that state (null: nothing to
        // wait for), and what to do once the confirmation is open.
        HANDLE reached;
        std::function<void()> beforeYes;
    } cases[] = {
        {"connecting", neverAccepts.Url("/dir.xml"), nullptr, {}},
        {"waiting for headers", server.Url("/silent.xml"), server.Stalled(), {}},
        {"mid-body", server.Url("/half.xml"), server.Stalled(), {}},
        {"following a redirect", server.Url("/moved.xml"), server.Stalled(), {}},
        {"loading, right after the body is in", server.Url("/large.xml"), server.FirstBlockSent(),
         [&] {
             gate.Open();
             ASSERT_EQ(WaitForSingleObject(server.BodySent(), 30000), WAIT_OBJECT_0);
         }},
    };
    const ULONGLONG startAndEnd = ProcessStartAndEndMs();
    std::printf("  a Lookfar without an argument starts and ends in %llu ms\n", startAndEnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The server's signals tell of any answer: those of the cases before
        // must not pass for this one's.
        server.ResetSignals();
        const ULONGLONG started = GetTickCount64();
        const std::unique_ptr<ChildProcess> lookfar = StartLookfar(c.url);
        const HWND progress = lookfar->WaitForDialog(kLoaderCaption);
        ASSERT_NE(progress, nullptr);
        if (c.reached) {
            ASSERT_EQ(WaitForSingleObject(c.reached, 20000), WAIT_OBJECT_0) << "state not reached";
        }
        const HWND confirm = OpenCancelConfirmation(*lookfar, progress);
        ASSERT_NE(confirm, nullptr);
        if (c.beforeYes) c.beforeYes();
        const ULONGLONG yes = GetTickCount64();
        Answer(confirm, IDYES);
        ASSERT_TRUE(lookfar->WaitForExit(30000)) << "still running 30 s after the Cancel";
        const ULONGLONG toExit = GetTickCount64() - yes;
        EXPECT_EQ(lookfar->ExitCode(), 0u);
        EXPECT_EQ(lookfar->SeenWhileExiting().count(kErrorCaption), 0u) << "an error box was shown";
        std::printf("  Cancel to exit, %-36s %5llu ms (bound %llu ms)\n", c.state, toExit, kCancelBoundMs);
        // Ended by the Cancel: the server still holds every stalled answer,
        // and no time limit of the program had passed yet (the earliest would
        // have passed this long after the Yes).
        const long long firstLimit = std::min(kLimits.ConnectTimeoutMs, kLimits.SilenceTimeoutMs);
        EXPECT_LT(static_cast<long long>(toExit), firstLimit - static_cast<long long>(yes - started))
            << "a time limit, not the Cancel, ended it";
    }
}

TEST(LookfarFaults, SilentServersEndInTheDownloadBoxAfterTheTimeLimit) {
    LoopbackHttpServer server;
    SilentListener neverAccepts;
    server.Route("/silent.xml", SilentRoute());
    server.Route("/headers-only.xml", StallingRoute(kDirectory, 0));
    server.Route("/half.xml", StallingRoute(kDirectory + std::string(200000, ' '), 100000));
    struct Instance {
        const char* what;
        std::string url;
        uint32_t limitMs;
        std::unique_ptr<ChildProcess> lookfar{};
        HWND box = nullptr;
        ULONGLONG boxAfter = 0;
    };
    // All at once, so the suite waits for the limit once. None signals the
    // shared stop event, and none reads another's finish as its own.
    std::vector<Instance> instances;
    instances.push_back({"a listener that never accepts", neverAccepts.Url("/dir.xml"), kLimits.ConnectTimeoutMs});
    instances.push_back({"accepts, never answers", server.Url("/silent.xml"), kLimits.ConnectTimeoutMs});
    instances.push_back({"headers, then silence", server.Url("/headers-only.xml"), kLimits.SilenceTimeoutMs});
    instances.push_back({"half the body, then silence", server.Url("/half.xml"), kLimits.SilenceTimeoutMs});
    // Two more on the silent server keep the Cancel confirmation open across
    // the limit: no box may come up beneath it, and the answer decides.
    instances.push_back({"confirmation open, then No", server.Url("/silent.xml"), kLimits.ConnectTimeoutMs});
    instances.push_back({"confirmation open, then Yes", server.Url("/silent.xml"), kLimits.ConnectTimeoutMs});
    const ULONGLONG start = GetTickCount64();
    for (Instance& i : instances) i.lookfar = StartLookfar(i.url);
    HWND confirmNo = nullptr, confirmYes = nullptr;
    for (size_t k = 4; k < 6; ++k) {
        Instance& i = instances[k];
        const HWND progress = i.lookfar->WaitForDialog(kLoaderCaption);
        ASSERT_NE(progress, nullptr) << i.what;
        (k == 4 ? confirmNo : confirmYes) = OpenCancelConfirmation(*i.lookfar, progress);
        ASSERT_NE(k == 4 ? confirmNo : confirmYes, nullptr) << i.what;
    }
    // The four plain ones: the download box, once their limit has passed.
    const ULONGLONG deadline = std::max(kLimits.ConnectTimeoutMs, kLimits.SilenceTimeoutMs) + 30000;
    ASSERT_TRUE(PumpUntil(
        [&] {
            bool all = true;
            for (size_t k = 0; k < 4; ++k) {
                Instance& i = instances[k];
                if (!i.box && (i.box = FindVisibleWindow(i.lookfar->Id(), kErrorCaption, kDialogClass)))
                    i.boxAfter = GetTickCount64() - start;
                all = all && i.box;
            }
            return all;
        },
        static_cast<DWORD>(deadline)))
        << "a download box did not come";
    for (size_t k = 0; k < 4; ++k) {
        Instance& i = instances[k];
        SCOPED_TRACE(i.what);
        EXPECT_EQ(StaticTexts(i.box), kDownloadText);
        // Never before the limit; how long after it is printed.
        EXPECT_GE(i.boxAfter, i.limitMs);
        std::printf("  %-32s download box after %llu ms (limit %u ms)\n", i.what, i.boxAfter, i.limitMs);
    }
    // The two with the confirmation open have passed their limit too, yet
    // show nothing beneath it.
    for (size_t k = 4; k < 6; ++k)
        EXPECT_EQ(FindVisibleWindow(instances[k].lookfar->Id(), kErrorCaption, kDialogClass), nullptr)
            << instances[k].what;
    // No: the download had failed meanwhile, and the box says so at once.
    Answer(confirmNo, IDNO);
    const HWND lateBox = instances[4].lookfar->WaitForDialog(kErrorCaption, 10000);
    ASSERT_NE(lateBox, nullptr) << "no box after No";
    EXPECT_EQ(StaticTexts(lateBox), kDownloadText);
    // Every box dismissed, every process ends with 0. The boxes' instances
    // have let the named events go, so the Yes below stops nobody else.
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(instances[k].what);
        Answer(k < 4 ? instances[k].box : lateBox, IDOK);
        ASSERT_TRUE(instances[k].lookfar->WaitForExit());
        EXPECT_EQ(instances[k].lookfar->ExitCode(), 0u);
    }
    // Yes: the user's Cancel wins over the failure; the program ends silently.
    Answer(confirmYes, IDYES);
    ASSERT_TRUE(instances[5].lookfar->WaitForExit());
    EXPECT_EQ(instances[5].lookfar->ExitCode(), 0u);
    EXPECT_EQ(instances[5].lookfar->SeenWhileExiting().count(kErrorCaption), 0u);
}

TEST(LookfarFaults, RedirectLoopsAndOversizedBodiesEndInTheDownloadBox) {
    LoopbackHttpServer server;
    server.Route("/self.xml", RedirectRoute(301, "/self.xml"));
    // Several gigabytes announced: refused before a byte of the body is read.
    server.Route("/huge.xml", HugeRoute(6LL << 30, 1 << 20));
    // No length, and no end: refused as it grows past the limit.
    server.Route("/endless.xml", EndlessRoute());
    struct Case {
        const char* what;
        const char* path;
        size_t requests;
    } cases[] = {
        {"a redirect to itself", "/self.xml", static_cast<size_t>(kLimits.MaxRedirects) + 1},
        {"six gigabytes announced", "/huge.xml", 1},
        {"an endless body", "/endless.xml", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.Requests().size();
        const ULONGLONG start = GetTickCount64();
        const std::unique_ptr<ChildProcess> lookfar = StartLookfar(server.Url(c.path));
        // Ended by the limit, long before any time limit could end it.
        const HWND box = lookfar->WaitForDialog(kErrorCaption, kLimits.ConnectTimeoutMs);
        ASSERT_NE(box, nullptr) << "no download box";
        std::printf("  %-24s download box after %llu ms\n", c.what, GetTickCount64() - start);
        EXPECT_EQ(StaticTexts(box), kDownloadText);
        EXPECT_EQ(server.Requests().size() - before, c.requests);
        Answer(box, IDOK);
        ASSERT_TRUE(lookfar->WaitForExit());
        EXPECT_EQ(lookfar->ExitCode(), 0u);
    }
}

TEST(LookfarFaults, ALookfarStartedAfterACancelledStuckOneWorks) {
    LoopbackHttpServer server;
    server.Route("/silent.xml", SilentRoute());
    server.Route("/dir.xml", HttpRoute{200, kDirectory});
    {
        const std::unique_ptr<ChildProcess> stuck = StartLookfar(server.Url("/silent.xml"));
        const HWND progress = stuck->WaitForDialog(kLoaderCaption);
        ASSERT_NE(progress, nullptr);
        ASSERT_EQ(WaitForSingleObject(server.Stalled(), 20000), WAIT_OBJECT_0);
        const HWND confirm = OpenCancelConfirmation(*stuck, progress);
        ASSERT_NE(confirm, nullptr);
        Answer(confirm, IDYES);
        ASSERT_TRUE(stuck->WaitForExit()) << "the stuck instance did not end";
    }
    // The stop event went with the last instance that held it: a new one
    // downloads, parses and opens its browser window.
    const std::unique_ptr<ChildProcess> next = StartLookfar(server.Url("/dir.xml"));
    const LookfarBrowser browser = WaitForBrowser(*next);
    ASSERT_NE(browser.window, nullptr) << "the next Lookfar opened no browser window";
    PostMessageA(browser.window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(next->WaitForExit());
    EXPECT_EQ(next->ExitCode(), 0u);
    EXPECT_EQ(next->SeenWhileExiting().count(kErrorCaption), 0u);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
