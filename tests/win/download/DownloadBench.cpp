// Throughput of DownloadToStream's fetch: fetches URL `runs` times and
// prints the size and MB/s of each run and their median. Not a test: the
// measuring script in bench/ runs it beside curl against the same loopback
// server. The body may be larger than the program's size limit: the limit
// here is 1 GB.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "download/InternetUtils.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: download_bench URL [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i) {
        TMemoryStream s;
        TFetchLimits limits;
        limits.MaxBodyBytes = 1LL << 30;
        TFetchControl control(StopEventName, limits);
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        const bool ok = FetchToStream(argv[1], s, control);
        QueryPerformanceCounter(&t1);
        const double secs = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
        if (!ok) {
            std::fprintf(stderr, "run %d: download failed\n", i);
            return 1;
        }
        const double mb = static_cast<double>(s.Size()) / (1024.0 * 1024.0);
        rates.push_back(mb / secs);
        std::printf("run %d: %.1f MB in %.3f s = %.1f MB/s\n", i, mb, secs, mb / secs);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("median %.1f MB/s\n", rates[rates.size() / 2]);
    return 0;
}
