// The fetch and the downloader thread with real WinInet against a loopback
// server of this program, and the real named events.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "download/InternetUtils.h"
#include "download/MainThread.h"
#include "news/XMLNews.h"
#include "platform/Event.h"

using testutil::GatedRoute;
using testutil::HttpGate;
using testutil::HttpRoute;
using testutil::LoopbackHttpServer;

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::string Contents(const TMemoryStream& s) { return std::string(s.Memory(), static_cast<size_t>(s.Size())); }

const char kDirectory[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<opml version=\"1.0\"><head><title>Loopback</title></head><body>\r\n"
    "  <outline text=\"First\" description=\"one\" xmlUrl=\"http://127.0.0.1/1.rss\"/>\r\n"
    "  <outline text=\"Second\" description=\"two\" xmlUrl=\"http://127.0.0.1/2.rss\"/>\r\n"
    "</body></opml>\r\n";

}  // namespace

TEST(DownloadToStream, LargeBodyArrivesWholeAndInOrder) {
    LoopbackHttpServer server;
    const std::string body = RandomBytes(300 * 1024 + 17, 42);
    HttpRoute r;
    r.body = body;
    r.blockSize = 5000;  // blocks that do not line up with the 8192-byte reads
    r.pauseMs = 1;
    server.Route("/big", r);
    TMemoryStream s;
    s.WriteBuffer("old content", 11);
    ASSERT_TRUE(DownloadToStream(server.Url("/big"), s));
    EXPECT_EQ(s.Size(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(s.Position(), s.Size()) << "left at its end";
    EXPECT_TRUE(Contents(s) == body);
    // One GET, with the fixed agent and the no-cache pragma.
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].requestLine, "GET /big HTTP/1.1");
    EXPECT_NE(reqs[0].headers.find("User-Agent: Mozilla/3.0 (compatible)\r\n"), std::string::npos)
        << reqs[0].headers;
    EXPECT_NE(reqs[0].headers.find("no-cache"), std::string::npos) << reqs[0].headers;
}

TEST(DownloadToStream, CloseDelimitedBodyThatEndsNormallyIsASuccess) {
    LoopbackHttpServer server;
    HttpRoute r;
    r.body = RandomBytes(20000, 7);
    r.announceLength = false;
    server.Route("/plain", r);
    TMemoryStream s;
    ASSERT_TRUE(DownloadToStream(server.Url("/plain"), s));
    EXPECT_TRUE(Contents(s) == r.body);
}

