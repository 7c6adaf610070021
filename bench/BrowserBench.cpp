// How the browser window copes with a large directory: time from the moment
// the main flow has the parser (the finish event) to the window shown and
// painted, one sort by each column through a header click, and the process's
// memory, for 10 and for 100,000 channels. Then real directories, and
// generated OPML directories with folders: the time from the loaded document
// to a listed browser sorted by name (the parse, then the window), a click on
// each column (Folder too), and the memory per channel of the records with
// their folders and of the window. Prints figures; asserts nothing.
//
//   browser_bench [channels | opml:channels | FILE ...]
//       default: 10 100000 opml:10000 opml:100000 and the largest OPML files
//       of ../shared/corpus/opml (run from the source tree)
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Browser.h"
#include "app/BrowserLogic.h"
#include "app/BrowserRes.h"
#include "bench/HeapUse.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "sidebar/ConfigurationWin.h"
#include "sidebar/HiddenWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

class TBenchParser : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument&) override { return false; }
    const char* ClassName() const noexcept override { return "TBenchParser"; }
};

// Channel names and descriptions of realistic length from a fixed seed.
void Fill(TFeedsParser& parser, int count) {
    static const char* const words[] = {"Harbour", "Daily", "News",   "Gazette", "Weekly", "Tech",
                                        "Market",  "Sport", "Valley", "Science", "Notes",  "Report",
                                        "City",    "World", "Review", "Journal", "Radio",  "Bulletin"};
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(words)) - 1);
    for (int i = 0; i < count; ++i) {
        auto rec = NewChannelRec();
        rec->Title = std::string(words[word(rng)]) + " " + words[word(rng)] + " " + std::to_string(rng() % 100000);
        for (int w = 0; w < 8; ++w) rec->Description += std::string(w ? " " : "") + words[word(rng)];
        rec->URL = "http://feeds.example/" + std::to_string(i) + "/rss.xml";
        parser.Channels.Add(std::move(rec));
    }
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Memory {
    double workingSetMB, privateMB;
};
Memory ProcessMemory() {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    // PagefileUsage is the commit charge; Wine leaves PrivateUsage at 0.
    return {pmc.WorkingSetSize / 1048576.0, pmc.PagefileUsage / 1048576.0};
}

void Drain() { platform::Application().ProcessMessages(); }

void ClickHeader(HWND list, int column) {
    const HWND header = ListView_GetHeader(list);
    RECT r{};
    Header_GetItemRect(header, column, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
}

void Run(int count) {
    TBenchParser parser;
    const Memory before = ProcessMemory();
    Fill(parser, count);
    const Memory filled = ProcessMemory();

    const auto t0 = Clock::now();
    auto browser = platform::CreateForm<TfrmBrowser>();
    browser->Parser = &parser;
    browser->Show();  // FormShow: sort by name, row count, status bar
    UpdateWindow(browser->Handle());
    Drain();
    const auto shown = Clock::now() - t0;
    const Memory open = ProcessMemory();

    const HWND list = browser->Item(IDC_LVBROWSER);
    double sortMs[2] = {};
    for (int column : {0, 1}) {
        const auto s0 = Clock::now();
        ClickHeader(list, column);  // the sort and the repaint of the visible rows
        UpdateWindow(list);
        sortMs[column] = Ms(Clock::now() - s0);
        Drain();
    }
    const auto raw0 = Clock::now();
    SortChannelRecList(parser.Channels, 0, false);
    const double rawName = Ms(Clock::now() - raw0);
    const auto raw1 = Clock::now();
    SortChannelRecList(parser.Channels, 1, false);
    const double rawDescription = Ms(Clock::now() - raw1);

    std::printf("%7d channels: shown in %8.1f ms | click Name (desc) %7.1f ms, click Description %7.1f ms"
                " | list sort alone: by name %7.1f ms, by description %7.1f ms\n",
                count, Ms(shown), sortMs[0], sortMs[1], rawName, rawDescription);
    std::printf("%7s           records +%6.1f MB committed; window open +%6.2f MB committed, +%6.2f MB working set"
                " (process: %6.1f MB committed, %6.1f MB working set)\n",
                "", filled.privateMB - before.privateMB, open.privateMB - filled.privateMB,
                open.workingSetMB - filled.workingSetMB, open.privateMB, open.workingSetMB);
}

// An OPML directory of `count` channels as feed readers export them: no
// descriptions, in folders two deep (a folder of 25 channels in each of 40
// groups, then again), fixed seed.
std::string NestedOpml(int count) {
    static const char* const words[] = {"Harbour", "Daily", "News", "Gazette", "Tech", "Security",
                                        "Market",  "Sport", "Caf&#233;", "Science", "Notes", "Review"};
    std::mt19937 rng(20270102);
    std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(words)) - 1);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\"><head><title>Export</title>"
                      "</head><body>\n";
    int made = 0;
    for (int group = 0; made < count; ++group) {
        xml += "<outline text=\"Group " + std::to_string(group) + "\">\n";
        for (int folder = 0; folder < 40 && made < count; ++folder) {
            xml += "  <outline text=\"" + std::string(words[word(rng)]) + " " + std::to_string(folder) + "\">\n";
            for (int i = 0; i < 25 && made < count; ++i, ++made) {
                xml += "    <outline type=\"rss\" text=\"" + std::string(words[word(rng)]) + " " + words[word(rng)] +
                       " " + std::to_string(rng() % 100000) + "\" xmlUrl=\"https://feeds.example/" +
                       std::to_string(made) + "/rss.xml&#10;\" htmlUrl=\"https://feeds.example/" +
                       std::to_string(made) + "/\"/>\n";
            }
            xml += "  </outline>\n";
        }
        xml += "</outline>\n";
    }
    return xml + "</body></opml>\n";
}

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
    return true;
}

