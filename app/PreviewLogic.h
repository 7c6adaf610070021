#pragma once
// What the channel preview decides without a screen: which code page its
// text is decoded with, which links it may hand to the default browser, what
// it says when there is nothing to show, and the channel read from the body
// (loaded by the toolkit, recognised by the channel parser registry, copied
// out of the shared parser). The window calls these; tests call them directly.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/PreviewText.h"
#include "download/FetchWatch.h"

class TMemoryStream;

// Code pages by their Windows numbers; 0 is the system's ANSI code page.
inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr unsigned kCodePageLatin1 = 28591;
inline constexpr unsigned kCodePageWindows1252 = 1252;
inline constexpr unsigned kCodePageUsAscii = 20127;
inline constexpr unsigned kCodePageUtf16 = 1200;
inline constexpr unsigned kCodePageUtf16BigEndian = 1201;

// How the preview turns the document's bytes into text.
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

// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// The decoding of a document. UTF-16 is known by its byte order mark or by
// its first characters, whatever it declares. Otherwise the declaration
// decides, through `lookup`: ISO-8859-1 and US-ASCII are read as
// windows-1252, as web browsers read them (their bytes 128 to 159 are that
// code page's letters in real documents); but a document declaring any of
// the three whose bytes are valid UTF-8 with multi-byte sequences is read as
// UTF-8. With no declaration, or one `lookup` does not know, UTF-8 when the
// bytes are valid UTF-8 and the ANSI code page when they are not.
TTextDecoding ChooseDecoding(std::string_view body, const TCharsetLookup& lookup = CodePageOfName);

// UTF-16 bytes (after a byte order mark, if any) as UTF-8; a unit that is
// cut short or a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// The decoding as the status line names it: "UTF-8", "koi8-r (code page
// 20866)", "ISO-8859-1 (read as windows-1252)", "UTF-16", ...
std::string DecodingName(const TTextDecoding& d);

// A channel's link as the preview may hand it to the default browser. A
// directory, and the feeds it points at, are untrusted input: the link opened
// must be the link the user reads, and every program on the way to the
// browser must read it alike.
struct TWebLink {
    // What is shown and opened, exactly; "" when the link is refused. An http
    // or https URL in printable ASCII: the scheme and an ASCII host in lower
    // case, a host beyond ASCII in its ASCII (punycode) form, other text
    // beyond ASCII and the few printable characters URLs leave out
    // percent-encoded as UTF-8.
    std::wstring Url;
    // Why the link is refused, to follow "Not opened: "; "" when it is not.
    std::string Refusal;
    // The parts as read here, for the system's own parser to agree with.
    bool Https = false;
    std::wstring Host;  // as in Url; an IPv6 literal with its brackets
    unsigned Port = 0;  // 0: none written (80 or 443)
};

// Converts a host name that has characters beyond ASCII to its ASCII form;
// "" when it cannot. The system provides it; without one such hosts are
// refused.
using THostToAscii = std::function<std::wstring(std::wstring_view host)>;

// The longest link opened: what Windows' URL functions and the shell hand on
// whole (INTERNET_MAX_URL_LENGTH).
inline constexpr size_t kMaxWebLinkLength = 2083;

// The safe form of `link`, or why there is none. Refused: anything but http
// and https; control characters, blanks and Unicode space separators, and
// characters that are invisible or change the reading order (format
// characters, joiners, fillers, variation selectors, tags) anywhere; broken
// UTF-16; a quotation mark (the shell drops it) or a backslash (programs
// disagree on it); no host; a user name before the host (it can pass for the
// host); a host or a port that is not valid; a % that starts no escape.
TWebLink WebLinkForm(std::wstring_view link, const THostToAscii& hostToAscii = {});

// The preview's texts when there is nothing to show.
// A fetch that failed on its own.
std::string FetchFailureText(const TFetchOutcome& outcome, const TFetchLimits& limits);
// A fetch that the watcher gave up, in the stage where it was stuck.
std::string GaveUpText(TFetchVerdict verdict, TFetchStage stage, const TFetchLimits& limits);
// A document whose root no channel parser recognises ("" when it has no root).
std::string NotAChannelText(std::string_view rootName);
// A document the toolkit refused: its message in English, with the byte
// offset where the error was found (-1: none known).
std::string MalformedText(std::string_view englishMessage, int64_t offset);
// A document of a known format whose parser gave up on it.
std::string BrokenChannelText(std::string_view format);
// The preview's status while it fetches.
std::string FetchProgressText(TFetchStage stage, int64_t bodyBytes);

// One item as the preview lists it, the document's bytes undecoded.
struct TPreviewItem {
    std::string Title;
    std::string Link;
    std::string Description;
    // Read from the document item by item (pubDate or dc:date, CDF's
    // LASTMOD, WDDX's harvest_time): the channel parsers do not keep it.
    TItemDate Date;
};

// The channel read from a body, or why there is none.
struct TPreviewContent {
    bool Read = false;     // the channel was read: the fields below are set
    std::string Failure;   // why nothing is shown (English), when !Read
    std::string Format;    // "RDF", "RSS", "CDF", "scriptingNews" or "WDDX"
    std::string Title;
    std::string Description;
    std::string Link;
    std::vector<TPreviewItem> Items;  // in document order, at most kPreviewMaxItems
    size_t TotalItems = 0;            // how many the channel has
    TItemDate Newest;                 // the newest date of all its items
    // The item titles are HTML (scriptingNews writes its anchors in them).
    bool TitlesAreMarkup = false;
    TTextDecoding Decoding;
};

// The most items a preview lists. A real channel has tens; one of the size
// limit's 32 MB could have hundreds of thousands, and filling a list view
// with them would hold the browser's thread for a long time. The first ones
// are listed and the status line says how many there are.
inline constexpr size_t kPreviewMaxItems = 5000;

// The status line's count: "1 item", "12 items", "5000 of 157833 items".
std::string ItemCountText(size_t shown, size_t total);

// The status line of a channel shown with `shown` items at `now` (seconds
// since 1970, UTC): "RSS channel, 12 items, newest item 3 days old, UTF-8."
std::string ChannelStatusText(const TPreviewContent& content, size_t shown, int64_t now);

// Reads a fetched body: a UTF-16 body is made UTF-8 first; the toolkit
// builds the document, FindChannelParser
// picks the parser, its Parse fills it, and the results are copied out (the
// registry's parsers are shared, and keep their results only until the next
// Parse). Items without a Link of their own take their first link's URL
// (scriptingNews keeps its addresses in Links). Call it on the thread that
// owns the registry; it raises nothing but the standard library's
// bad_alloc. `lookup` resolves the declared encoding (see ChooseDecoding).
TPreviewContent ReadChannel(TMemoryStream& body, const TCharsetLookup& lookup = CodePageOfName);
