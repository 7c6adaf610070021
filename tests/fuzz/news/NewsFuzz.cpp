// Loads any bytes and runs every directory and channel parser over whatever
// tree came out, also the part built before a load error. Parse must never
// let an error out, and nothing may leak or touch freed memory.
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
    for (TXMLDocumentParsers* registry : {DirectoryParsers.get(), ChannelParsers.get()}) {
        for (int i = 0; i < registry->Count(); ++i) {
            TXMLDocumentParser& p = registry->Parsers(i);
            p.CanParse(*doc);
            p.Parse(*doc);
        }
    }
    FindDirectoryParser(*doc);
    return 0;
}
