// Fuzz target: the loader's two paths against each other. Every input is
// loaded from a TMemoryStream (scanned in place, what Lookfar does) and from a
// stream of another class (read through TXmlReader and its 4096-byte blocks),
// starting at the same position; both must build the same document (as
// GetXml writes it), or fail with the same exception type, message and byte
// offset, having built the same part of the document before the failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "XmlTestUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    // A few inputs start reading part-way in, as a stream positioned after a
    // header would; whitespace is kept for some.
    const int64_t start = Size > 2 && Data[0] == 'S' ? 1 : 0;
    const bool preserve = Size % 5 == 0;
    const xmltest::TLoadResult inPlace = xmltest::LoadInPlace(input, preserve, start);
    const xmltest::TLoadResult blocks = xmltest::LoadThroughBlocks(input, preserve, start);
    if (inPlace == blocks) return 0;
    const char* what = inPlace.tokenizer != blocks.tokenizer || inPlace.error != blocks.error ? "the error"
                       : inPlace.offset != blocks.offset                                      ? "the offset"
                                                                                              : "the document";
    std::fprintf(stderr, "the two load paths differ in %s\n", what);
    for (const xmltest::TLoadResult* r : {&inPlace, &blocks})
        std::fprintf(stderr, "%s: error \"%s\" at %lld, %zu bytes of XML\n", r == &inPlace ? "in place" : "through blocks",
                     r->error.c_str(), static_cast<long long>(r->offset), r->xml.size());
    std::abort();
}
