#pragma once
// What the channel preview decides without a screen: what it says when
// there is nothing to show, and the channel read from the body
// (loaded by the toolkit, recognised by the channel parser registry, copied
// out of the shared parser). How its text is decoded is in
// text/TextDecoding.h, which links it may open in text/SafeWebLink.h. The
// window calls these; tests call them directly.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ChannelOutcome.h"
#include "download/FetchWatch.h"
#include "text/FeedDates.h"
#include "text/HtmlText.h"
#include "text/PageChannels.h"
#include "text/SafeWebLink.h"
#include "text/TextDecoding.h"

class TMemoryStream;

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

// One item as the preview lists it, its text in UTF-8 as the document gives
// it (HTML and references not yet made text).
struct TPreviewItem {
    std::string Title;
    std::string Link;
    std::string Description;
    // Read by the format's own walk, item by item (TChannelItemSource):
    // the records do not keep it.
    TItemDate Date;
};

// The channel read from a body, or why there is none.
struct TPreviewContent {
    bool Read = false;     // the channel was read: the fields below are set
    std::string Failure;   // why nothing is shown (English), when !Read
    std::string Format;    // the format's name ("RSS"; TChannelParser::FormatName)
    std::string Title;
    std::string Description;
    std::string Link;
    std::vector<TPreviewItem> Items;  // in document order, at most kPreviewMaxItems
    size_t TotalItems = 0;            // how many the channel has
    TItemDate Newest;                 // the newest date of all its items
    // The item titles are HTML (TChannelParser::TitlesAreMarkup).
    bool TitlesAreMarkup = false;
    TTextDecoding Decoding;
    // When !Read: the root element's name, when the document had one; the
    // document was not well-formed XML; it is an HTML page, and the channels
    // its head names (ChannelsNamedByPage).
    std::string RootName;
    bool Malformed = false;
    bool HtmlPage = false;
    std::vector<TNamedChannel> PageChannels;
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

// What the read of a body adds to the outcome of its fetch: alive with the
// format and the newest date, not a channel, an HTML page and the channels
// it names.
void TakeReadOutcome(TChannelOutcome& outcome, const TPreviewContent& content);

// Reads a fetched body: its text is decoded first (DecodeText, with the
// code pages `charsets` converts), the toolkit builds the document,
// FindChannelParser picks the parser, its Parse fills it, and the results
// are copied out (the registry's parsers are shared, and keep their results
// only until the next Parse). Items without a Link of their own take their
// first link's URL (scriptingNews keeps its addresses in Links). Call it on
// the thread that owns the registry; it raises nothing but the standard
// library's bad_alloc.
//
// Atom, which the registry does not hold, is read besides its formats
// (TAtomChannelParser), its relative links against `address`, where the body
// came from. An HTML page, well-formed or not, is scanned for the channels
// its head names (their addresses resolved against `address` too).
TPreviewContent ReadChannel(TMemoryStream& body, const TCharsetTable& charsets = PortableCharsets(),
                            const std::string& address = {});
