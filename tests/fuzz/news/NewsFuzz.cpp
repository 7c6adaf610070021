// Loads any bytes and runs every directory and channel parser over whatever
// tree came out, also the part built before a load error. Parse must never
// let an error out, and nothing may leak or touch freed memory. Beside that:
// - a Parse that fails leaves its results empty;
// - FindDirectoryParser and FindChannelParser give the first member of their
//   registry that accepts the document;
// - every folder a directory names for a channel is one it holds, and its
//   path is cut where a list cell ends.
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "news_fuzz: %s\n", What);
    std::abort();
}

bool Empty(TXMLDocumentParser& p) {
    if (auto* feeds = dynamic_cast<TFeedsParser*>(&p)) return feeds->Channels.Count() == 0;
    auto& channel = dynamic_cast<TChannelParser&>(p);
    return channel.Items.Count() == 0 && channel.Title.empty() && channel.Link.empty() &&
           channel.Description.empty();
}

// Runs every member over the document; the first that accepts it.
TXMLDocumentParser* RunAll(TXMLDocumentParsers& registry, TXmlDDocument& doc) {
    TXMLDocumentParser* first = nullptr;
    for (int i = 0; i < registry.Count(); ++i) {
        TXMLDocumentParser& p = registry.Parsers(i);
        if (p.CanParse(doc) && !first) first = &p;
        if (!p.Parse(doc) && !Empty(p)) Fail("a failed Parse left results behind");
        if (auto* feeds = dynamic_cast<TFeedsParser*>(&p)) {
            for (int c = 0; c < feeds->Channels.Count(); ++c) {
                const std::uint32_t folder = feeds->Folders.FolderOf(feeds->Channels[c]);
                if (folder > feeds->Folders.FolderCount()) Fail("a channel in a folder that is not there");
                if (feeds->Folders.Path(folder).size() > TChannelFolders::kMaxPath + 3) Fail("a path past its limit");
            }
        }
    }
    return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (XMLNewsInitialize(), std::atexit(XMLNewsFinalize), true);
    (void)started;

    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        doc->LoadFromStream(stream);
    } catch (const EXmlError&) {
        // Refused; what was built up to the error is walked all the same.
    }
    if (FindDirectoryParser(*doc) != RunAll(*DirectoryParsers, *doc))
        Fail("FindDirectoryParser is not the first directory parser that accepts");
    if (FindChannelParser(*doc) != RunAll(*ChannelParsers, *doc))
        Fail("FindChannelParser is not the first channel parser that accepts");
    return 0;
}