TEST(DownloadToStream, FailuresGiveFalseAndAnEmptyStream) {
    LoopbackHttpServer server;
    HttpRoute empty;
    server.Route("/empty", empty);
    HttpRoute notFound{404, "<html><body>" + std::string(20000, 'x') + "</body></html>", "text/html"};
    server.Route("/gone", notFound);
    // (A close-delimited body cut by a reset is not in the table: Wine's
    // WinInet reports it as a normal end, indistinguishable from a whole body.)
    HttpRoute cut;
    cut.body = RandomBytes(200000, 3);
    cut.blockSize = 8000;
    cut.cutAfter = 50000;
    server.Route("/cut", cut);
    HttpRoute shortBody;  // the connection closes cleanly, but early
    shortBody.body = RandomBytes(30000, 4);
    shortBody.cutAfter = 10000;
    server.Route("/short", shortBody);
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(testutil::UnusedLoopbackPort()) + "/x.xml";
    struct Case {
        const char* what;
        std::string url;
    } cases[] = {
        {"200 with an empty body", server.Url("/empty")},
        {"404 with an HTML page", server.Url("/gone")},
        {"connection refused", refused},
        {"connection reset part-way", server.Url("/cut")},
        {"closed before the announced length", server.Url("/short")},
        {"not a URL", "no such thing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s;
        s.WriteBuffer("stale", 5);
        EXPECT_FALSE(DownloadToStream(c.url, s));
        EXPECT_EQ(s.Size(), 0);
    }
}

TEST(DownloadToStream, StopEventAlreadySignalledDiscardsTheBody) {
    LoopbackHttpServer server;
    HttpRoute r;
    r.body = RandomBytes(100000, 5);
    server.Route("/doc", r);
    platform::TEvent stop(StopEventName, true, false);
    stop.SetEvent();
    TMemoryStream s;
    EXPECT_FALSE(DownloadToStream(server.Url("/doc"), s));
    EXPECT_EQ(s.Size(), 0);
    stop.ResetEvent();  // the event is shared by name with the other tests
}

TEST(DownloadToStream, StopEventSignalledMidFetchEndsItAtTheNextBlock) {
    LoopbackHttpServer server;
    HttpGate gate;
    server.Route("/slow", GatedRoute(RandomBytes(500000, 6), gate, 8192));
    platform::TEvent stop(StopEventName, true, false);
    std::thread canceller([&] {
        WaitForSingleObject(server.FirstBlockSent(), 10000);
        stop.SetEvent();
        gate.Open();
    });
    TMemoryStream s;
    EXPECT_FALSE(DownloadToStream(server.Url("/slow"), s));
    EXPECT_EQ(s.Size(), 0);
    canceller.join();
    stop.ResetEvent();
}

// --- redirects, the size limit, a stop signal of the caller's own -------------

namespace {

// Short limits, so that the tests that reach them stay short.
TFetchLimits TestLimits() {
    TFetchLimits l;
    l.ConnectTimeoutMs = 1500;
    l.SilenceTimeoutMs = 1500;
    l.CancelGraceMs = 300;
    l.MaxRedirects = 3;
    l.MaxBodyBytes = 256 * 1024;
    return l;
}

// The paths the server was asked for, in order.
std::vector<std::string> RequestedPaths(LoopbackHttpServer& server) {
    std::vector<std::string> paths;
    for (const testutil::HttpRequestLog& r : server.Requests()) {
        const size_t a = r.requestLine.find(' ') + 1;
        paths.push_back(r.requestLine.substr(a, r.requestLine.find(' ', a) - a));
    }
    return paths;
}

}  // namespace

TEST(FetchToStream, FollowsEachKindOfRedirectAsARequestOfItsOwn) {
    const std::string body = RandomBytes(20000, 11);
    struct Case {
        int status;
        std::string location;  // as the server writes it; "{base}" is the server's URL
        std::string target;    // the path the next request asks for
    } cases[] = {
        {301, "{base}/dir/final.xml", "/dir/final.xml"},
        {302, "/dir/final.xml", "/dir/final.xml"},
        {303, "final.xml", "/dir/final.xml"},
        {307, "../dir/./final.xml", "/dir/final.xml"},
        {308, "final.xml?v=2", "/dir/final.xml?v=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        LoopbackHttpServer server;
        std::string location = c.location;
        if (location.rfind("{base}", 0) == 0) location = server.Url(location.substr(6));
        server.Route("/dir/start.xml", testutil::RedirectRoute(c.status, location));
        server.Route(c.target, HttpRoute{200, body});
        TFetchControl control("", TestLimits());
        TMemoryStream s;
        ASSERT_TRUE(FetchToStream(server.Url("/dir/start.xml"), s, control));
        EXPECT_TRUE(Contents(s) == body);
        EXPECT_EQ(RequestedPaths(server), (std::vector<std::string>{"/dir/start.xml", c.target}));
    }
}

TEST(FetchToStream, RedirectsEndAtTheLimitOrAtATargetThatIsNoWebAddress) {
    LoopbackHttpServer server;
    // A chain /hop0 -> /hop1 -> ... -> /hop3 -> /end, and a loop on itself.
    for (int i = 0; i < 3; ++i)
        server.Route("/hop" + std::to_string(i), testutil::RedirectRoute(302, "/hop" + std::to_string(i + 1)));
    server.Route("/hop3", testutil::RedirectRoute(302, "/end"));
    server.Route("/end", HttpRoute{200, "the end"});
    server.Route("/self", testutil::RedirectRoute(301, "/self"));
    HttpRoute noLocation{302, "moved, but where?"};
    server.Route("/nowhere", noLocation);
    server.Route("/file", testutil::RedirectRoute(302, "file:///c:/windows/win.ini"));
    server.Route("/ftp", testutil::RedirectRoute(302, "ftp://127.0.0.1/dir.xml"));
    struct Case {
        const char* what;
        const char* path;
        bool ok;
        size_t requests;
    } cases[] = {
        {"three redirects: the limit", "/hop1", true, 4},
        {"four redirects: one too many", "/hop0", false, 4},
        {"a redirect to itself", "/self", false, 4},
        {"no Location", "/nowhere", false, 1},
        {"to a file", "/file", false, 1},
        {"to FTP", "/ftp", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.Requests().size();
        TFetchControl control("", TestLimits());
        TMemoryStream s;
        EXPECT_EQ(FetchToStream(server.Url(c.path), s, control), c.ok);
        EXPECT_EQ(s.Size(), c.ok ? 7 : 0);
        EXPECT_EQ(server.Requests().size() - before, c.requests);
    }
}

// The fetch tells where it ended and where the permanent moves that came
// first led: the channel lives there; a temporary move says nothing of it.
TEST(FetchToStream, TellsWhereTheMovesLedAndWhichWerePermanent) {
    LoopbackHttpServer server;
    server.Route("/a", testutil::RedirectRoute(301, "/b"));
    server.Route("/b", testutil::RedirectRoute(308, "/c"));
    server.Route("/c", testutil::RedirectRoute(302, "/d"));
    server.Route("/d", testutil::RedirectRoute(301, "/end"));
    server.Route("/t", testutil::RedirectRoute(307, "/b"));
    server.Route("/end", HttpRoute{200, "the end"});
    server.Route("/gone", testutil::RedirectRoute(301, "/missing"));
    server.Route("/ping", testutil::RedirectRoute(302, "/pong"));
    server.Route("/pong", testutil::RedirectRoute(302, "/ping"));
    struct Case {
        const char* path;
        bool ok;
        int redirects;
        const char* final;
        const char* movedTo;  // "" for none
        bool loop;
    } cases[] = {
        {"/end", true, 0, "/end", "", false},
        {"/c", true, 2, "/end", "", false},
        {"/b", true, 3, "/end", "/c", false},
        {"/t", false, 3, "/d", "", false},  // one too many for the test's limit of 3
        {"/gone", false, 1, "/missing", "/missing", false},
        {"/ping", false, 3, "/pong", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TFetchControl control("", TestLimits());
        TMemoryStream s;
        EXPECT_EQ(FetchToStream(server.Url(c.path), s, control), c.ok);
        const TFetchOutcome& o = control.Outcome();
        EXPECT_EQ(o.Redirects, c.redirects);
        EXPECT_EQ(o.FinalAddress, server.Url(c.final));
        EXPECT_EQ(o.MovedTo, *c.movedTo ? server.Url(c.movedTo) : std::string());
        EXPECT_EQ(o.RedirectLoop, c.loop);
    }
    // A move permanent all the way: where it ends is where the channel lives.
    TFetchControl control("", TestLimits());
    TMemoryStream s;
    server.Route("/p1", testutil::RedirectRoute(301, server.Url("/p2")));
    server.Route("/p2", testutil::RedirectRoute(308, "end"));
    ASSERT_TRUE(FetchToStream(server.Url("/p1"), s, control));
    EXPECT_EQ(control.Outcome().MovedTo, server.Url("/end"));
    EXPECT_EQ(control.Outcome().FinalAddress, server.Url("/end"));
}

TEST(FetchToStream, BodySizeLimit) {
    const TFetchLimits limits = TestLimits();
    const size_t max = static_cast<size_t>(limits.MaxBodyBytes);
    LoopbackHttpServer server;
    struct Case {
        const char* what;
        size_t size;
        bool announce;
        long long announced;  // -1: the body's own length
        bool endless;
        bool ok;
        bool readNothing;  // refused on the announced length alone
    } cases[] = {
        {"announced, at the limit", max, true, -1, false, true, false},
        {"announced, one byte over", max + 1, true, -1, false, false, true},
        {"unannounced, at the limit", max, false, -1, false, true, false},
        {"unannounced, one byte over", max + 1, false, -1, false, false, false},
        {"six gigabytes announced", 64 * 1024, true, 6LL << 30, true, false, true},
        {"an endless body without a length", 64 * 1024, false, -1, true, false, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRoute r;
        r.body = RandomBytes(c.size, 20 + i);
        r.announceLength = c.announce;
        r.announcedLength = c.announced;
        r.endless = c.endless;
        // After a refusal on the announced length, Wine's close reads what
        // has arrived of the body for as long as there is some: a line
        // brings it at its own pace, loopback as fast as a sender can write.
        if (c.readNothing && c.endless) r.stallAfter = 4 * max;
        const std::string path = "/body" + std::to_string(i++);
        server.Route(path, r);
        TFetchControl control("", limits);
        TMemoryStream s;
        EXPECT_EQ(FetchToStream(server.Url(path), s, control), c.ok);
        EXPECT_EQ(s.Size(), c.ok ? static_cast<int64_t>(c.size) : 0);
        // What was held while it lasted: never more than the limit.
        EXPECT_LE(control.BodyBytes(), limits.MaxBodyBytes);
        if (c.readNothing) {
            EXPECT_EQ(control.BodyBytes(), 0);
        }
    }
}

TEST(FetchToStream, AStopCountsFromTheMomentItIsGiven) {
    LoopbackHttpServer server;
    server.Route("/doc", HttpRoute{200, RandomBytes(50000, 9)});
    platform::TEvent shared(StopEventName, true, false);
    shared.SetEvent();
    {
        // Given before the fetch was set up: the downloader's way clears it,
        // the plain way lets it stop the fetch.
        TFetchControl cleared(StopEventName, TestLimits(), TFetchControl::TEarlierStop::Cleared);
        EXPECT_FALSE(cleared.Stopped());
        EXPECT_FALSE(shared.IsSet());
        TMemoryStream s;
        EXPECT_TRUE(FetchToStream(server.Url("/doc"), s, cleared));
        // Given now, then cleared by somebody else: it still counts here.
        shared.SetEvent();
        EXPECT_TRUE(cleared.Stopped());
        shared.ResetEvent();
        EXPECT_TRUE(cleared.Stopped());
        EXPECT_FALSE(FetchToStream(server.Url("/doc"), s, cleared));
        EXPECT_EQ(cleared.Outcome().Failure, TFetchFailure::Stopped);
    }
    {
        shared.SetEvent();
        TFetchControl stops(StopEventName, TestLimits());
        EXPECT_TRUE(stops.Stopped());
        TMemoryStream s;
        EXPECT_FALSE(FetchToStream(server.Url("/doc"), s, stops));
    }
    {
        // The owner's own Stop counts at once and signals the event.
        shared.ResetEvent();
        TFetchControl own(StopEventName, TestLimits(), TFetchControl::TEarlierStop::Cleared);
        own.Stop();
        EXPECT_TRUE(shared.IsSet());
        EXPECT_TRUE(own.Stopped());
    }
    shared.ResetEvent();
}

TEST(FetchToStream, AControlOnAPrivateStopEventIgnoresTheSharedOne) {
    LoopbackHttpServer server;
    server.Route("/doc", HttpRoute{200, RandomBytes(50000, 8)});
    platform::TEvent shared(StopEventName, true, false);
    shared.SetEvent();
    {
        // A window of its own (a preview, say) stops only its own fetch.
        TFetchControl own("", TestLimits());
        TMemoryStream s;
        EXPECT_TRUE(FetchToStream(server.Url("/doc"), s, own));
        own.StopEvent().SetEvent();
        EXPECT_FALSE(FetchToStream(server.Url("/doc"), s, own));
        EXPECT_EQ(s.Size(), 0);
    }
    shared.ResetEvent();
}

TEST(FetchToStream, TheStopEventsWatchTellsTheLoopOfAStopWithoutALookAtTheEvent) {
    // The look after every block reads what the system's watch of the event
    // reported; the event signalled through its handle (not through Stop,
    // which marks it at once) is noticed, and stays so after a reset.
    TFetchControl control("", TestLimits());
    EXPECT_FALSE(control.StopNoticed());
    control.StopEvent().SetEvent();
    const ULONGLONG start = GetTickCount64();
    while (!control.StopNoticed() && GetTickCount64() - start < 10000) Sleep(1);
    EXPECT_TRUE(control.StopNoticed());
    control.StopEvent().ResetEvent();
    EXPECT_TRUE(control.StopNoticed());
    EXPECT_TRUE(control.Stopped());
}

TEST(FetchToStream, AStopMidBodyEndsAnEndlessBodyAtTheNextBlock) {
    // Whatever the server goes on sending, the block after the watch told
    // of the stop is the last one read.
    LoopbackHttpServer server;
    HttpGate gate;
    HttpRoute r = GatedRoute(RandomBytes(8192, 12), gate, 8192);
    r.announceLength = false;
    r.endless = true;
    server.Route("/endless", r);
    TFetchLimits limits = TestLimits();
    limits.MaxBodyBytes = 1LL << 30;
    TFetchControl control("", limits);
    std::thread canceller([&] {
        WaitForSingleObject(server.FirstBlockSent(), 10000);
        control.StopEvent().SetEvent();
        const ULONGLONG start = GetTickCount64();
        while (!control.StopNoticed() && GetTickCount64() - start < 10000) Sleep(1);
        gate.Open();
    });
    TMemoryStream s;
    EXPECT_FALSE(FetchToStream(server.Url("/endless"), s, control));
    canceller.join();
    EXPECT_EQ(control.Outcome().Failure, TFetchFailure::Stopped);
    // The first block, and at most one read after the gate opened.
    EXPECT_LE(control.BodyBytes(), 2 * 8192);
    EXPECT_EQ(s.Size(), 0);
}

TEST(FetchToStream, ALyingLengthNeverGrowsTheBodyPastIt) {
    // The body is sized once from the announced length; a body that is
    // longer or shorter than its length fails, or gives the announced bytes,
    // and never holds more than announced.
    LoopbackHttpServer server;
    const std::string body = RandomBytes(60000, 13);
    struct Case {
        const char* what;
        long long announced;
    } cases[] = {
        {"announced shorter than the body", 20000},
        {"announced longer than the body", 90000},
        {"announced as nothing", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRoute r;
        r.body = body;
        r.announcedLength = c.announced;
        const std::string path = "/lie" + std::to_string(i++);
        server.Route(path, r);
        TFetchControl control("", TestLimits());
        TMemoryStream s;
        const bool ok = FetchToStream(server.Url(path), s, control);
        EXPECT_LE(control.BodyBytes(), c.announced);
        if (ok) {
            EXPECT_EQ(Contents(s), body.substr(0, static_cast<size_t>(c.announced)));
        } else {
            EXPECT_EQ(s.Size(), 0);
            EXPECT_NE(control.Outcome().Failure, TFetchFailure::None);
        }
    }
}

// --- the downloader thread ---------------------------------------------------

namespace {

struct Results {
    bool failed, hasParser, cancelled;
    int channels;
};

// Runs one downloader on `url` to its end, optionally with `during` run on
// this thread once the thread has been resumed.
Results RunDownloader(const std::string& url, const std::function<void()>& during = {}) {
    TDownloader d;
    d.URL = url;
    d.Resume();
    if (during) during();
    EXPECT_EQ(d.FinishEvent().WaitFor(30000), platform::TEvent::TWaitResult::Signaled);
    d.WaitFor();
    return {d.Failed, d.Parser != nullptr, d.Cancelled, d.Parser ? d.Parser->Channels.Count() : 0};
}

}  // namespace

TEST(Downloader, OutcomeTable) {
    LoopbackHttpServer server;
    server.Route("/dir.opml", HttpRoute{200, kDirectory});
    server.Route("/empty-dir.opml", HttpRoute{200, "<opml><body></body></opml>"});
    server.Route("/broken.xml", HttpRoute{200, "<opml><body><outline text=\"a\" <<</body>"});
    server.Route("/unknown.xml", HttpRoute{200, "<?xml version=\"1.0\"?><catalogue><x/></catalogue>"});
    struct Row {
        const char* what;
        std::string url;
        Results expected;
    } rows[] = {
        {"downloaded, built and parsed", server.Url("/dir.opml"), {false, true, false, 2}},
        {"a recognised directory with no channel", server.Url("/empty-dir.opml"), {false, true, false, 0}},
        {"the fetch failed", server.Url("/missing.xml"), {true, false, false, 0}},
        {"data the toolkit rejects", server.Url("/broken.xml"), {true, false, false, 0}},
        {"a root no directory parser knows", server.Url("/unknown.xml"), {false, false, false, 0}},
        {"empty URL", "", {false, false, false, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Results r = RunDownloader(row.url);
        EXPECT_EQ(r.failed, row.expected.failed);
        EXPECT_EQ(r.hasParser, row.expected.hasParser);
        EXPECT_EQ(r.cancelled, row.expected.cancelled);
        EXPECT_EQ(r.channels, row.expected.channels);
    }
    // The empty URL asked the server nothing.
    EXPECT_EQ(server.Requests().size(), 5u);
}

TEST(Downloader, ParsedChannelsAreCopiesThatOutliveTheDocument) {
    LoopbackHttpServer server;
    server.Route("/dir.opml", HttpRoute{200, kDirectory});
    TDownloader d;
    d.URL = server.Url("/dir.opml");
    d.Resume();
    d.WaitFor();
    ASSERT_FALSE(d.Failed);
    ASSERT_NE(d.Parser, nullptr);
    ASSERT_EQ(d.Parser->Channels.Count(), 2);
    EXPECT_EQ(d.Parser->Channels[0].Title, "First");
    EXPECT_EQ(d.Parser->Channels[1].URL, "http://127.0.0.1/2.rss");
}

TEST(Downloader, AStopGivenBeforeItWasCreatedDoesNotStopIt) {
    LoopbackHttpServer server;
    server.Route("/dir.opml", HttpRoute{200, kDirectory});
    // Another instance's Cancel, given before this download existed.
    platform::TEvent stop(StopEventName, true, false);
    stop.SetEvent();
    const Results r = RunDownloader(server.Url("/dir.opml"));
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.hasParser);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.channels, 2);
    stop.ResetEvent();
}

TEST(Downloader, StopEventMidFetchGivesFailedAndCancelled) {
    // The second time, a Lookfar that starts right after the Cancel clears
    // the signal: this download was running when the Cancel came and stays
    // cancelled.
    for (const bool clearedAfterwards : {false, true}) {
        SCOPED_TRACE(clearedAfterwards ? "cleared afterwards" : "left signalled");
        LoopbackHttpServer server;
        HttpGate gate;
        server.Route("/slow.opml", GatedRoute(kDirectory + std::string(200000, ' '), gate));
        const Results res = RunDownloader(server.Url("/slow.opml"), [&] {
            // The progress window's Cancel holds its own object on the name.
            platform::TEvent stop(StopEventName, true, false);
            ASSERT_EQ(WaitForSingleObject(server.FirstBlockSent(), 10000), WAIT_OBJECT_0);
            stop.SetEvent();
            if (clearedAfterwards) platform::TEvent(StopEventName, true, false).ResetEvent();
            gate.Open();
        });
        EXPECT_TRUE(res.failed);
        EXPECT_FALSE(res.hasParser);
        EXPECT_TRUE(res.cancelled);
    }
}

TEST(Downloader, DestructionWaitsForTheRunningThread) {
    LoopbackHttpServer server;
    HttpGate gate;
    server.Route("/slow.opml", GatedRoute(kDirectory + std::string(100000, ' '), gate));
    std::atomic<bool> opened{false};
    std::thread opener;
    {
        TDownloader d;
        d.URL = server.Url("/slow.opml");
        d.Resume();
        ASSERT_EQ(WaitForSingleObject(server.FirstBlockSent(), 10000), WAIT_OBJECT_0);
        opener = std::thread([&] {
            Sleep(200);
            opened = true;
            gate.Open();
        });
    }  // blocks until the thread has read the rest and finished
    EXPECT_TRUE(opened) << "the destructor returned while the thread was still fetching";
    opener.join();
}

// --- a downloader watched from this thread, against servers that misbehave ----

namespace {

struct Watched {
    Results results;
    TFetchVerdict gaveUp;
    TFetchStage stage;
    int64_t bodyBytes;
    ULONGLONG elapsedMs;  // from Resume to the end of the wait
};

// Runs a downloader with `limits` on `url` and waits for its results as the
// main flow does (bounded), with `during` run once the thread has started.
Watched RunWatched(const std::string& url, const TFetchLimits& limits,
                   const std::function<void(TDownloader&)>& during = {}) {
    TDownloader d(limits);
    d.URL = url;
    const ULONGLONG start = GetTickCount64();
    d.Resume();
    if (during) during(d);
    d.AwaitResults(WaitForAnyHandle);
    return {{d.Failed, d.Parser != nullptr, d.Cancelled, d.Parser ? d.Parser->Channels.Count() : 0},
            d.GaveUp(),
            d.Progress().Stage,
            d.Progress().BodyBytes,
            GetTickCount64() - start};
}

}  // namespace

TEST(Downloader, MisbehavingServersEndInAFailureWithinTheLimits) {
    const TFetchLimits limits = TestLimits();
    LoopbackHttpServer server;
    testutil::SilentListener neverAccepts;
    server.Route("/silent.opml", testutil::SilentRoute());
    server.Route("/headers-only.opml", testutil::StallingRoute(kDirectory, 0));
    server.Route("/half.opml", testutil::StallingRoute(kDirectory + std::string(40000, ' '), 20000, 1000));
    server.Route("/self.opml", testutil::RedirectRoute(301, "/self.opml"));
    // Sent in part, then held: see BodySizeLimit.
    server.Route("/huge.opml", testutil::HugeRoute(6LL << 30, 256 * 1024));
    server.Route("/endless.opml", testutil::EndlessRoute());
    struct Case {
        const char* what;
        std::string url;
        TFetchVerdict gaveUp;  // Wait: the thread ended the fetch itself
        TFetchStage stage;
        uint32_t limitMs;  // the limit that ended it, 0 for none
    } cases[] = {
        {"a listener that never accepts", neverAccepts.Url("/dir.opml"), TFetchVerdict::TimedOut,
         TFetchStage::Requesting, limits.ConnectTimeoutMs},
        {"accepts, never answers", server.Url("/silent.opml"), TFetchVerdict::TimedOut, TFetchStage::Requesting,
         limits.ConnectTimeoutMs},
        {"headers, then silence", server.Url("/headers-only.opml"), TFetchVerdict::TimedOut,
         TFetchStage::Receiving, limits.SilenceTimeoutMs},
        {"half the body, then silence", server.Url("/half.opml"), TFetchVerdict::TimedOut,
         TFetchStage::Receiving, limits.SilenceTimeoutMs},
        {"a redirect to itself", server.Url("/self.opml"), TFetchVerdict::Wait, TFetchStage::Requesting, 0},
        {"six gigabytes announced", server.Url("/huge.opml"), TFetchVerdict::Wait, TFetchStage::Requesting, 0},
        {"an endless body", server.Url("/endless.opml"), TFetchVerdict::Wait, TFetchStage::Receiving, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Watched w = RunWatched(c.url, limits);
        EXPECT_TRUE(w.results.failed);
        EXPECT_FALSE(w.results.hasParser);
        EXPECT_FALSE(w.results.cancelled);
        EXPECT_EQ(w.gaveUp, c.gaveUp);
        EXPECT_EQ(w.stage, c.stage);
        EXPECT_LE(w.bodyBytes, limits.MaxBodyBytes);
        // A limit is never cut short; how much longer the wait took is printed.
        if (c.limitMs) {
            EXPECT_GE(w.elapsedMs, c.limitMs);
        }
        std::printf("  %-32s ended after %llu ms (limit %u ms), %lld body bytes\n", c.what,
                    static_cast<unsigned long long>(w.elapsedMs), c.limitMs, static_cast<long long>(w.bodyBytes));
    }
    EXPECT_EQ(RequestedPaths(server),
              (std::vector<std::string>{"/silent.opml", "/headers-only.opml", "/half.opml", "/self.opml",
                                        "/self.opml", "/self.opml", "/self.opml", "/huge.opml", "/endless.opml"}));
}

TEST(Downloader, AStopTheBlockedThreadCannotSeeEndsTheWaitAfterTheGrace) {
    const TFetchLimits limits = TestLimits();
    LoopbackHttpServer server;
    server.Route("/silent.opml", testutil::SilentRoute());
    ULONGLONG stoppedAt = 0;
    const Watched w = RunWatched(server.Url("/silent.opml"), limits, [&](TDownloader& d) {
        ASSERT_EQ(WaitForSingleObject(server.Stalled(), 10000), WAIT_OBJECT_0);
        // Signalled on the shared name, as another instance's Cancel would.
        platform::TEvent(StopEventName, true, false).SetEvent();
        stoppedAt = GetTickCount64();
        (void)d;
    });
    EXPECT_EQ(w.gaveUp, TFetchVerdict::Stopped);
    EXPECT_TRUE(w.results.failed);
    EXPECT_TRUE(w.results.cancelled);
    const ULONGLONG afterStop = GetTickCount64() - stoppedAt;
    EXPECT_GE(afterStop, limits.CancelGraceMs);
    std::printf("  stop to the end of the wait: %llu ms (grace %u ms)\n",
                static_cast<unsigned long long>(afterStop), limits.CancelGraceMs);
    platform::TEvent(StopEventName, true, false).ResetEvent();
}

TEST(Downloader, AThreadThatWakesAfterBeingGivenUpTouchesNothing) {
    const TFetchLimits limits = TestLimits();
    LoopbackHttpServer server;
    server.Route("/dir.opml", HttpRoute{200, kDirectory});
    // The registry's parser, filled by an ordinary run: two channels.
    TFeedsParser* parser = nullptr;
    {
        TDownloader d(limits);
        d.URL = server.Url("/dir.opml");
        d.Resume();
        d.AwaitResults(WaitForAnyHandle);
        ASSERT_FALSE(d.Failed);
        parser = d.Parser;
        ASSERT_NE(parser, nullptr);
        ASSERT_EQ(parser->Channels.Count(), 2);
    }
    // A directory of three channels that arrives only after the wait gave up.
    testutil::HttpGate late;
    HttpRoute held = testutil::SilentRoute();
    held.body =
        "<opml><body><outline text=\"A\" xmlUrl=\"http://a/\"/><outline text=\"B\" xmlUrl=\"http://b/\"/>"
        "<outline text=\"C\" xmlUrl=\"http://c/\"/></body></opml>";
    held.resume = late.Handle();
    server.Route("/held.opml", held);
    TDownloader d(limits);
    d.URL = server.Url("/held.opml");
    d.Resume();
    d.AwaitResults(WaitForAnyHandle);
    ASSERT_EQ(d.GaveUp(), TFetchVerdict::TimedOut);
    ASSERT_TRUE(d.Abandoned());
    // Now the server answers, and the thread wakes in its fetch. (The named
    // finish event and the server's signals are reset first: the ordinary
    // run above signalled them.)
    d.FinishEvent().ResetEvent();
    server.ResetSignals();
    late.Open();
    ASSERT_EQ(WaitForSingleObject(server.BodySent(), 10000), WAIT_OBJECT_0) << "the server never answered";
    ASSERT_TRUE(d.WaitFor(10000)) << "the given-up thread did not end once the server answered";
    EXPECT_EQ(parser->Channels.Count(), 2) << "the late thread filled the registry's parser";
    EXPECT_EQ(parser->Channels[0].Title, "First");
    EXPECT_FALSE(d.FinishEvent().IsSet()) << "the late thread signalled the finish event";
    // The results are still the ones the wait gave.
    EXPECT_TRUE(d.Failed);
    EXPECT_EQ(d.Parser, nullptr);
}

TEST(Downloader, DestructionGivesUpAFetchThatPassesItsLimit) {
    const TFetchLimits limits = TestLimits();
    LoopbackHttpServer server;
    server.Route("/silent.opml", testutil::SilentRoute());
    const ULONGLONG start = GetTickCount64();
    {
        TDownloader d(limits);
        d.URL = server.Url("/silent.opml");
        d.Resume();
        ASSERT_EQ(WaitForSingleObject(server.Stalled(), 10000), WAIT_OBJECT_0);
    }  // returns once the connect limit has passed, although the thread is still blocked
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_GE(elapsed, limits.ConnectTimeoutMs);
    std::printf("  destruction returned after %llu ms\n", static_cast<unsigned long long>(elapsed));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XMLNewsInitialize();
    const int rc = RUN_ALL_TESTS();
    XMLNewsFinalize();
    return rc;
}
