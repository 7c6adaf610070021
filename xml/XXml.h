#pragma once
// The pull tokenizer: a push-back stream over the block reader, and TXmlReader,
// which reads one construct (or one attribute) per ReadToken.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XStream.h"
#include "xml/XUtils.h"

// The tokenizer's exception: every malformed-input message starts with the
// same prefix ("Error in the XML document: ", in Windows-1251 Russian). Offset
// says where in the input the error was found.
class EXmlReader : public EXmlError {
public:
    using EXmlError::EXmlError;
};

// A byte source with a push-back stack in front of a TTextReader, so that the
// tokenizer can look ahead, try a literal and give back what it read.
class TXmlReaderStream {
public:
    TXmlReaderStream(TStream* Stream, bool OwnsStream);
    TXmlReaderStream(const TXmlReaderStream&) = delete;
    TXmlReaderStream& operator=(const TXmlReaderStream&) = delete;
    ~TXmlReaderStream();

    bool AtEnd() const { return PushedBack.empty() && Reader->Eof(); }
    // The next byte; consumed when Consume is true, a peek otherwise. 0 at the
    // end of the input.
    char NextChar(bool Consume);
    // Ch becomes the next byte read.
    void PushBack(char Ch);
    // The next reads return S's bytes in order, before anything pushed earlier.
    void PushBackString(std::string_view S);
    // Reads Literal if it comes next (and gives it back unless Consume); on a
    // mismatch the input is left exactly as it was.
    bool Match(std::string_view Literal, bool Consume);
    // Discards bytes 0 to 32.
    void SkipWhitespace();

    bool OwnsStream;
    TStream* Stream;
    std::unique_ptr<TTextReader> Reader;
    // Top of the stack is the last byte.
    std::string PushedBack;
};

// The token kinds; the numbers are part of the interface.
enum TXmlTokenKind : uint8_t {
    tkProcessingInstruction = 0,
    tkDocumentType = 1,
    tkComment = 2,
    tkCDataSection = 3,
    tkStartTag = 4,
    tkEndTag = 5,
    tkAttribute = 6,
    tkText = 7,
    tkEndOfInput = 8,
};

class TXmlReader {
public:
    TXmlReader();
    TXmlReader(const TXmlReader&) = delete;
    TXmlReader& operator=(const TXmlReader&) = delete;
    ~TXmlReader();

    // Starts reading Stream from its current position, after a UTF-8 byte
    // order mark if one starts there; the stream is freed with the input when
    // OwnsStream is true.
    void Open(TStream* Stream, bool OwnsStream);
    void Close();
    // Reads the next token; Name and Value describe it until the next call.
    TXmlTokenKind ReadToken();
    // Number of open elements.
    int Depth() const { return static_cast<int>(OpenElements.size()); }

    // When positive, text, comment and CDATA values longer than this arrive in
    // several tokens (see FirstPiece and LastPiece).
    int32_t MaxValueLength = 0;
    TXmlTokenKind TokenKind = tkEndOfInput;
    std::string Name;
    std::string Value;
    bool FirstPiece = true;  // false when the token continues a split value
    bool LastPiece = true;   // false when the construct goes on in the next token
    bool Finished = true;
    // Names of the open elements, innermost last.
    std::vector<std::string> OpenElements;
    // What the next ReadToken continues: 0 nothing, 1 a split text, 2 a start
    // tag's attributes, 3 a split comment, 4 a split CDATA section.
    uint8_t Pending = 0;
    std::unique_ptr<TXmlReaderStream> Input;
    // Where the last construct began, in bytes from the stream position at
    // Open: its "<", or the first byte of a text. Errors carry offsets on the
    // same scale (EXmlError::Offset).
    int64_t TokenStart = 0;

private:
    std::unique_ptr<char[]> scratch_;
    int64_t start_ = 0;  // the stream's position at Open
};
