// Every parser over real documents that nobody here wrote: each file either
// loads, and then every parser that accepts it parses it, or it fails to load
// with one of the toolkit's own errors. Nothing may crash or throw anything
// else. The documents are read where they lie and never copied here.
#include "news/XMLNews.h"
#include "tests/native/news/NewsTestUtil.h"
#include "xml/XUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// LOOKFAR_CORPUS_DIR in the environment, else the folder the build was
// configured with (the CMake cache variable of the same name).
fs::path CorpusRoot() {
    if (const char* dir = std::getenv("LOOKFAR_CORPUS_DIR"); dir && *dir) return dir;
    return LOOKFAR_CORPUS_DIR;
}

TEST(Corpus, EveryDocumentLoadsAndParsesOrFailsWithTheToolkitsError) {
    const fs::path root = CorpusRoot();
    if (!fs::is_directory(root)) {
        // ctest reports the test as skipped by this text, not as passed.
        std::cout << "*** corpus test SKIPPED: no corpus at " << root.string() << " ***\n"
                  << "*** give its folder in LOOKFAR_CORPUS_DIR (environment or CMake cache) ***" << std::endl;
        GTEST_SKIP() << "no corpus at " << root.string();
    }
    news_test::TRegistries registries;

    int files = 0, loaded = 0, refused = 0;
    std::map<std::string, int> accepted, records;  // per parser class
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().filename() == "SOURCES.md") continue;
        ++files;
        const std::string bytes = ReadFile(entry.path());
        SCOPED_TRACE(entry.path().string());
        news_test::Doc doc;
        try {
            doc = news_test::Load(bytes);
        } catch (const EXmlError&) {
            ++refused;
            continue;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "load failed with a foreign error: " << e.what();
            continue;
        }
        ++loaded;

        for (TXMLDocumentParsers* registry : {DirectoryParsers.get(), ChannelParsers.get()}) {
            for (int i = 0; i < registry->Count(); ++i) {
                TXMLDocumentParser& p = registry->Parsers(i);
                const bool accepts = p.CanParse(*doc);
                // Every walk runs, also over documents of other formats: none
                // may throw past Parse or leave anything behind.
                const bool ok = p.Parse(*doc);
                if (!accepts) continue;
                ++accepted[p.ClassName()];
                if (auto* feeds = dynamic_cast<TFeedsParser*>(&p)) {
                    EXPECT_TRUE(ok) << p.ClassName();
                    records[p.ClassName()] += feeds->Channels.Count();
                } else if (auto* channel = dynamic_cast<TChannelParser*>(&p)) {
                    records[p.ClassName()] += channel->Items.Count();
                    // Only WDDX has an error of its own ("broken file").
                    if (std::string(p.ClassName()) != "TWDDXChannelParser") {
                        EXPECT_TRUE(ok) << p.ClassName();
                    }
                }
            }
        }
    }

    std::ostringstream summary;
    summary << files << " files, " << loaded << " loaded, " << refused << " refused by the toolkit\n";
    for (const auto& [name, n] : accepted) summary << "  " << name << ": accepted " << n << ", " << records[name] << " records\n";
    std::cout << summary.str();

    // The run must have met the formats it is about.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(records["TOPMLFeedsParser"], 0);
    EXPECT_GT(records["TRSSChannelParser"], 0);
    EXPECT_GT(records["TCDFChannelParser"], 0);
}

}  // namespace
