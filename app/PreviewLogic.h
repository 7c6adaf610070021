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

#include "download/FetchWatch.h"

class TMemoryStream;

// Code pages by their Windows numbers; 0 is the system's ANSI code page.
inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr unsigned kCodePageLatin1 = 28591;

// How the preview turns the document's bytes into text.
struct TTextDecoding {
    unsigned CodePage = kCodePageUtf8;
    // The encoding the XML declaration names, as written; "" when none.
    std::string Declared;
    // Declared, but not an encoding the preview reads: chosen as if undeclared.
    bool DeclaredUnknown = false;
    // UTF-16 text (a byte order mark, or the declaration says so): not read.
    bool Utf16 = false;
};

// The value of the encoding pseudo-attribute of the XML declaration that
// opens `body` (after a UTF-8 byte order mark, if any); "" without one.
std::string DeclaredEncoding(std::string_view body);

// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// The decoding of a document: what the declaration names (UTF-8; windows-1250
// to windows-1258; ISO-8859-1 as code page 28591; US-ASCII as UTF-8, whose
// subset it is); with no declaration, or one naming something else, UTF-8
// when the bytes are valid UTF-8 and the ANSI code page when they are not.
TTextDecoding ChooseDecoding(std::string_view body);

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
std::string Utf16Text();
// The preview's status while it fetches.
std::string FetchProgressText(TFetchStage stage, int64_t bodyBytes);

// One item as the preview lists it, the document's bytes undecoded.
struct TPreviewItem {
    std::string Title;
    std::string Link;
    std::string Description;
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
    TTextDecoding Decoding;
};

// The most items a preview lists. A real channel has tens; one of the size
// limit's 32 MB could have hundreds of thousands, and filling a list view
// with them would hold the browser's thread for a long time. The first ones
// are listed and the status line says how many there are.
inline constexpr size_t kPreviewMaxItems = 5000;

// The status line's count: "1 item", "12 items", "5000 of 157833 items".
std::string ItemCountText(size_t shown, size_t total);

// Reads a fetched body: the toolkit builds the document, FindChannelParser
// picks the parser, its Parse fills it, and the results are copied out (the
// registry's parsers are shared, and keep their results only until the next
// Parse). Items without a Link of their own take their first link's URL
// (scriptingNews keeps its addresses in Links). Call it on the thread that
// owns the registry; it raises nothing but the standard library's
// bad_alloc.
TPreviewContent ReadChannel(TMemoryStream& body);
