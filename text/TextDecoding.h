#pragma once
// How a document's bytes become text, once, before the document is read:
// the code page its declaration names (the system's table of charsets
// first, our aliases after), UTF-16 known by its first bytes, UTF-8
// mislabelled as Latin, and the conversion to UTF-8. Portable: the system's
// table comes in as an interface.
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


