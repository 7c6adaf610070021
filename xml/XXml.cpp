#include "xml/XXml.h"

#include <cstring>

#include "xml/XMessages.h"

namespace {

constexpr size_t kScratchSize = 8192;
// Characters gathered before the scratch buffer is appended to its field.
constexpr int kGatherChunk = 8191;

inline bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

[[noreturn]] void Fail(const char* Text) {
    throw EXmlReader(std::string(xmlmsg::kReaderPrefix) + Text);
}

// Bytes that end a run gathered by ScanRun.
class TStopSet {
public:
    constexpr TStopSet(std::string_view Chars, bool Blanks) : stop_{} {
        for (int c = 0; c <= 32 && Blanks; ++c) stop_[c] = true;
        for (char c : Chars) stop_[static_cast<unsigned char>(c)] = true;
    }
    bool operator[](char C) const { return stop_[static_cast<unsigned char>(C)]; }

private:
    bool stop_[256];
};

constexpr TStopSet kStopLt("<", false);
constexpr TStopSet kStopGt(">", false);
constexpr TStopSet kStopBracket("]", false);
constexpr TStopSet kStopAngles("<>", false);
constexpr TStopSet kStopQuote("\"", false);
constexpr TStopSet kStopApos("'", false);
constexpr TStopSet kStopStartName("/>", true);
constexpr TStopSet kStopAttrName("=>", true);
constexpr TStopSet kStopEndName(">", true);
constexpr TStopSet kStopPiName(">?", true);
constexpr TStopSet kStopUnquoted("/>", true);

// Reads bytes up to the first one in Stop, appending the others to Field, and
// returns that byte (consumed), or -1 at the end of the input. The same bytes
// as reading one character at a time, but a run inside the block buffer is
// found with a tight loop and appended in one step.
int ScanRun(TXmlReaderStream& In, std::string& Field, const TStopSet& Stop) {
    while (!In.PushedBack.empty()) {
        const char c = In.PushedBack.back();
        In.PushedBack.pop_back();
        if (Stop[c]) return static_cast<unsigned char>(c);
        Field += c;
    }
    TTextReader& r = *In.Reader;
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
            if (r.Current == end) r.Refill();
            return static_cast<unsigned char>(c);
        }
        r.Current = end;
        r.Refill();
    }
}

// The same for a single stop byte, with memchr.
int ScanTo(TXmlReaderStream& In, std::string& Field, char Stop, const TStopSet& Set) {
    while (!In.PushedBack.empty()) {
        const char c = In.PushedBack.back();
        In.PushedBack.pop_back();
        if (c == Stop) return static_cast<unsigned char>(c);
        Field += c;
    }
    if (In.Reader->OemText) return ScanRun(In, Field, Set);
    TTextReader& r = *In.Reader;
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

}  // namespace

// ---------------------------------------------------------------------------
// TXmlReaderStream

TXmlReaderStream::TXmlReaderStream(TStream* Stream_, bool OwnsStream_)
    : OwnsStream(OwnsStream_), Stream(Stream_) {
    try {
        Reader = std::make_unique<TTextReader>(Stream, 4096);
    } catch (...) {
        // The stream was handed to us: it goes also when the first read fails.
        if (OwnsStream) delete Stream;
        throw;
    }
}

TXmlReaderStream::~TXmlReaderStream() {
    Reader.reset();
    if (OwnsStream) delete Stream;
}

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

// Collects characters in the scratch buffer and appends them to the field in
// chunks of kGatherChunk, so that no string grows one character at a time.
class TXmlReader::TGather {
public:
    TGather(char* Scratch, std::string& Field) : buf_(Scratch), field_(Field) {}
    // True when this character completed a chunk (the moment a split is tested).
    bool Add(char C) {
        buf_[n_++] = C;
        if (n_ == kGatherChunk) {
            field_.append(buf_, static_cast<size_t>(n_));
            n_ = 0;
            return true;
        }
        return false;
    }
    void Finish() {
        field_.append(buf_, static_cast<size_t>(n_));
        n_ = 0;
    }

private:
    char* buf_;
    std::string& field_;
    int n_ = 0;
};

TXmlReader::TXmlReader() : scratch_(new char[kScratchSize]) {}

TXmlReader::~TXmlReader() {
    Close();
}

void TXmlReader::Open(TStream* Stream, bool OwnsStream) {
    Close();
    Input = std::make_unique<TXmlReaderStream>(Stream, OwnsStream);
    TokenKind = tkEndOfInput;
    Finished = Input->AtEnd();
    OpenElements.clear();
    Pending = 0;
}

void TXmlReader::Close() {
    Input.reset();
    TokenKind = tkEndOfInput;
    Finished = true;
    OpenElements.clear();
}

