/*
 * Feeds the XML scanner with bytes and keeps the reader's state between tokens. TXmlReader::Open
 * wraps a stream in a TXmlReaderStream, and ReadToken lends that input to a scanner through a
 * TBlockSource. Bytes come from the push-back stack first and then from the block buffer; taking
 * them in the other order would shuffle the input. Bytes given back after a read are already
 * converted from the OEM code page while those in the block are raw, so the loops that scan the
 * block directly run only when OemText is off.
 */
#include "xml/XXml.h"

#include <cstring>

#include "xml/XMessages.h"
#include "xml/XScan.h"

using xmlscan::IsBlank;
using xmlscan::TStopSet;

// ---------------------------------------------------------------------------
// The block source's runs: the same bytes as reading one character at a time,
// but a run inside the block buffer is found with a tight loop (or memchr) and
// appended in one step.

int xmlscan::TBlockSource::GatherRun(std::string& Field, const TStopSet& Stop) {
    // The stop byte is consumed but not added to Field. It is returned as unsigned, so byte 0xFF
    // gives 255 and cannot be taken for the -1 that means end of input.
    while (!in_.PushedBack.empty()) {
        const char c = in_.PushedBack.back();
        in_.PushedBack.pop_back();
        if (Stop[c]) return static_cast<unsigned char>(c);
        Field += c;
    }
    TTextReader& r = *in_.Reader;
    if (r.OemText) {
        while (!r.Eof()) {
            const char c = r.ReadChar();
            if (Stop[c]) return static_cast<unsigned char>(c);
            Field += c;
        }
        return -1;
    }
    for (;;) {
        if (r.Current == r.BufferEnd) return -1;
        char* p = r.Current;
        char* const end = r.BufferEnd;
        while (p != end && !Stop[*p]) ++p;
        Field.append(r.Current, static_cast<size_t>(p - r.Current));
        if (p != end) {
            const char c = *p;
            r.Current = p + 1;
            // Refilling as soon as the block is used up keeps the rule that Current equals
            // BufferEnd only at the end of the input, which Eof and the test at the top of this
            // loop rely on.
            if (r.Current == end) r.Refill();
            return static_cast<unsigned char>(c);
        }
        r.Current = end;
        r.Refill();
    }
}

// Stop and Set must describe the same single stop byte: the push-back and memchr paths look only
// at Stop, the OEM path only at Set.
int xmlscan::TBlockSource::GatherTo(std::string& Field, char Stop, const TStopSet& Set) {
    while (!in_.PushedBack.empty()) {
        const char c = in_.PushedBack.back();
        in_.PushedBack.pop_back();
        if (c == Stop) return static_cast<unsigned char>(c);
        Field += c;
    }
    // Converted bytes must be compared after conversion: byte by byte.
    if (in_.Reader->OemText) return GatherRun(Field, Set);
    TTextReader& r = *in_.Reader;
    for (;;) {
        if (r.Current == r.BufferEnd) return -1;
        char* const end = r.BufferEnd;
        auto* p = static_cast<char*>(std::memchr(r.Current, Stop, static_cast<size_t>(end - r.Current)));
        if (p) {
            Field.append(r.Current, static_cast<size_t>(p - r.Current));
            r.Current = p + 1;
            if (r.Current == end) r.Refill();
            return static_cast<unsigned char>(Stop);
        }
        Field.append(r.Current, static_cast<size_t>(end - r.Current));
        r.Current = end;
        r.Refill();
    }
}

void xmlscan::TBlockSource::GatherBlanks(std::string& Field) {
    while (!in_.PushedBack.empty()) {
        const char c = in_.PushedBack.back();
        // Looks before popping, so the first byte that is not blank stays on the stack for the
        // next read.
        if (!IsBlank(c)) return;
        Field += c;
        in_.PushedBack.pop_back();
    }
    TTextReader& r = *in_.Reader;
    if (r.OemText) {
        while (!r.Eof()) {
            const char c = r.ReadChar();
            if (!IsBlank(c)) {
                // ReadChar has already moved past this byte and converted it; from the stack it is
                // returned without a second conversion.
                in_.PushBack(c);
                return;
            }
            Field += c;
        }
        return;
    }
    while (r.Current != r.BufferEnd) {
        char* p = r.Current;
        char* const end = r.BufferEnd;
        while (p != end && IsBlank(*p)) ++p;
        Field.append(r.Current, static_cast<size_t>(p - r.Current));
        r.Current = p;
        if (p != end) return;
        r.Refill();
    }
}

void xmlscan::TBlockSource::SkipByteOrderMark() {
    TTextReader& r = *in_.Reader;
    const std::string_view bom = kUtf8ByteOrderMark;
    // The mark is compared with raw block bytes and has to lie whole in the current block; an
    // input shorter than the mark has none.
    if (!in_.PushedBack.empty() || static_cast<size_t>(r.BufferEnd - r.Current) < bom.size() ||
        std::memcmp(r.Current, bom.data(), bom.size()) != 0)
        return;
    // Advance, unlike moving Current directly, refills when the mark ends the block, so an input
    // of nothing but the mark is at its end afterwards.
    for (size_t i = 0; i < bom.size(); ++i) r.Advance();
}