// A directory document as the downloader has it: loaded from a memory
// stream, parsed by the parser that accepts it, then dropped. The browser
// then opens on that parser, sorted by name.
void RunDocument(const std::string& name, const std::string& bytes) {
    // A load first that is not measured: the toolkit keeps the memory blocks
    // of a load for the next one, and they are not the records' memory.
    try {
        TRef<TXmlDDocument> warm = MakeRef<TXmlDDocument>();
        TMemoryStream stream(bytes);
        warm->LoadFromStream(stream);
    } catch (const EXmlError&) {
    }
    const double heapBefore = HeapBusyBytes();
    TFeedsParser* parser = nullptr;
    double loadMs = 0, parseMs = 0;
    {
        TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
        TMemoryStream stream(bytes);
        const auto l0 = Clock::now();
        try {
            doc->LoadFromStream(stream);
        } catch (const EXmlError& e) {
            std::printf("%s: not loaded (%s at byte %lld)\n", name.c_str(), e.what(), static_cast<long long>(e.Offset));
            return;
        }
        const auto p0 = Clock::now();
        parser = FindDirectoryParser(*doc);
        if (!parser || !parser->Parse(*doc)) {
            std::printf("%s: no directory\n", name.c_str());
            return;
        }
        parseMs = Ms(Clock::now() - p0);
        loadMs = Ms(p0 - l0);
    }
    const double heapParsed = HeapBusyBytes();
    const int count = parser->Channels.Count();

    const auto t0 = Clock::now();
    auto browser = platform::CreateForm<TfrmBrowser>();
    browser->Parser = parser;
    browser->Show();  // FormShow: the columns, sort by name, row count, status bar
    UpdateWindow(browser->Handle());
    Drain();
    const double shownMs = Ms(Clock::now() - t0);
    const double heapOpen = HeapBusyBytes();

    const HWND list = browser->Item(IDC_LVBROWSER);
    const int columns = static_cast<int>(BrowserColumnCount(*parser));
    double clickMs[3] = {};
    for (int column : {1, 2, 0}) {
        if (column >= columns) continue;
        const auto s0 = Clock::now();
        ClickHeader(list, column);
        UpdateWindow(list);
        clickMs[column] = Ms(Clock::now() - s0);
        Drain();
    }
    const double records = heapParsed - heapBefore, window = heapOpen - heapParsed;
    const double perChannel = count ? records / count : 0;
    const double windowPerChannel = count ? window / count : 0;
    std::printf("%s: %d channels, %zu folders, %.1f MB\n", name.c_str(), count, parser->Folders.FolderCount(),
                bytes.size() / 1048576.0);
    std::printf("    load %7.1f ms | from the loaded document: parse %7.1f ms + browser shown, sorted by name"
                " %7.1f ms = %7.1f ms (%5.2f us per channel)\n",
                loadMs, parseMs, shownMs, parseMs + shownMs, count ? (parseMs + shownMs) * 1000.0 / count : 0);
    char folder[32] = "(no column)";
    if (columns > 2) std::snprintf(folder, sizeof folder, "%7.1f ms", clickMs[2]);
    std::printf("    click Description %7.1f ms, Folder %s, Name %7.1f ms\n", clickMs[1], folder, clickMs[0]);
    std::printf("    heap in use: records with their folders +%7.2f MB (%4.0f bytes per channel); the window +%6.2f MB"
                " (%5.1f bytes per channel)\n",
                records / 1048576.0, perChannel, window / 1048576.0, windowPerChannel);
    browser.reset();
    parser->Parse(*MakeRef<TXmlDDocument>());  // the records go before the next run
}

}  // namespace

int main(int argc, char** argv) {
    platform::Application().Initialize();
    RegisterSidebarChangeMessage();
    RegisterHiddenWindowClass();
    XMLNewsInitialize();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        args = {"10", "100000", "opml:10000", "opml:100000"};
        for (const char* f : {"kagismallweb__smallweb.opml", "cybersecrss__CyberSecurityRSS.opml",
                              "hnblogs__list.opml", "cybersecrss__tiny.opml", "engblogs__engineering_blogs.opml",
                              "netnewswire__Subs.opml"})
            args.push_back(std::string("../shared/corpus/opml/") + f);
    }
    for (const std::string& a : args) {
        std::string bytes;
        if (a.rfind("opml:", 0) == 0) {
            const int n = std::atoi(a.c_str() + 5);
            RunDocument("generated OPML in folders, " + std::to_string(n), NestedOpml(n));
        } else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
            Run(std::atoi(a.c_str()));
        } else if (ReadFile(a, bytes)) {
            RunDocument(a.substr(a.find_last_of("/\\") + 1), bytes);
        } else {
            std::printf("%s: cannot read\n", a.c_str());
        }
    }
    XMLNewsFinalize();
    UnregisterHiddenWindowClass();
    return 0;
}
