// LoadFromStream on a document of element names crafted to share the bytes
// a weak name hash reads, against one of as many ordinary names of the same
// length: the median of five loads of each and their ratio. A load that
// takes more than a few times the ordinary one means the name table can be
// driven into long walks.
//
//     name_table_bench [NAMES]     (default 160000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/CraftedNames.h"
#include "xml/XStream.h"
#include "xml/XXmlDom.h"

namespace {

double LoadMs(const std::string& xml) {
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        TMemoryStream stream(xml);
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        const auto t0 = std::chrono::steady_clock::now();
        doc->LoadFromStream(stream);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        doc.Dispose();
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t names = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 160000;
    std::mt19937 draw(29);
    const std::string ordinary = craftednames::Document(names, [&](std::size_t) { return craftednames::Ordinary(draw); });
    const std::string crafted = craftednames::Document(names, craftednames::SharedEnds);
    const double o = LoadMs(ordinary), c = LoadMs(crafted);
    std::printf("Load of %zu distinct element names (%.1f MB), median of 5 loads\n", names,
                static_cast<double>(crafted.size()) / 1e6);
    std::printf("%-28s %12s %12s %8s\n", "names", "crafted (ms)", "ordinary (ms)", "ratio");
    std::printf("%-28s %12.2f %12.2f %8.2f\n", "one length, same ends", c, o, c / o);
    return 0;
}