// ---------------------------------------------------------------------------
// TXmlReaderStream

TXmlReaderStream::TXmlReaderStream(TStream* Stream_, bool OwnsStream_)
    : OwnsStream(OwnsStream_), Stream(Stream_) {
    try {
        Reader = std::make_unique<TTextReader>(Stream, 4096);
    } catch (...) {
        // The stream was handed to us: it goes also when the first read fails.
        if (OwnsStream) delete Stream;
        // The destructor does not run for an object whose constructor throws, hence the delete
        // above.
        throw;
    }
}

TXmlReaderStream::~TXmlReaderStream() {
    Reader.reset();
    if (OwnsStream) delete Stream;
}

// A peek moves the byte from the reader to the stack, where the next call finds it. A zero byte in
// the input also returns 0, so only AtEnd tells the two apart.
char TXmlReaderStream::NextChar(bool Consume) {
    if (!PushedBack.empty()) {
        const char c = PushedBack.back();
        if (Consume) PushedBack.pop_back();
        return c;
    }
    if (Reader->Eof()) return 0;
    const char c = Reader->ReadChar();
    if (!Consume) PushedBack.push_back(c);
    return c;
}

void TXmlReaderStream::PushBack(char Ch) {
    PushedBack.push_back(Ch);
}

void TXmlReaderStream::PushBackString(std::string_view S) {
    // Appended in reverse because the top is the last byte: "abc" is stored as "cba" and read back
    // as a, b, c.
    PushedBack.append(S.rbegin(), S.rend());
}

bool TXmlReaderStream::Match(std::string_view Literal, bool Consume) {
    for (size_t i = 0; i < Literal.size(); ++i) {
        if (AtEnd()) {
            PushBackString(Literal.substr(0, i));
            return false;
        }
        const char c = NextChar(true);
        if (c != Literal[i]) {
            // The mismatched byte goes back before the matched prefix, so that the prefix is read
            // first. With "<!--" against "<!D", D is pushed, then "<!", and the next reads give <,
            // !, D again.
            PushBack(c);
            PushBackString(Literal.substr(0, i));
            return false;
        }
    }
    if (!Consume) PushBackString(Literal);
    return true;
}

void TXmlReaderStream::SkipWhitespace() {
    while (!PushedBack.empty()) {
        if (!IsBlank(PushedBack.back())) return;
        PushedBack.pop_back();
    }
    if (!Reader->OemText) {
        TTextReader& r = *Reader;
        while (r.Current != r.BufferEnd) {
            char* p = r.Current;
            char* const end = r.BufferEnd;
            while (p != end && IsBlank(*p)) ++p;
            r.Current = p;
            if (p != end) return;
            r.Refill();
        }
        return;
    }
    while (!AtEnd()) {
        const char c = NextChar(true);
        if (!IsBlank(c)) {
            PushBack(c);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// TXmlReader

TXmlReader::TXmlReader() : scratch_(new char[xmlscan::kScratchSize]) {}

TXmlReader::~TXmlReader() {
    Close();
}

void TXmlReader::Open(TStream* Stream, bool OwnsStream) {
    // Frees the previous input, with its stream if owned, so Stream must not be one this reader
    // already owns. Should the new input fail to open, the reader is left closed.
    Close();
    // Offsets count from here; the reader takes the first block at once.
    start_ = Stream->Position();
    Input = std::make_unique<TXmlReaderStream>(Stream, OwnsStream);
    // A byte order mark counts as read: offsets stay those of the stream.
    xmlscan::TBlockSource(*Input, start_).SkipByteOrderMark();
    TokenKind = tkEndOfInput;
    // Tested after the mark is skipped: an empty input, or one holding only the mark, is finished
    // at once.
    Finished = Input->AtEnd();
    OpenElements.clear();
    // Close leaves Pending alone, so a construct half read from the previous input is forgotten
    // here.
    Pending = 0;
    TokenStart = 0;
}

void TXmlReader::Close() {
    Input.reset();
    TokenKind = tkEndOfInput;
    Finished = true;
    OpenElements.clear();
}

TXmlTokenKind TXmlReader::ReadToken() {
    if (!Input) {
        // Never opened, or closed: Finished is true, and the scanner would
        // return this without reading.
        Name.clear();
        Value.clear();
        FirstPiece = LastPiece = true;
        Finished = true;
        TokenKind = tkEndOfInput;
        return tkEndOfInput;
    }
    // Source and scanner live for one call only; what must last until the next token is kept in
    // this reader and in Input.
    xmlscan::TBlockSource source(*Input, start_);
    return xmlscan::TScanner<xmlscan::TBlockSource, TXmlReader>(source, *this, scratch_.get()).ReadToken();
}
