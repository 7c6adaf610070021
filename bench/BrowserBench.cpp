// How the browser window copes with a large directory: time from the moment
// the main flow has the parser (the finish event) to the window shown and
// painted, one sort by each column through a header click, and the process's
// memory, for 10 and for 100,000 channels. Prints figures; asserts nothing.
//
//   browser_bench [channels...]      default: 10 100000
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/Browser.h"
#include "app/BrowserRes.h"
#include "news/XMLNews.h"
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

}  // namespace

int main(int argc, char** argv) {
    platform::Application().Initialize();
    RegisterSidebarChangeMessage();
    RegisterHiddenWindowClass();
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {10, 100000};
    for (int n : counts) Run(n);
    UnregisterHiddenWindowClass();
    return 0;
}
