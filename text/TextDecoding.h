#pragma once
// How a document's bytes become text, once, before the document is read:
// the code page its declaration names (the system's table of charsets
// first, our aliases after), UTF-16 known by its first bytes, UTF-8
// mislabelled as Latin, and the conversion to UTF-8. Portable: the system's
// table comes in as an interface.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Code pages by their Windows numbers; 0 is the system's ANSI code page.
inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr unsigned kCodePageLatin1 = 28591;
inline constexpr unsigned kCodePageWindows1252 = 1252;
inline constexpr unsigned kCodePageUsAscii = 20127;
inline constexpr unsigned kCodePageUtf16 = 1200;
inline constexpr unsigned kCodePageUtf16BigEndian = 1201;

// How a document's bytes are taken as text.
struct TTextDecoding {
    unsigned CodePage = kCodePageUtf8;
    // The encoding the XML declaration names, as written; "" when none.
    std::string Declared;
    // Declared, but not an encoding the system can read: chosen as if
    // undeclared.
    bool DeclaredUnknown = false;
    // UTF-16 text (a byte order mark, or "<" and "?" in 16 bits): converted
    // to UTF-8 before it is read, and shown as such (CodePage is UTF-8).
    bool Utf16 = false;
    bool BigEndian = false;
    // Declared ISO-8859-1, windows-1252 or US-ASCII, but the bytes are valid
    // UTF-8 with multi-byte sequences in them: read as UTF-8.
    bool Mislabelled = false;
};

// The code page of an encoding name ("KOI8-R", "iso_8859-2", "cp1251",
// "Shift_JIS", ...), letter case and the usual aliases allowed; 0 for a name
// it does not know. The program asks the system's table of charsets first;
// this one knows the names that table may lack, and serves where there is no
// system to ask. UTF-16 names give 1200.
unsigned CodePageOfName(std::string_view name);

// The system's answer to "which code page does this encoding name mean, of
// those it can convert": 0 when none.
using TCharsetLookup = std::function<unsigned(std::string_view name)>;

// The value of the encoding pseudo-attribute of the XML declaration that
// opens `body` (after a UTF-8 byte order mark, if any); "" without one.
std::string DeclaredEncoding(std::string_view body);

// The decoding of a document. UTF-16 is known by its byte order mark or by
// its first characters, whatever it declares. Otherwise the declaration
// decides, through `lookup`: ISO-8859-1 and US-ASCII are read as
// windows-1252, as web browsers read them (their bytes 128 to 159 are that
// code page's letters in real documents); but a document declaring any of
// the three whose bytes are valid UTF-8 with multi-byte sequences is read as
// UTF-8. With no declaration, or one `lookup` does not know, UTF-8 when the
// bytes are valid UTF-8 and the ANSI code page when they are not.
TTextDecoding ChooseDecoding(std::string_view body, const TCharsetLookup& lookup = CodePageOfName);

// The decoding as the status line names it: "UTF-8", "koi8-r (code page
// 20866)", "ISO-8859-1 (read as windows-1252)", "UTF-16", ...
std::string DecodingName(const TTextDecoding& d);


// A table of charsets as the decoding needs it: the program binds it to the
// system's (platform::TCharsets); tests bring their own.
class TCharsetTable {
public:
    virtual ~TCharsetTable() = default;
    // The code page the table gives an encoding name (any letter case); 0
    // when it knows none.
    virtual unsigned CodePageOf(std::string_view name) const = 0;
    // Whether text in `codePage` converts here (kCodePageAnsi always does).
    virtual bool CanConvert(unsigned codePage) const = 0;
    // `bytes` in `codePage` as UTF-8; "" when they are empty or the code page
    // does not convert here.
    virtual std::string ToUtf8(std::string_view bytes, unsigned codePage) const = 0;
};

// The table where there is no system to ask: the names CodePageOfName
// knows, each taken as convertible; it converts UTF-8 (as it is) and takes
// the ANSI code page and ISO-8859-1 as Latin-1, byte for character, so the
// text of any other gives way to Latin-1.
const TCharsetTable& PortableCharsets();

// The code page a declared encoding means, of those `table` converts: the
// table's own answer first, CodePageOfName's for the names it lacks. A code
// page the table cannot convert gives way to the nearest one it can (GB18030
// to GBK, EUC-JP and EUC-KR to the code pages of the same characters; HZ is
// read through its 8-bit form, GB2312, where GBK converts), or to none (0).
// UTF-16 names give 1200 or 1201.
unsigned ConvertibleCodePageOf(const TCharsetTable& table, std::string_view name);

// A document's text, decoded once before it is read.
struct TDecodedText {
    TTextDecoding Decoding;
    // The decoding as the status line names it (DecodingName).
    std::string Name;
    // Whether the bytes had to change; when not, the document's own bytes
    // are its text (UTF-8), and Text is empty.
    bool Converted = false;
    // The text in UTF-8, with its XML declaration as written, when Converted.
    std::string Text;
    // The code page Text was converted from: the chosen one, or the ANSI
    // code page when that one failed on these bytes.
    unsigned ConvertedFrom = kCodePageUtf8;
    // The bytes at the body's start that Text leaves out: a UTF-8 byte order
    // mark before text of another code page (the loader drops it from UTF-8).
    size_t Skipped = 0;
};

// Decodes a document's body for the XML loader: the decoding ChooseDecoding
// picks with the code pages `table` converts, then the conversion to UTF-8.
// A conversion that fails gives way to the ANSI code page's; where even that
// fails (no system), each byte is taken as Latin-1. UTF-16 is converted
// here, with U+FFFD for what is broken.
TDecodedText DecodeText(std::string_view body, const TCharsetTable& table);

// Where the byte at `offset` in the decoded text lies in `body`, for
// messages that point into the document; -1 where no place can be given
// (UTF-16, or an offset of -1). The offset itself when nothing changed.
int64_t BodyOffsetOf(const TDecodedText& decoded, std::string_view body, const TCharsetTable& table,
                     int64_t offset);
