/*
 * Turns the end of a channel's fetch into a TChannelOutcome and that outcome into user-facing
 * text. OutcomeOfFetch handles a fetch that ended by itself, OutcomeOfGiveUp one that its watcher
 * ended; both copy in the limits so that the later wording needs nothing but the outcome. Alive
 * from a fetch is provisional: the caller replaces the kind or adds details after reading the
 * body, and should do so before asking for words. OutcomeWords builds on OutcomeKindWords and puts
 * a permanent move in front, while OutcomeShortWords has its own, coarser table. An empty MovedTo
 * means "no move" throughout.
 */
#include "app/ChannelOutcome.h"

#include <cctype>

#include "text/Utf8.h"

std::string ElementNameForText(std::string_view name) {
    // The limit counts bytes of the name, not the dots: 64 ASCII letters come back whole, 65 come
    // back as the first 64 plus "...", 67 bytes in all. Comparing sizes is enough to tell a cut,
    // since the kept part is a prefix.
    const std::string_view kept = Utf8Prefix(name, kMessageElementNameBytes);
    return kept.size() == name.size() ? std::string(name) : std::string(kept) + "...";
}

namespace {

// Rounds to the nearest second: 30000 gives "30 s", 1500 gives "2 s", and anything under 500 gives
// "0 s".
std::string Seconds(uint32_t ms) { return std::to_string((ms + 500) / 1000) + " s"; }

std::string Megabytes(int64_t bytes) {
    constexpr int64_t kMB = 1024 * 1024;
    // Only an exact multiple is told in megabytes, so the limit is never misstated by rounding:
    // 33554432 gives "32 MB", 1000000 gives "1000000 bytes".
    if (bytes % kMB == 0) return std::to_string(bytes / kMB) + " MB";
    return std::to_string(bytes) + " bytes";
}

std::string Status(int status) { return "(" + std::to_string(status) + ")"; }

// WinInet's error codes (wininet.h), by number: this file stays portable.
constexpr unsigned long kTimeout = 12002, kNameNotResolved = 12007, kCannotConnect = 12029;

// SystemError refines the kind only for CannotOpen and ReadFailed. The switch has no default,
// which lets a compiler warn when a new TFetchFailure is left out; the return after it catches
// values outside the enum.
TOutcomeKind KindOfFailure(const TFetchOutcome& f) {
    switch (f.Failure) {
        case TFetchFailure::None: return TOutcomeKind::Alive;
        case TFetchFailure::NoInternet: return TOutcomeKind::NetworkFailure;
        case TFetchFailure::CannotOpen:
            // The same timeout code means different things by phase: while opening, no answer
            // came; in ReadFailed below, an answer had begun and then stopped.
            if (f.SystemError == kTimeout) return TOutcomeKind::NoAnswer;
            if (f.SystemError == kCannotConnect) return TOutcomeKind::ConnectionRefused;
            if (f.SystemError == kNameNotResolved) return TOutcomeKind::NameNotFound;
            return TOutcomeKind::NetworkFailure;
        case TFetchFailure::HttpStatus: return KindOfStatus(f.HttpStatus);
        case TFetchFailure::TooManyRedirects:
            return f.RedirectLoop ? TOutcomeKind::RedirectLoop : TOutcomeKind::TooManyRedirects;
        case TFetchFailure::BadRedirect: return TOutcomeKind::BadRedirect;
        case TFetchFailure::TooLarge: return TOutcomeKind::TooLarge;
        case TFetchFailure::ReadFailed:
            return f.SystemError == kTimeout ? TOutcomeKind::Silent : TOutcomeKind::NetworkFailure;
        case TFetchFailure::Truncated: return TOutcomeKind::Truncated;
        case TFetchFailure::Empty: return TOutcomeKind::Empty;
        case TFetchFailure::Stopped:
        case TFetchFailure::GivenUp: return TOutcomeKind::Cancelled;
        case TFetchFailure::NoMemory: return TOutcomeKind::NoMemory;
    }
    return TOutcomeKind::NetworkFailure;
}

void TakeLimits(TChannelOutcome& o, const TFetchLimits& limits) {
    o.ConnectTimeoutMs = limits.ConnectTimeoutMs;
    o.SilenceTimeoutMs = limits.SilenceTimeoutMs;
    o.MaxBodyBytes = limits.MaxBodyBytes;
    o.MaxRedirects = limits.MaxRedirects;
}

// "The server refused" follows a move as "the server refused"; "HTML page"
// and "RSS" keep their capitals.
std::string Following(std::string words) {
    // The size test guards words[1]. The casts matter because the cctype functions are undefined
    // for a negative char, which a UTF-8 byte can be.
    if (words.size() > 1 && std::isupper(static_cast<unsigned char>(words[0])) &&
        std::islower(static_cast<unsigned char>(words[1])))
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

}  // namespace

TOutcomeKind KindOfStatus(int status) {
    if (status == 404) return TOutcomeKind::NotFound;
    if (status == 410) return TOutcomeKind::Gone;
    if (status == 401 || status == 403 || status == 451) return TOutcomeKind::Refused;
    // Codes outside this range and the lists above, such as 429, become OtherStatus, whose words
    // carry the number.
    if (status >= 500 && status <= 599) return TOutcomeKind::ServerError;
    return TOutcomeKind::OtherStatus;
}

TChannelOutcome OutcomeOfFetch(const TFetchOutcome& fetch, const std::string& requested, const TFetchLimits& limits) {
    TChannelOutcome o;
    TakeLimits(o, limits);
    o.Kind = KindOfFailure(fetch);
    o.HttpStatus = fetch.HttpStatus;
    o.SystemError = fetch.SystemError;
    // A move that ends at the requested address is dropped, so the words announce no move and
    // AddressToSubscribe returns the requested address.
    if (!fetch.MovedTo.empty() && fetch.MovedTo != requested) o.MovedTo = fetch.MovedTo;
    return o;
}

TChannelOutcome OutcomeOfGiveUp(TFetchVerdict verdict, TFetchStage stage, const TFetchLimits& limits) {
    TChannelOutcome o;
    TakeLimits(o, limits);
    // The user's stop wins whatever the stage. Otherwise a time limit passed, and the stage
    // decides which one the words quote: Receiving leads to SilenceTimeoutMs, any other stage to
    // ConnectTimeoutMs.
    if (verdict == TFetchVerdict::Stopped) o.Kind = TOutcomeKind::Cancelled;
    else o.Kind = stage == TFetchStage::Receiving ? TOutcomeKind::Silent : TOutcomeKind::NoAnswer;
    return o;
}

// Each case relies on the fields that belong to its kind, so whoever sets Kind must fill them too.
// The time now is read only for Alive with a known newest date; callers with another kind may pass
// 0.
std::string OutcomeKindWords(const TChannelOutcome& o, int64_t now) {
    switch (o.Kind) {
        case TOutcomeKind::Alive: {
            std::string text = o.Format.empty() ? "Alive" : "Alive: " + o.Format + " channel";
            if (o.Newest.Known) text += ", " + NewestItemAgeText(o.Newest.Instant, now);
            return text;
        }
        case TOutcomeKind::NotFound: return "Not found " + Status(o.HttpStatus);
        case TOutcomeKind::Gone: return "Gone: the channel has ended " + Status(o.HttpStatus);
        case TOutcomeKind::Refused: return "The server refused " + Status(o.HttpStatus);
        case TOutcomeKind::ServerError: return "Server error " + Status(o.HttpStatus);
        case TOutcomeKind::OtherStatus: return "The server answered with HTTP status " + std::to_string(o.HttpStatus);
        case TOutcomeKind::NoAnswer: return "No answer within " + Seconds(o.ConnectTimeoutMs);
        case TOutcomeKind::Silent: return "The server fell silent for " + Seconds(o.SilenceTimeoutMs);
        case TOutcomeKind::ConnectionRefused: return "The connection was refused";
        case TOutcomeKind::NameNotFound: return "The server's name was not found";
        case TOutcomeKind::NetworkFailure:
            // Zero stands for "no system error", so no number is shown.
            if (o.SystemError) return "The connection failed (error " + std::to_string(o.SystemError) + ")";
            return "The connection failed";
        case TOutcomeKind::Truncated: return "The connection ended before the whole channel had arrived";
        case TOutcomeKind::Empty: return "The server sent an empty answer";
        case TOutcomeKind::NoMemory: return "Not enough memory for the channel";
        case TOutcomeKind::TooLarge: return "Too large: more than " + Megabytes(o.MaxBodyBytes);
        case TOutcomeKind::RedirectLoop: return "A redirect loop";
        case TOutcomeKind::TooManyRedirects: return "More than " + std::to_string(o.MaxRedirects) + " redirects";
        case TOutcomeKind::BadRedirect: return "A redirect to an address that is neither http nor https";
        case TOutcomeKind::NotAChannel:
            if (o.RootName.empty()) return "Not a channel: a document without a root element";
            return "Not a channel: a document whose root element is <" + ElementNameForText(o.RootName) + ">";
        case TOutcomeKind::HtmlPage: return "Not a channel: an HTML page";
        case TOutcomeKind::PageNamesChannel:
            if (o.Channels.size() == 1) return "The page names its channel: " + o.Channels.front();
            return "The page names " + std::to_string(o.Channels.size()) + " channels";
        case TOutcomeKind::Malformed: return "Not a channel: not well-formed XML";
        case TOutcomeKind::Cancelled: return "Cancelled";
    }
    return "Nothing to show";
}

std::string OutcomeWords(const TChannelOutcome& o, int64_t now) {
    // The kind's words are made first and lowered only when a move precedes them: "Not found
    // (404)" becomes "Moved permanently to <address>; not found (404)".
    std::string words = OutcomeKindWords(o, now);
    if (o.MovedTo.empty()) return words;
    return "Moved permanently to " + o.MovedTo + "; " + Following(std::move(words));
}

std::string OutcomeShortWords(const TChannelOutcome& o, int64_t now) {
    // Tested before the switch so that a move replaces the age of a live channel. For any other
    // kind the failure is shown and the move is left to OutcomeWords.
    if (o.Kind == TOutcomeKind::Alive && !o.MovedTo.empty()) return "Moved to " + o.MovedTo;
    switch (o.Kind) {
        case TOutcomeKind::Alive: return o.Newest.Known ? AgeText(o.Newest.Instant, now) : "Alive";
        case TOutcomeKind::NotFound: return "Not found";
        case TOutcomeKind::Gone: return "Gone";
        case TOutcomeKind::Refused: return "Refused";
        case TOutcomeKind::ServerError: return "Server error";
        case TOutcomeKind::OtherStatus: return "HTTP " + std::to_string(o.HttpStatus);
        // Kinds that OutcomeWords tells apart share a text here and below, to keep a column
        // narrow.
        case TOutcomeKind::NoAnswer:
        case TOutcomeKind::Silent: return "No answer";
        case TOutcomeKind::ConnectionRefused: return "Refused connection";
        case TOutcomeKind::NameNotFound: return "No such server";
        case TOutcomeKind::NetworkFailure:
        case TOutcomeKind::Truncated:
        case TOutcomeKind::Empty: return "Failed";
        case TOutcomeKind::NoMemory: return "No memory";
        case TOutcomeKind::TooLarge: return "Too large";
        case TOutcomeKind::RedirectLoop: return "Redirect loop";
        case TOutcomeKind::TooManyRedirects:
        case TOutcomeKind::BadRedirect: return "Bad redirect";
        case TOutcomeKind::NotAChannel:
        case TOutcomeKind::Malformed: return "Not a channel";
        case TOutcomeKind::HtmlPage: return "HTML page";
        case TOutcomeKind::PageNamesChannel: return "HTML page, names a channel";
        case TOutcomeKind::Cancelled: return "Cancelled";
    }
    return {};
}

// Returns a reference to one of the arguments, not a copy: both must outlive its use, so a
// temporary passed as requested is good only within the same expression.
const std::string& AddressToSubscribe(const TChannelOutcome& o, const std::string& requested) {
    return o.MovedTo.empty() ? requested : o.MovedTo;
}