TXmlTokenKind TXmlReader::ReadToken() {
    Name.clear();
    Value.clear();
    FirstPiece = true;
    LastPiece = true;
    TXmlTokenKind result = tkEndOfInput;
    if (!Finished && Input && !Input->AtEnd()) {
        TXmlReaderStream& in = *Input;
        switch (Pending) {
        case 1: result = ScanText(); break;
        case 2: result = ScanAttribute(); break;
        case 3: result = ScanComment(); break;
        case 4: result = ScanCData(); break;
        default:
            if (Depth() == 0) in.SkipWhitespace();
            if (in.AtEnd()) break;
            char c = in.NextChar(true);
            if (c == '<') {
                if (in.AtEnd()) Fail(xmlmsg::kUnexpectedEnd);
                c = in.NextChar(true);
                if (c == '!') {
                    if (in.Match("--", true))
                        result = ScanComment();
                    else if (in.Match("[CDATA[", true))
                        result = ScanCData();
                    else if (in.Match("DOCTYPE", true))
                        result = ScanDocumentType();
                    else
                        Fail(xmlmsg::kUnknownSpecial);
                } else if (c == '/') {
                    result = ScanEndTag();
                } else if (c == '?') {
                    result = ScanProcessingInstruction();
                } else {
                    in.PushBack(c);
                    result = ScanStartTag();
                }
            } else {
                in.PushBack(c);
                if (Depth() == 0) Fail(xmlmsg::kTextOutside);
                result = ScanText();
            }
            break;
        }
    }
    if (result == tkEndOfInput) Finished = true;
    TokenKind = result;
    return result;
}

TXmlTokenKind TXmlReader::ScanProcessingInstruction() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    const int stop = ScanRun(in, Name, kStopPiName);
    if (stop == '>' || stop == '?') in.PushBack(static_cast<char>(stop));
    if (Name.empty()) Fail(xmlmsg::kPiNoName);
    in.SkipWhitespace();
    // Up to a ">" read directly after a "?" gathered in this call.
    for (;;) {
        if (ScanTo(in, Value, '>', kStopGt) < 0) Fail(xmlmsg::kPiEnd);
        if (!Value.empty() && Value.back() == '?') break;
        Value += '>';
    }
    Value.pop_back();
    Pending = 0;
    return tkProcessingInstruction;
}

TXmlTokenKind TXmlReader::ScanDocumentType() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    if (ScanRun(in, Name, kStopEndName) == '>') in.PushBack('>');
    if (Name.empty()) Fail(xmlmsg::kDoctypeNoName);
    in.SkipWhitespace();
    int depth = 1;
    for (;;) {
        const int c = ScanRun(in, Value, kStopAngles);
        if (c < 0) Fail(xmlmsg::kDoctypeEnd);
        if (c == '<') {
            ++depth;
        } else if (--depth == 0) {
            break;
        }
        Value += static_cast<char>(c);
    }
    Pending = 0;
    return tkDocumentType;
}

TXmlTokenKind TXmlReader::ScanComment() {
    TXmlReaderStream& in = *Input;
    FirstPiece = Pending != 3;
    if (MaxValueLength <= 0) {
        // Value holds exactly what this call gathered, so its last two bytes
        // are the last two gathered.
        for (;;) {
            if (ScanTo(in, Value, '>', kStopGt) < 0) Fail(xmlmsg::kCommentEnd);
            const size_t n = Value.size();
            if (n >= 2 && Value[n - 1] == '-' && Value[n - 2] == '-') break;
            Value += '>';
        }
        Value.resize(Value.size() - 2);
        Pending = 0;
        return tkComment;
    }
    TGather value(scratch_.get(), Value);
    // The last two characters gathered in this call.
    char last1 = 0, last2 = 0;
    int seen = 0;
    for (;;) {
        if (in.AtEnd()) {
            value.Finish();
            Fail(xmlmsg::kCommentEnd);
        }
        const char c = in.NextChar(true);
        if (c == '>' && seen >= 2 && last1 == '-' && last2 == '-') break;
        const bool chunk = value.Add(c);
        last1 = last2;
        last2 = c;
        ++seen;
        if (chunk && Value.size() >= static_cast<size_t>(MaxValueLength)) {
            // Give back two characters, so that a "-->" straddling the split
            // is still found by the next call.
            in.PushBackString(std::string_view(Value).substr(Value.size() - 2));
            Value.resize(Value.size() - 2);
            Pending = 3;
            LastPiece = false;
            return tkComment;
        }
    }
    value.Finish();
    Value.resize(Value.size() - 2);
    Pending = 0;
    return tkComment;
}

