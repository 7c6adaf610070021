// What a body of the largest allowed size costs once it is in: the time to
// build its document and to parse its channels, and the memory both take,
// for generated OPML and RSS directories. The main flow waits for a worker
// that is building or parsing (it touches the parsers' registry), so this is
// the longest such wait. Not a test: run by hand under Wine,
//   wine build/win64/bin/limits_bench.exe [megabytes]
// (default: the size limit of TFetchLimits).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "download/FetchWatch.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

std::string Word(std::mt19937& rng) {
    static const char* const words[] = {"news", "daily", "science", "channel", "world", "notes", "radio",
                                        "garden", "music", "city", "report", "weekly", "open", "review"};
    return words[rng() % (sizeof words / sizeof *words)];
}

std::string Words(std::mt19937& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + Word(rng);
    return s;
}

// A directory of about `bytes` bytes in the given shape.
std::string Directory(const char* shape, size_t bytes) {
    std::mt19937 rng(7);
    const bool opml = shape[0] == 'o';
    std::string d = opml ? "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head><title>Big</title></head><body>\n"
                         : "<?xml version=\"1.0\"?>\n<rss version=\"0.91\"><channel><title>Big</title>\n";
    const char* end = opml ? "</body></opml>\n" : "</channel></rss>\n";
    for (int i = 0; d.size() + 600 < bytes; ++i) {
        const std::string url = "http://feeds.example/" + std::to_string(i) + "/rss.xml";
        if (opml)
            d += "  <outline text=\"" + Words(rng, 3) + "\" description=\"" + Words(rng, 12) + "\" xmlUrl=\"" +
                 url + "\"/>\n";
        else
            d += "  <item><title>" + Words(rng, 3) + "</title><description>" + Words(rng, 12) +
                 "</description><link>" + url + "</link></item>\n";
    }
    return d + end;
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b, const LARGE_INTEGER& f) {
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

SIZE_T Committed() {
    PROCESS_MEMORY_COUNTERS c{};
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return c.PagefileUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const double mb = argc > 1 ? std::atof(argv[1]) : static_cast<double>(TFetchLimits{}.MaxBodyBytes) / (1 << 20);
    XMLNewsInitialize();
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    std::printf("shape  body MB  build s  parse s  total s  channels  memory beside the body\n");
    for (const char* shape : {"opml", "rss"}) {
        const std::string text = Directory(shape, static_cast<size_t>(mb * (1 << 20)));
        TMemoryStream body(text);
        const SIZE_T before = Committed();
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
        doc->LoadFromStream(body);
        QueryPerformanceCounter(&t1);
        TFeedsParser* parser = FindDirectoryParser(*doc);
        const bool parsed = parser && parser->Parse(*doc);
        QueryPerformanceCounter(&t2);
        const SIZE_T peak = Committed();
        doc.Dispose();
        std::printf("%-5s  %7.1f  %7.3f  %7.3f  %7.3f  %8d  %.1fx the body\n", shape,
                    static_cast<double>(text.size()) / (1 << 20), Seconds(t0, t1, f), Seconds(t1, t2, f),
                    Seconds(t0, t2, f), parsed ? parser->Channels.Count() : -1,
                    static_cast<double>(peak - before) / static_cast<double>(text.size()));
    }
    XMLNewsFinalize();
    return 0;
}
