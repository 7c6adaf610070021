// The fetch and the downloader thread with real WinInet against a loopback
// server of this program, and the real named events.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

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
    EXPECT_EQ(d.FinishEvent.WaitFor(30000), platform::TEvent::TWaitResult::Signaled);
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

TEST(Downloader, StopEventMidFetchGivesFailedAndCancelled) {
    LoopbackHttpServer server;
    HttpGate gate;
    server.Route("/slow.opml", GatedRoute(kDirectory + std::string(200000, ' '), gate));
    const Results res = RunDownloader(server.Url("/slow.opml"), [&] {
        // The progress window's Cancel holds its own object on the name.
        platform::TEvent stop(StopEventName, true, false);
        ASSERT_EQ(WaitForSingleObject(server.FirstBlockSent(), 10000), WAIT_OBJECT_0);
        stop.SetEvent();
        gate.Open();
    });
    EXPECT_TRUE(res.failed);
    EXPECT_FALSE(res.hasParser);
    EXPECT_TRUE(res.cancelled);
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

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XMLNewsInitialize();
    const int rc = RUN_ALL_TESTS();
    XMLNewsFinalize();
    return rc;
}
