#pragma once
// Shared helpers of the XML toolkit tests.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "xml/XXml.h"
#include "xml/XXmlDom.h"

namespace xmltest {

// The tokenizer's message texts as Windows-1251 bytes, written out here
// independently of the toolkit's own table.
inline const std::string kPrefix = "\xCE\xF8\xE8\xE1\xEA\xE0 \xE2 XML-\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE5: ";

// "S(a)" start tag, "E(a)" end tag, "A(b=1)" attribute, "T(x)" text,
// "C(x)" comment, "X(x)" CDATA, "P(t|v)" instruction, "D(n|v)" document type,
// "$" end of input; tokens separated by spaces. A failure ends the string with
// "!" and the message without its common prefix.
inline std::string Render(TXmlReader& R) {
    std::string out;
    try {
        for (;;) {
            const TXmlTokenKind k = R.ReadToken();
            if (!out.empty()) out += ' ';
            switch (k) {
            case tkStartTag: out += "S(" + R.Name + ")"; break;
            case tkEndTag: out += "E(" + R.Name + ")"; break;
            case tkAttribute: out += "A(" + R.Name + "=" + R.Value + ")"; break;
            case tkText: out += "T(" + R.Value + ")"; break;
            case tkComment: out += "C(" + R.Value + ")"; break;
            case tkCDataSection: out += "X(" + R.Value + ")"; break;
            case tkProcessingInstruction: out += "P(" + R.Name + "|" + R.Value + ")"; break;
            case tkDocumentType: out += "D(" + R.Name + "|" + R.Value + ")"; break;
            case tkEndOfInput: out += "$"; return out;
            }
        }
    } catch (const EXmlReader& e) {
        std::string m = e.what();
        if (m.compare(0, kPrefix.size(), kPrefix) == 0) m.erase(0, kPrefix.size());
        if (!out.empty()) out += ' ';
        return out + "!" + m;
    }
}

inline std::string Tokens(const std::string& Input) {
    TMemoryStream ms(Input);
    TXmlReader r;
    r.Open(&ms, false);
    return Render(r);
}

}  // namespace xmltest

namespace xmltest {

// A stream that is not a TMemoryStream: the loader reads it through the block
// reader (TXmlReader), where a TMemoryStream is scanned in place. Loading the
// same bytes both ways must give the same tree, message and offset.
class TBlockStream : public TStream {
public:
    explicit TBlockStream(std::string Bytes) : bytes_(std::move(Bytes)) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const override { return pos_; }
    void Seek(int64_t Position) override { pos_ = Position; }
    size_t Read(void* Buffer, size_t Count) override {
        if (pos_ >= Size()) return 0;
        const size_t n = std::min(Count, bytes_.size() - static_cast<size_t>(pos_));
        bytes_.copy(static_cast<char*>(Buffer), n, static_cast<size_t>(pos_));
        pos_ += static_cast<int64_t>(n);
        return n;
    }
    size_t Write(const void*, size_t) override { return 0; }

private:
    std::string bytes_;
    int64_t pos_ = 0;
};

// What a load leaves: the document written back, and the error, if any, with
// its offset and whether the tokenizer raised it.
struct TLoadResult {
    std::string xml;
    std::string error;
    int64_t offset = -1;
    bool tokenizer = false;
    bool operator==(const TLoadResult&) const = default;
};

// Loads Stream from position Start.
inline TLoadResult LoadResult(TStream& Stream, bool PreserveWhiteSpace = false, int64_t Start = 0) {
    TLoadResult r;
    TRef<TXmlDDocument> d(new TXmlDDocument);
    d->preserveWhiteSpace = PreserveWhiteSpace;
    Stream.Seek(Start);
    try {
        d->LoadFromStream(Stream);
    } catch (const EXmlReader& e) {
        r.error = e.what();
        r.offset = e.Offset;
        r.tokenizer = true;
    } catch (const EXmlError& e) {
        r.error = e.what();
        r.offset = e.Offset;
    }
    r.xml = d->GetXml();
    return r;
}

inline TLoadResult LoadInPlace(std::string_view Xml, bool PreserveWhiteSpace = false, int64_t Start = 0) {
    TMemoryStream ms(Xml);
    return LoadResult(ms, PreserveWhiteSpace, Start);
}

inline TLoadResult LoadThroughBlocks(std::string_view Xml, bool PreserveWhiteSpace = false, int64_t Start = 0) {
    TBlockStream s{std::string(Xml)};
    return LoadResult(s, PreserveWhiteSpace, Start);
}

}  // namespace xmltest
