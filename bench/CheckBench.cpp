// What checking many channels costs: a directory of channels on a loopback
// server checked in a row by the browser's checker (at most four fetches at
// once, each read as the preview reads it), polled as the browser's timer
// polls it. Prints, for each round, the time per channel, the most fetches
// at once and the fetches started, and the process's handles, threads and
// memory before and after (the second round shows whether anything grows).
// Prints figures; asserts nothing.
//
//   check_bench [channels [poll-ms [rounds]]]     default: 1000 50 2
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "app/ChannelChecker.h"
#include "news/XMLNews.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TFigures {
    DWORD handles = 0;
    int threads = 0;
    double commitMB = 0, workingSetMB = 0;
};

int ThreadCount() {
    const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t))
        if (t.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    CloseHandle(snap);
    return n;
}

// The handles open, by a look at each handle value (Wine's
// GetProcessHandleCount says 0).
DWORD HandleCount() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return n;
    DWORD flags = 0;
    for (ULONG_PTR h = 4; h < 1 << 20; h += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++n;
    return n;
}

TFigures Now() {
    TFigures f;
    f.handles = HandleCount();
    f.threads = ThreadCount();
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    // PagefileUsage is the commit charge; Wine leaves PrivateUsage at 0.
    f.commitMB = pmc.PagefileUsage / 1048576.0;
    f.workingSetMB = pmc.WorkingSetSize / 1048576.0;
    return f;
}

void Print(const char* when, const TFigures& f) {
    std::printf("  %-7s handles %5lu  threads %3d  commit %7.1f MB  working set %7.1f MB\n", when, f.handles,
                f.threads, f.commitMB, f.workingSetMB);
}

// A channel of 20 items, dated, about 5 KB.
std::string Channel(int n) {
    std::string items;
    for (int i = 0; i < 20; ++i)
        items += "<item><title>Item " + std::to_string(i) + " of channel " + std::to_string(n) +
                 "</title><link>http://example.org/" + std::to_string(i) +
                 "</link><description>A few words about the item, as channels have them.</description>"
                 "<pubDate>Mon, 21 Dec 2026 10:00:00 GMT</pubDate></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel " + std::to_string(n) +
           "</title><link>http://example.org/</link><description>D</description>" + items + "</channel></rss>";
}

// Until the server holds no connection and the process no more threads than
// `threads` (the workers end a moment after their results), or 10 s.
void Settle(testutil::LoopbackHttpServer& server, int threads) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && (server.OpenConnections() > 0 || ThreadCount() > threads)) Sleep(10);
}

}  // namespace

int main(int argc, char** argv) {
    const int channels = argc > 1 ? std::atoi(argv[1]) : 1000;
    const DWORD pollMs = argc > 2 ? static_cast<DWORD>(std::atoi(argv[2])) : 50;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 2;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    XMLNewsInitialize();
    {
        testutil::LoopbackHttpServer server;
        std::vector<std::string> urls;
        for (int i = 0; i < channels; ++i) {
            testutil::HttpRoute r;
            r.body = Channel(i);
            const std::string path = "/c" + std::to_string(i);
            server.Route(path, r);
            urls.push_back(server.Url(path));
        }
        std::printf("check_bench: %d channels of %zu bytes from a loopback server, polled every %lu ms\n", channels,
                    Channel(0).size(), pollMs);
        // Once first, so that WinInet, the thread pool and the parsers are
        // loaded before anything is counted.
        {
            TChannelChecker warm;
            warm.Check({urls.begin(), urls.begin() + std::min<size_t>(urls.size(), 8)});
            while (!warm.Idle()) {
                warm.Poll();
                Sleep(pollMs);
            }
        }
        const int baseThreads = ThreadCount();
        Settle(server, baseThreads);
        for (int round = 1; round <= rounds; ++round) {
            const TFigures before = Now();
            TChannelChecker checker;
            const auto start = Clock::now();
            checker.Check(urls);
            size_t alive = 0;
            auto report = Clock::now();
            while (!checker.Idle()) {
                checker.Poll();
                if (std::getenv("CHECK_BENCH_TRACE") && Clock::now() - report > std::chrono::seconds(1)) {
                    report = Clock::now();
                    size_t done = 0;
                    for (const std::string& u : urls)
                        if (const TChannelHealth* h = checker.Health(u); h && h->State < TCheckState::Checking) ++done;
                    std::printf("  ... %zu done, %zu fetches\n", done, checker.FetchCount());
                }
                if (!checker.Idle()) Sleep(pollMs);
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            for (const std::string& u : urls)
                if (const TChannelHealth* h = checker.Health(u); h && h->State == TCheckState::Alive) ++alive;
            std::printf("round %d: %zu of %d alive in %.2f s, %.1f ms per channel; at most %zu fetches at once, "
                        "%zu fetches started\n",
                        round, alive, channels, seconds, 1000.0 * seconds / channels, checker.MostAtOnce(),
                        checker.FetchesStarted());
            Settle(server, before.threads);
            Print("before", before);
            Print("after", Now());
        }
    }
    XMLNewsFinalize();
    return 0;
}
