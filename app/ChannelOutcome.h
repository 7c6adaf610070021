#pragma once
// What became of a look at a channel, in the words a user understands: the
// fetch's end (the server's status, a move, a failure of the network or of a
// limit) and the read's (alive with its newest item's date, not a channel,
// an HTML page that names its channel). The preview says it in its status
// line; a check of many channels shows it in a column. Portable: the fetch's
// facts come in as TFetchOutcome, the read's as a kind and its details.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "download/FetchWatch.h"
#include "text/FeedDates.h"

// An element's name as a message gives it: a document can name its root
// with a megabyte, and a message is shown whole; the first
// kMessageElementNameBytes bytes (never half a character), then "...".
inline constexpr std::size_t kMessageElementNameBytes = 64;
std::string ElementNameForText(std::string_view name);

enum class TOutcomeKind : int {
    Alive,              // a channel was read
    NotFound,           // 404
    Gone,               // 410: the channel has ended
    Refused,            // 401, 403, 451: the server will not give it
    ServerError,        // 5xx
    OtherStatus,        // any other status than 200
    NoAnswer,           // no answer's headers within the time limit
    Silent,             // the body stopped coming for the time limit
    ConnectionRefused,  // nobody listens at the address
    NameNotFound,       // the server's name is unknown
    NetworkFailure,     // any other failure of the connection
    Truncated,          // the body ended before its announced length, or ran past it
    Empty,              // an answer without a body
    NoMemory,           // no room for the body
    TooLarge,           // past the size limit
    RedirectLoop,       // the moves came back to an address already asked
    TooManyRedirects,   // more moves than the limit
    BadRedirect,        // a move to neither http nor https, or to nowhere
    NotAChannel,        // a document of no format this program reads
    HtmlPage,           // an HTML page that names no channel
    PageNamesChannel,   // an HTML page that names its channel (Channels)
    Malformed,          // neither well-formed XML nor HTML
    Cancelled,          // stopped by the user
};

struct TChannelOutcome {
    TOutcomeKind Kind = TOutcomeKind::Alive;
    int HttpStatus = 0;         // the status of the last answer, when one came
    unsigned long SystemError = 0;
    // Set when the channel moved permanently (301, 308 before any
    // temporary move): the address it lives at now.
    std::string MovedTo;
    // Alive: the format ("RSS", "Atom"), the newest item's date when known.
    std::string Format;
    TItemDate Newest;
    // NotAChannel: the root element's name.
    std::string RootName;
    // PageNamesChannel: the channels' addresses, absolute, in page order.
    std::vector<std::string> Channels;
    // The limits the fetch ran under, for the words of a limit.
    uint32_t ConnectTimeoutMs = 30000;
    uint32_t SilenceTimeoutMs = 30000;
    int64_t MaxBodyBytes = 32LL * 1024 * 1024;
    int MaxRedirects = 10;
};

// The outcome of a fetch that ended on its own. A fetch that succeeded gives
// Alive (the read then says what the body is: see the setters below); the
// permanent move, when there was one, is kept either way.
TChannelOutcome OutcomeOfFetch(const TFetchOutcome& fetch, const std::string& requested,
                               const TFetchLimits& limits = {});
// The outcome of a fetch its watcher gave up: a time limit or the user.
TChannelOutcome OutcomeOfGiveUp(TFetchVerdict verdict, TFetchStage stage, const TFetchLimits& limits = {});

// The kind of an HTTP status other than 200.
TOutcomeKind KindOfStatus(int status);

// The words of an outcome, a sentence without its full stop:
// "Not found (404)", "Moved permanently to http://example.org/feed", "Alive:
// RSS channel, newest item 3 days old". A move comes first and the rest
// follows it: "Moved permanently to <address>; not found (404)".
std::string OutcomeWords(const TChannelOutcome& outcome, int64_t now);

// The words of the kind alone, capitalised, without the move.
std::string OutcomeKindWords(const TChannelOutcome& outcome, int64_t now);

// A column's short form: "3 days", "Moved to <address>", "Not found",
// "Gone", "Refused", "No answer", "Not a channel", "HTML page, names a
// channel", ...
std::string OutcomeShortWords(const TChannelOutcome& outcome, int64_t now);

// The address to subscribe: where a permanent move led, else the one asked.
const std::string& AddressToSubscribe(const TChannelOutcome& outcome, const std::string& requested);
