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
    TGather name(scratch_.get(), Name);
    while (!in.AtEnd()) {
        const char c = in.NextChar(true);
        if (IsBlank(c)) break;
        if (c == '>' || c == '?') {
            in.PushBack(c);
            break;
        }
        name.Add(c);
    }
    name.Finish();
    if (Name.empty()) Fail(xmlmsg::kPiNoName);
    in.SkipWhitespace();
    TGather value(scratch_.get(), Value);
    bool afterQuestion = false;
    for (;;) {
        if (in.AtEnd()) {
            value.Finish();
            Fail(xmlmsg::kPiEnd);
        }
        const char c = in.NextChar(true);
        if (c == '>' && afterQuestion) break;
        value.Add(c);
        afterQuestion = c == '?';
    }
    value.Finish();
    Value.pop_back();
    Pending = 0;
    return tkProcessingInstruction;
}

TXmlTokenKind TXmlReader::ScanDocumentType() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    TGather name(scratch_.get(), Name);
    while (!in.AtEnd()) {
        const char c = in.NextChar(true);
        if (IsBlank(c)) break;
        if (c == '>') {
            in.PushBack(c);
            break;
        }
        name.Add(c);
    }
    name.Finish();
    if (Name.empty()) Fail(xmlmsg::kDoctypeNoName);
    in.SkipWhitespace();
    TGather value(scratch_.get(), Value);
    int depth = 1;
    for (;;) {
        if (in.AtEnd()) {
            value.Finish();
            Fail(xmlmsg::kDoctypeEnd);
        }
        const char c = in.NextChar(true);
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            if (--depth == 0) break;
        }
        value.Add(c);
    }
    value.Finish();
    Pending = 0;
    return tkDocumentType;
}

TXmlTokenKind TXmlReader::ScanComment() {
    TXmlReaderStream& in = *Input;
    FirstPiece = Pending != 3;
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
        if (chunk && MaxValueLength > 0 && Value.size() >= static_cast<size_t>(MaxValueLength)) {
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
        if (chunk && MaxValueLength > 0 && Value.size() >= static_cast<size_t>(MaxValueLength)) {
            in.PushBack(Value.back());
            Value.pop_back();
            Pending = 4;
            LastPiece = false;
            return tkCDataSection;
        }
    }
    value.Finish();
    Value.pop_back();
    in.SkipWhitespace();
    if (in.AtEnd() || in.NextChar(true) != '>') Fail(xmlmsg::kCDataEnd);
    Pending = 0;
    return tkCDataSection;
}

TXmlTokenKind TXmlReader::ScanStartTag() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    TGather name(scratch_.get(), Name);
    char c;
    for (;;) {
        if (in.AtEnd()) {
            name.Finish();
            Fail(xmlmsg::kStartTagEnd);
        }
        c = in.NextChar(true);
        if (IsBlank(c) || c == '/' || c == '>') break;
        name.Add(c);
    }
    name.Finish();
    if (IsBlank(c)) {
        in.SkipWhitespace();
        if (in.AtEnd()) Fail(xmlmsg::kStartTagEnd);
        c = in.NextChar(true);
    }
    if (c == '>') {
        Pending = 0;
    } else {
        in.PushBack(c);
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
    TGather name(scratch_.get(), Name);
    bool ended = false;
    char c = 0;
    for (;;) {
        if (in.AtEnd()) {
            ended = true;
            break;
        }
        c = in.NextChar(true);
        if (IsBlank(c) || c == '=' || c == '>') break;
        name.Add(c);
    }
    name.Finish();
    if (!ended && IsBlank(c)) {
        in.SkipWhitespace();
        if (in.AtEnd())
            ended = true;
        else
            c = in.NextChar(true);
    }
    if (!ended && c != '=') Fail(xmlmsg::kAttrEquals);
    if (Name.empty()) Fail(xmlmsg::kAttrNoName);
    in.SkipWhitespace();
    if (in.AtEnd()) Fail(xmlmsg::kAttrNoValue);
    c = in.NextChar(true);
    const char quote = c == '"' || c == '\'' ? c : 0;
    if (!quote) in.PushBack(c);
    TGather value(scratch_.get(), Value);
    for (;;) {
        if (in.AtEnd()) {
            value.Finish();
            Fail(xmlmsg::kAttrExpected);
        }
        c = in.NextChar(true);
        if (quote ? c == quote : (IsBlank(c) || c == '/' || c == '>')) break;
        value.Add(c);
    }
    value.Finish();
    if (quote) {
        if (in.AtEnd()) Fail(xmlmsg::kAttrExpected);
        c = in.NextChar(true);
    }
    if (IsBlank(c)) {
        in.SkipWhitespace();
        if (in.AtEnd()) Fail(xmlmsg::kAttrExpected);
        c = in.NextChar(true);
    }
    if (c == '>')
        Pending = 0;
    else
        in.PushBack(c);
    return tkAttribute;
}

TXmlTokenKind TXmlReader::ScanEndTag() {
    TXmlReaderStream& in = *Input;
    in.SkipWhitespace();
    TGather name(scratch_.get(), Name);
    char c;
    for (;;) {
        if (in.AtEnd()) {
            name.Finish();
            Fail(xmlmsg::kEndTagEnd);
        }
        c = in.NextChar(true);
        if (IsBlank(c) || c == '>') break;
        name.Add(c);
    }
    name.Finish();
    if (IsBlank(c)) {
        in.SkipWhitespace();
        if (in.AtEnd()) Fail(xmlmsg::kEndTagEnd);
        c = in.NextChar(true);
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
    TGather value(scratch_.get(), Value);
    while (!in.AtEnd()) {
        const char c = in.NextChar(true);
        if (c == '<') {
            in.PushBack(c);
            break;
        }
        if (value.Add(c) && MaxValueLength > 0 && Value.size() >= static_cast<size_t>(MaxValueLength)) {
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
