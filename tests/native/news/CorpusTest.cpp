// Every parser over real documents that nobody here wrote: each file either
// loads, and then every parser that accepts it parses it, or it fails to load
// with one of the toolkit's own errors. Nothing may crash or throw anything
// else. The documents are read where they lie and never copied here.
#include "news/XMLNews.h"
#include "tests/native/news/NewsTestUtil.h"
#include "xml/XUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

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

// The outline elements anywhere below Node that carry an address: an xmlUrl
// with something besides whitespace. Counted through elements of every
// name, whatever holds the outline, so that one the parser fails to reach
// shows.
int OutlinesWithAnAddress(const TXmlDNode& node) {
    int count = 0;
    for (TXmlDNode* c = node.firstChild(); c; c = c->nextSibling()) {
        if (c->nodeType() != ntElement) continue;
        if (c->nodeName() == "outline") {
            const std::string url = static_cast<TXmlDElement*>(c)->getAttribute("xmlUrl");
            if (url.find_first_not_of(" \t\r\n\f\v") != std::string::npos) ++count;
        }
        count += OutlinesWithAnAddress(*c);
    }
    return count;
}

// Every OPML file of the corpus lists as many channels as it has outlines
// with an address, in folders or not. The table says, file by file, what was
// found and listed, and how many of the channels sit in a folder.
TEST(Corpus, EveryOpmlFileListsEveryOutlineWithAnAddress) {
    const fs::path root = CorpusRoot() / "opml";
    if (!fs::is_directory(root)) {
        std::cout << "*** corpus test SKIPPED: no corpus at " << root.string() << " ***" << std::endl;
        GTEST_SKIP() << "no corpus at " << root.string();
    }
    news_test::TRegistries registries;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md") files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::ostringstream table;
    // outlines: with an address, in the body; listed: channels the parser
    // gives; in folder: those of them inside a folder; folders: the folders
    // that hold them, and those around these.
    table << std::left << std::setw(52) << "file" << std::right << std::setw(10) << "outlines" << std::setw(10)
          << "listed" << std::setw(10) << "in folder" << std::setw(10) << "folders" << "\n";
    int totalOutlines = 0, totalListed = 0, opmlFiles = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::string name = path.filename().string();
        news_test::Doc doc;
        try {
            doc = news_test::Load(ReadFile(path));
        } catch (const EXmlError& e) {
            table << std::left << std::setw(52) << name << "  not well-formed (at byte " << e.Offset << ")\n";
            continue;
        }
        TFeedsParser* parser = FindDirectoryParser(*doc);
        // The directory is the first body; outlines elsewhere (after a body
        // closed too early, say) are counted apart.
        const TXmlDElement* top = doc->documentElement();
        const TXmlDNode* body = top ? top->FindChild("body") : nullptr;
        const int outlines = body ? OutlinesWithAnAddress(*body) : 0;
        const int elsewhere = OutlinesWithAnAddress(*doc) - outlines;
        if (!parser || std::string(parser->ClassName()) != "TOPMLFeedsParser") {
            table << std::left << std::setw(52) << name << "  no opml root";
            if (outlines + elsewhere) table << " (" << outlines + elsewhere << " outlines with an address)";
            table << "\n";
            continue;
        }
        ++opmlFiles;
        ASSERT_TRUE(parser->Parse(*doc));
        int inFolder = 0;
        for (int i = 0; i < parser->Channels.Count(); ++i) inFolder += !parser->Folders.Of(parser->Channels[i]).empty();
        const int listed = parser->Channels.Count();
        table << std::left << std::setw(52) << name << std::right << std::setw(10) << outlines << std::setw(10)
              << listed << std::setw(10) << inFolder << std::setw(10) << parser->Folders.FolderCount();
        if (elsewhere) table << "  (and " << elsewhere << " outside the body)";
        table << "\n";
        totalOutlines += outlines;
        totalListed += listed;
        EXPECT_EQ(listed, outlines);
    }
    table << std::left << std::setw(52) << "all OPML files" << std::right << std::setw(10) << totalOutlines
          << std::setw(10) << totalListed << "\n";
    std::cout << table.str();
    EXPECT_GT(opmlFiles, 0);
}

}  // namespace
