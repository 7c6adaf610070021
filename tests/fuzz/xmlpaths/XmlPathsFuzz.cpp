// Fuzz target: the loader's two paths against each other. Every input is
// loaded from a TMemoryStream (scanned in place, what Lookfar does) and from a
// stream of another class (read through TXmlReader and its 4096-byte blocks),
// starting at the same position; both must build the same document (as
// GetXml writes it), or fail with the same exception type, message and byte
// offset, having built the same part of the document before the failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "xml/XXml.h"
#include "xml/XXmlDom.h"

namespace {

// Hands its bytes over block by block, as any stream that is not a
// TMemoryStream does.
class TOtherStream : public TStream {
public:
    explicit TOtherStream(std::string_view Bytes) : bytes_(Bytes) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const override { return pos_; }
    void Seek(int64_t Position) override { pos_ = Position; }
    size_t Read(void* Buffer, size_t Count) override {
        if (pos_ >= Size()) return 0;
        const size_t n = std::min(Count, bytes_.size() - static_cast<size_t>(pos_));
        std::memcpy(Buffer, bytes_.data() + pos_, n);
        pos_ += static_cast<int64_t>(n);
        return n;
    }
    size_t Write(const void*, size_t) override { return 0; }

private:
    std::string_view bytes_;
    int64_t pos_ = 0;
};

struct TOutcome {
    std::string xml;
    std::string error;
    int64_t offset = -1;
    int kind = 0;  // 0 loaded, 1 EXmlReader, 2 EXmlError
    bool operator==(const TOutcome&) const = default;
};

TOutcome Load(TStream& Stream, int64_t Start, bool PreserveWhiteSpace) {
    TOutcome out;
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->preserveWhiteSpace = PreserveWhiteSpace;
    Stream.Seek(Start);
    try {
        doc->LoadFromStream(Stream);
    } catch (const EXmlReader& e) {
        out = {"", e.what(), e.Offset, 1};
    } catch (const EXmlError& e) {
        out = {"", e.what(), e.Offset, 2};
    }
    out.xml = doc->GetXml();
    return out;
}

void Report(const char* What, const TOutcome& A, const TOutcome& B) {
    std::fprintf(stderr, "the two load paths differ in %s\n", What);
    for (const TOutcome* o : {&A, &B}) {
        std::fprintf(stderr, "%s: kind %d, offset %lld, %zu bytes of XML\n", o == &A ? "in place" : "through blocks",
                     o->kind, static_cast<long long>(o->offset), o->xml.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    // A few inputs start reading part-way in, as a stream positioned after a
    // header would; whitespace is kept for some.
    const int64_t start = Size > 2 && Data[0] == 'S' ? 1 : 0;
    const bool preserve = Size % 5 == 0;
    TMemoryStream memory(input);
    TOtherStream other(input);
    const TOutcome inPlace = Load(memory, start, preserve);
    const TOutcome blocks = Load(other, start, preserve);
    if (inPlace == blocks) return 0;
    if (inPlace.kind != blocks.kind || inPlace.error != blocks.error)
        Report("the error", inPlace, blocks);
    else if (inPlace.offset != blocks.offset)
        Report("the offset", inPlace, blocks);
    else
        Report("the document", inPlace, blocks);
    std::abort();
}
