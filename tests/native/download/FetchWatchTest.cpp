// The watch over a fetch, with a clock the test moves: when a time limit or
// a stop makes the watcher give up, and how the worker and the watcher
// settle who owns the outcome.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "download/FetchWatch.h"

namespace {

// Plays both sides of a fetch on a TFetchWatch with times passed in as plain milliseconds, so the
// timing cases need no waiting. The worker's side reports through RequestSent, Received, BeginWork
// and Finish; the watcher's side asks Check for a verdict and gives up through Abandon. BeginWork
// and Abandon compete for one outcome, and the last test lets two real threads race for it. The
// three timeouts differ, so a verdict shows which one was applied.
constexpr TFetchLimits kLimits{/*ConnectTimeoutMs*/ 3000, /*SilenceTimeoutMs*/ 2000, /*CancelGraceMs*/ 500,
                               /*MaxRedirects*/ 10, /*MaxBodyBytes*/ 1 << 20};

}  // namespace

TEST(FetchWatch, TimeLimitsAndTheStopsGrace) {
    struct Case {
        const char* what;
        std::function<void(TFetchWatch&)> worker;  // what the worker reported
        // The grace starts at the Check that first sees the stop, so the single Check made per
        // case still answers Wait, even at 9000.
        bool stop;
        // Unsigned, so a time earlier than the last report needs care: 4990 - 5000 would wrap to a
        // huge silence and look like a timeout.
        uint64_t now;
        TFetchVerdict expected;
    } cases[] = {
        {"not started yet: no limit", [](TFetchWatch&) {}, false, 1000000, TFetchVerdict::Wait},
        {"waiting for headers, under the limit", [](TFetchWatch& w) { w.RequestSent(1000); }, false, 3999,
         TFetchVerdict::Wait},
        {"waiting for headers, at the limit", [](TFetchWatch& w) { w.RequestSent(1000); }, false, 4000,
         TFetchVerdict::TimedOut},
        {"a redirect's request starts the limit anew",
         [](TFetchWatch& w) {
             w.RequestSent(1000);
             // The limit now ends at 3500 + 3000 = 6500, so 6000 still waits; counted from the
             // first request it would have ended at 4000.
             w.RequestSent(3500);
         },
         false, 6000, TFetchVerdict::Wait},
        {"headers in: the silence limit, not the connect one",
         [](TFetchWatch& w) {
             w.RequestSent(1000);
             w.Received(0, 1500);
         },
         false, 3499, TFetchVerdict::Wait},
        {"silent since the headers",
         [](TFetchWatch& w) {
             w.RequestSent(1000);
             // Zero bytes means the headers are in. Silence ends at 1500 + 2000 = 3500, before the
             // connect limit's 4000, which proves the switch of limits.
             w.Received(0, 1500);
         },
         false, 3500, TFetchVerdict::TimedOut},
        {"every block starts the silence anew",
         [](TFetchWatch& w) {
             w.RequestSent(0);
             w.Received(0, 100);
             w.Received(8192, 1900);
             // The silence now ends at 3800 + 2000 = 5800; counted from the block at 1900 it would
             // have ended at 3900.
             w.Received(16384, 3800);
         },
         false, 5700, TFetchVerdict::Wait},
        {"a clock read before the worker's last report",
         [](TFetchWatch& w) { w.RequestSent(5000); }, false, 4990, TFetchVerdict::Wait},
        {"stop just seen: the worker's grace", [](TFetchWatch& w) { w.RequestSent(0); }, true, 100,
         TFetchVerdict::Wait},
        {"stop seen while a limit has passed: the grace still counts",
         [](TFetchWatch& w) { w.RequestSent(0); }, true, 9000, TFetchVerdict::Wait},
        {"worker working: never given up",
         [](TFetchWatch& w) {
             w.RequestSent(0);
             w.BeginWork();
         },
         false, 1000000, TFetchVerdict::Wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFetchWatch w(kLimits);
        c.worker(w);
        EXPECT_EQ(w.Check(c.stop, c.now), c.expected);
    }
}

TEST(FetchWatch, StopGivesUpOnceTheGraceHasPassedSinceItWasFirstSeen) {
    TFetchWatch w(kLimits);
    w.RequestSent(0);
    EXPECT_EQ(w.Check(false, 100), TFetchVerdict::Wait);
    EXPECT_EQ(w.Check(true, 200), TFetchVerdict::Wait);  // first seen here
    // This report must not restart the grace: it ends at 200 + 500 = 700, not at 800.
    w.Received(4096, 300);                               // the worker still moves, but has not stopped
    EXPECT_EQ(w.Check(true, 699), TFetchVerdict::Wait);
    EXPECT_EQ(w.Check(true, 700), TFetchVerdict::Stopped);
}

// At work, no time limit gives the worker up, but a stop does after its
// grace: a Cancel is kept whatever the work is doing. Done, nothing does.
TEST(FetchWatch, AtWorkOnlyAStopCountsAfterItsGrace) {
    TFetchWatch w(kLimits);
    w.RequestSent(0);
    ASSERT_TRUE(w.BeginWork());
    EXPECT_EQ(w.Check(false, 1000000), TFetchVerdict::Wait);
    EXPECT_EQ(w.Check(true, 1000100), TFetchVerdict::Wait);  // first seen here
    EXPECT_EQ(w.Check(true, 1000599), TFetchVerdict::Wait);
    EXPECT_EQ(w.Check(true, 1000600), TFetchVerdict::Stopped);
    EXPECT_FALSE(w.Abandon());  // the work goes on: its outcome stays the worker's
    EXPECT_EQ(w.State(), TWorkState::Working);
    w.Finish();
    EXPECT_EQ(w.Check(true, 2000000), TFetchVerdict::Wait);
}

TEST(FetchWatch, ProgressIsReadBack) {
    TFetchWatch w(kLimits);
    EXPECT_EQ(w.Stage(), TFetchStage::Starting);
    w.RequestSent(10);
    EXPECT_EQ(w.Stage(), TFetchStage::Requesting);
    w.Received(0, 20);
    w.Received(12345, 30);
    EXPECT_EQ(w.Stage(), TFetchStage::Receiving);
    EXPECT_EQ(w.BodyBytes(), 12345);
}

TEST(FetchWatch, TheOutcomeHasOneOwner) {
    struct Case {
        const char* what;
        std::function<void(TFetchWatch&)> before;
        bool beginWorks, abandonWorks;
        TWorkState after;  // once both were tried, BeginWork first
    } cases[] = {
        {"fresh: the worker goes on", [](TFetchWatch&) {}, true, false, TWorkState::Working},
        {"given up first", [](TFetchWatch& w) { w.Abandon(); }, false, false, TWorkState::Abandoned},
        {"finished", [](TFetchWatch& w) {
             w.BeginWork();
             w.Finish();
         },
         false, false, TWorkState::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFetchWatch w(kLimits);
        c.before(w);
        // The order matters: on a fresh watch whichever call comes first wins, and here that is
        // the worker.
        EXPECT_EQ(w.BeginWork(), c.beginWorks);
        EXPECT_EQ(w.Abandon(), c.abandonWorks);
        EXPECT_EQ(w.State(), c.after);
    }
    // Finish counts only after BeginWork: a given-up fetch stays given up.
    TFetchWatch w(kLimits);
    ASSERT_TRUE(w.Abandon());
    w.Finish();
    EXPECT_EQ(w.State(), TWorkState::Abandoned);
}

TEST(FetchWatch, WorkerAndWatcherRacingForTheOutcomeNeverBothWin) {
    for (int round = 0; round < 2000; ++round) {
        TFetchWatch w(kLimits);
        std::atomic<bool> go{false};
        bool workerWon = false, watcherWon = false;
        std::thread worker([&] {
            // Holds the worker until both sides can start, so that the two calls fall close
            // together.
            while (!go) {
            }
            workerWon = w.BeginWork();
        });
        go = true;
        watcherWon = w.Abandon();
        // workerWon is a plain bool written by the other thread; it may be read only after the
        // join.
        worker.join();
        // Exactly one side must win, so a round where both lose fails too.
        ASSERT_NE(workerWon, watcherWon) << "round " << round;
        ASSERT_EQ(w.State(), workerWon ? TWorkState::Working : TWorkState::Abandoned);
    }
}