TXmlTokenKind TXmlReader::ScanCData() {
    TXmlReaderStream& in = *Input;
    FirstPiece = Pending != 4;
    if (MaxValueLength <= 0) {
        for (;;) {
            if (ScanTo(in, Value, ']', kStopBracket) < 0) Fail(xmlmsg::kCDataBrackets);
            if (!Value.empty() && Value.back() == ']') break;
            Value += ']';
        }
    } else {
        TGather value(scratch_.get(), Value);
        bool afterBracket = false;
        for (;;) {
            if (in.AtEnd()) {
                value.Finish();
                Fail(xmlmsg::kCDataBrackets);
            }
            const char c = in.NextChar(true);
            if (c == ']' && afterBracket) break;
            const bool chunk = value.Add(c);
            afterBracket = c == ']';
            if (chunk && Value.size() >= static_cast<size_t>(MaxValueLength)) {
                in.PushBack(Value.back());
                Value.pop_back();
                Pending = 4;
                LastPiece = false;
                return tkCDataSection;
            }
        }
        value.Finish();
    }
    Value.pop_back();
    in.SkipWhitespace();
    if (in.AtEnd() || in.NextChar(true) != '>') Fail(xmlmsg::kCDataEnd);
    Pending = 0;
    return tkCDataSection;
}

TXmlTokenKind TXmlReader::ScanStartTag() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    int c = ScanRun(in, Name, kStopStartName);
    if (c < 0) Fail(xmlmsg::kStartTagEnd);
    if (IsBlank(static_cast<char>(c))) {
        in.SkipWhitespace();
        if (in.AtEnd()) Fail(xmlmsg::kStartTagEnd);
        c = static_cast<unsigned char>(in.NextChar(true));
    }
    if (c == '>') {
        Pending = 0;
    } else {
        in.PushBack(static_cast<char>(c));
        Pending = 2;
    }
    OpenElements.push_back(Name);
    if (Name.empty()) Fail(xmlmsg::kStartTagNoName);
    return tkStartTag;
}

TXmlTokenKind TXmlReader::ScanAttribute() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    if (!in.AtEnd() && in.NextChar(false) == '/') {
        in.NextChar(true);
        if (in.AtEnd() || in.NextChar(true) != '>') Fail(xmlmsg::kEmptyTagEnd);
        if (!OpenElements.empty()) {
            Name = std::move(OpenElements.back());
            OpenElements.pop_back();
        }
        Pending = 0;
        return tkEndTag;
    }
    int c = ScanRun(in, Name, kStopAttrName);
    if (c >= 0 && IsBlank(static_cast<char>(c))) {
        in.SkipWhitespace();
        c = in.AtEnd() ? -1 : static_cast<unsigned char>(in.NextChar(true));
    }
    if (c >= 0 && c != '=') Fail(xmlmsg::kAttrEquals);
    if (Name.empty()) Fail(xmlmsg::kAttrNoName);
    in.SkipWhitespace();
    if (in.AtEnd()) Fail(xmlmsg::kAttrNoValue);
    c = static_cast<unsigned char>(in.NextChar(true));
    if (c == '"' || c == '\'') {
        if (ScanTo(in, Value, static_cast<char>(c), c == '"' ? kStopQuote : kStopApos) < 0)
            Fail(xmlmsg::kAttrExpected);
        if (in.AtEnd()) Fail(xmlmsg::kAttrExpected);
        c = static_cast<unsigned char>(in.NextChar(true));
    } else {
        in.PushBack(static_cast<char>(c));
        c = ScanRun(in, Value, kStopUnquoted);
        if (c < 0) Fail(xmlmsg::kAttrExpected);
    }
    if (IsBlank(static_cast<char>(c))) {
        in.SkipWhitespace();
        if (in.AtEnd()) Fail(xmlmsg::kAttrExpected);
        c = static_cast<unsigned char>(in.NextChar(true));
    }
    if (c == '>')
        Pending = 0;
    else
        in.PushBack(static_cast<char>(c));
    return tkAttribute;
}

TXmlTokenKind TXmlReader::ScanEndTag() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    int c = ScanRun(in, Name, kStopEndName);
    if (c < 0) Fail(xmlmsg::kEndTagEnd);
    if (IsBlank(static_cast<char>(c))) {
        in.SkipWhitespace();
        if (in.AtEnd()) Fail(xmlmsg::kEndTagEnd);
        c = static_cast<unsigned char>(in.NextChar(true));
    }
    if (c != '>') Fail(xmlmsg::kEndTagEnd);
    if (OpenElements.empty() || OpenElements.back() != Name) Fail(xmlmsg::kEndTagMismatch);
    OpenElements.pop_back();
    Pending = 0;
    if (Name.empty()) Fail(xmlmsg::kEndTagNoName);
    return tkEndTag;
}

TXmlTokenKind TXmlReader::ScanText() {
    TXmlReaderStream& in = *Input;
    FirstPiece = Pending != 1;
    if (MaxValueLength <= 0) {
        if (ScanTo(in, Value, '<', kStopLt) == '<') in.PushBack('<');
        Pending = 0;
        return tkText;
    }
    TGather value(scratch_.get(), Value);
    while (!in.AtEnd()) {
        const char c = in.NextChar(true);
        if (c == '<') {
            in.PushBack(c);
            break;
        }
        if (value.Add(c) && Value.size() >= static_cast<size_t>(MaxValueLength)) {
            in.PushBack(Value.back());
            Value.pop_back();
            Pending = 1;
            LastPiece = false;
            return tkText;
        }
    }
    value.Finish();
    Pending = 0;
    return tkText;
}
