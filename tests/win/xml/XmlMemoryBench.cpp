// The memory of a loaded tree with the Windows heap: what the program's path
// (a TMemoryStream loaded in place) adds on the heap and as resident memory
// (the working set), for the four generated directory shapes; then the working set with the tree loaded after 1, 2, 4
// and 8 loads of the same document in one process, each from a fresh copy of
// its bytes, as the preview loads channel after channel. Each shape runs in
// a process of its own, so that no shape inherits another's heap. Not a
// test: run by hand under Wine,
//   wine build/win64/bin/xml_memory_bench.exe [megabytes]   (default 32)
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "bench/Directories.h"
#include "xml/XStream.h"
#include "bench/HeapUse.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

using benchdocs::TShape;

struct TCounters {
    double heap, resident;
};

TCounters Now() {
    PROCESS_MEMORY_COUNTERS c{};
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return {HeapBusyBytes(), static_cast<double>(c.WorkingSetSize)};
}

int RunShape(TShape Shape, double Megabytes) {
    const std::string text = benchdocs::Generate(Shape, static_cast<size_t>(Megabytes * (1 << 20)));
    const double size = static_cast<double>(text.size());
    // A small document of the same shape first, so that the figures do not
    // count the loader's code being paged in.
    {
        TMemoryStream small(benchdocs::Generate(Shape, 4096));
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        doc->LoadFromStream(small);
    }
    TCounters tree{};
    {
        TMemoryStream body(text);
        const TCounters before = Now();
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        doc->LoadFromStream(body);
        const TCounters after = Now();
        tree = {after.heap - before.heap, after.resident - before.resident};
    }
    double loaded[8] = {};
    for (int i = 0; i < 8; ++i) {
        std::optional<TMemoryStream> body(std::in_place, text);
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        doc->LoadFromStream(*body);
        loaded[i] = Now().resident / (1 << 20);
    }
    std::printf("%-9s %6.1f %6.2fx %8.2fx %8.2f   %7.0f %7.0f %7.0f %7.0f\n", benchdocs::kShapeNames[Shape],
                size / (1 << 20), tree.heap / size, tree.resident / size, tree.resident / tree.heap, loaded[0],
                loaded[1], loaded[3], loaded[7]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "--shape"))
        return RunShape(static_cast<TShape>(std::atoi(argv[2])), std::atof(argv[3]));
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 32;
    std::printf("The loaded tree alone (the document already in a TMemoryStream), / document size:\n"
                "heap = bytes in use in the process's heaps, resident = working set; res/heap = resident /\n"
                "heap. Then the working set in MiB with the tree loaded, after 1, 2, 4 and 8 loads of the same\n"
                "document in one process.\n");
    std::printf("%-9s %6s %7s %9s %8s   %7s %7s %7s %7s\n", "shape", "MB", "heap", "resident", "res/heap", "1", "2",
                "4", "8");
    std::fflush(stdout);
    char self[MAX_PATH];
    if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return 1;
    int failed = 0;
    for (int shape = 0; shape < 4; ++shape) {
        std::string command = "\"" + std::string(self) + "\" --shape " + std::to_string(shape) + " " +
                              std::to_string(megabytes);
        STARTUPINFOA start{};
        start.cb = sizeof start;
        PROCESS_INFORMATION process{};
        // The child writes to this program's own output.
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
            ++failed;
            continue;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        failed += code != 0;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return failed ? 1 : 0;
}
