// What a look at a channel ended in, and the words a user reads for it.
#include "app/ChannelOutcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how a fetch result becomes a channel outcome, and how that outcome turns into a long
// sentence, a short label and an address to subscribe to. Fetch results go through OutcomeOfFetch,
// a watcher's verdict goes through OutcomeOfGiveUp, and what reading a body found is set on the
// outcome directly. The word functions take the current time as an argument, so this fixed instant
// makes item ages exact. Expected texts are compared whole, so a changed wording needs a changed
// row here.
constexpr int64_t kNow = 1700000000;
// In seconds, like kNow: an item dated kNow - 3 * kDay is 259200 seconds old and reads as "3 days
// old".
constexpr int64_t kDay = 86400;

// Fills in only the failure, status and system error; a test that needs a redirect loop or a
// permanent move sets that field on the result afterwards.
TFetchOutcome Failed(TFetchFailure f, int status = 0, unsigned long error = 0) {
    TFetchOutcome o;
    o.Failure = f;
    o.HttpStatus = status;
    o.SystemError = error;
    return o;
}

}  // namespace

TEST(ChannelOutcome, EveryFetchFailureHasWordsAUserUnderstands) {
    // Same failure and status as the plain TooManyRedirects row below; the flag alone turns "More
    // than 10 redirects" into "A redirect loop".
    TFetchOutcome loop = Failed(TFetchFailure::TooManyRedirects, 302);
    loop.RedirectLoop = true;
    struct Case {
        TFetchOutcome fetch;
        TOutcomeKind kind;
        std::string words;
        std::string shortWords;
    };
    // The kind depends on the failure together with its number. Error 12002 is NoAnswer when the
    // connection could not be opened, but Silent when reading failed after a 200. An open error
    // without words of its own, such as 12157, becomes NetworkFailure and shows the number.
    // Statuses without their own words, 204 as well as 418, become OtherStatus. Stopped and
    // GivenUp read the same, as "Cancelled".
    const Case cases[] = {
        {Failed(TFetchFailure::HttpStatus, 404), TOutcomeKind::NotFound, "Not found (404)", "Not found"},
        {Failed(TFetchFailure::HttpStatus, 410), TOutcomeKind::Gone, "Gone: the channel has ended (410)", "Gone"},
        {Failed(TFetchFailure::HttpStatus, 403), TOutcomeKind::Refused, "The server refused (403)", "Refused"},
        {Failed(TFetchFailure::HttpStatus, 401), TOutcomeKind::Refused, "The server refused (401)", "Refused"},
        {Failed(TFetchFailure::HttpStatus, 503), TOutcomeKind::ServerError, "Server error (503)", "Server error"},
        {Failed(TFetchFailure::HttpStatus, 500), TOutcomeKind::ServerError, "Server error (500)", "Server error"},
        {Failed(TFetchFailure::HttpStatus, 418), TOutcomeKind::OtherStatus, "The server answered with HTTP status 418",
         "HTTP 418"},
        {Failed(TFetchFailure::HttpStatus, 204), TOutcomeKind::OtherStatus, "The server answered with HTTP status 204",
         "HTTP 204"},
        {Failed(TFetchFailure::CannotOpen, 0, 12002), TOutcomeKind::NoAnswer, "No answer within 30 s", "No answer"},
        {Failed(TFetchFailure::CannotOpen, 0, 12029), TOutcomeKind::ConnectionRefused, "The connection was refused",
         "Refused connection"},
        {Failed(TFetchFailure::CannotOpen, 0, 12007), TOutcomeKind::NameNotFound, "The server's name was not found",
         "No such server"},
        {Failed(TFetchFailure::CannotOpen, 0, 12157), TOutcomeKind::NetworkFailure,
         "The connection failed (error 12157)", "Failed"},
        {Failed(TFetchFailure::ReadFailed, 200, 12002), TOutcomeKind::Silent, "The server fell silent for 30 s",
         "No answer"},
        {Failed(TFetchFailure::TooLarge, 200), TOutcomeKind::TooLarge, "Too large: more than 32 MB", "Too large"},
        {loop, TOutcomeKind::RedirectLoop, "A redirect loop", "Redirect loop"},
        {Failed(TFetchFailure::TooManyRedirects, 302), TOutcomeKind::TooManyRedirects, "More than 10 redirects",
         "Bad redirect"},
        {Failed(TFetchFailure::BadRedirect, 301), TOutcomeKind::BadRedirect,
         "A redirect to an address that is neither http nor https", "Bad redirect"},
        {Failed(TFetchFailure::Truncated, 200), TOutcomeKind::Truncated,
         "The connection ended before the whole channel had arrived", "Failed"},
        {Failed(TFetchFailure::Empty, 200), TOutcomeKind::Empty, "The server sent an empty answer", "Failed"},
        {Failed(TFetchFailure::Stopped), TOutcomeKind::Cancelled, "Cancelled", "Cancelled"},
        {Failed(TFetchFailure::GivenUp), TOutcomeKind::Cancelled, "Cancelled", "Cancelled"},
        {Failed(TFetchFailure::NoMemory), TOutcomeKind::NoMemory, "Not enough memory for the channel", "No memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // No limits are passed, so the 30 s, 32 MB and 10 redirects in the expected words are the
        // defaults.
        const TChannelOutcome o = OutcomeOfFetch(c.fetch, "http://example.com/feed");
        EXPECT_EQ(o.Kind, c.kind);
        EXPECT_EQ(OutcomeWords(o, kNow), c.words);
        EXPECT_EQ(OutcomeShortWords(o, kNow), c.shortWords);
        // None of these results has a MovedTo, so a failed fetch must leave the user's address as
        // it was, even after redirects.
        EXPECT_EQ(AddressToSubscribe(o, "http://example.com/feed"), "http://example.com/feed");
    }
}

// Every limit differs from its default, so words with fixed numbers in them would fail here.
TEST(ChannelOutcome, TheLimitsNamedAreTheFetchsOwn) {
    TFetchLimits mine;
    // The two timeouts differ on purpose: the seconds in the words show which one was used, 2 for
    // no answer and 5 for silence. Both are in milliseconds and are shown in whole seconds.
    mine.ConnectTimeoutMs = 2000;
    mine.SilenceTimeoutMs = 5000;
    // 4194304 bytes, shown as "4 MB", so a megabyte here is 1024 * 1024 bytes.
    mine.MaxBodyBytes = 4LL * 1024 * 1024;
    mine.MaxRedirects = 3;
    EXPECT_EQ(OutcomeWords(OutcomeOfFetch(Failed(TFetchFailure::CannotOpen, 0, 12002), "u", mine), kNow),
              "No answer within 2 s");
    EXPECT_EQ(OutcomeWords(OutcomeOfFetch(Failed(TFetchFailure::TooLarge), "u", mine), kNow),
              "Too large: more than 4 MB");
    EXPECT_EQ(OutcomeWords(OutcomeOfFetch(Failed(TFetchFailure::TooManyRedirects), "u", mine), kNow),
              "More than 3 redirects");
    // The watcher's limits: no headers in time, or a body that went silent.
    EXPECT_EQ(OutcomeWords(OutcomeOfGiveUp(TFetchVerdict::TimedOut, TFetchStage::Requesting, mine), kNow),
              "No answer within 2 s");
    // Called without limits, the give-up words fall back to the default 30 s; a timeout while
    // still Starting counts as no answer, as it does while Requesting.
    EXPECT_EQ(OutcomeWords(OutcomeOfGiveUp(TFetchVerdict::TimedOut, TFetchStage::Starting), kNow),
              "No answer within 30 s");
    // Once the body is being received, a timeout is measured by the silence limit, 5 s, and not by
    // the connect limit.
    EXPECT_EQ(OutcomeWords(OutcomeOfGiveUp(TFetchVerdict::TimedOut, TFetchStage::Receiving, mine), kNow),
              "The server fell silent for 5 s");
    EXPECT_EQ(OutcomeWords(OutcomeOfGiveUp(TFetchVerdict::Stopped, TFetchStage::Receiving, mine), kNow), "Cancelled");
}

// Only moves that were permanent from the first answer on tell where the
// channel lives: a temporary one keeps the address asked for.
TEST(ChannelOutcome, APermanentMoveIsSaidAndSubscribedATemporaryOneIsNot) {
    const std::string asked = "http://example.com/old";
    // Failure is left at its default, which stands for success: the outcome below is Alive.
    TFetchOutcome moved;
    moved.Redirects = 2;
    moved.FinalAddress = "http://example.org/new";
    moved.MovedTo = "http://example.org/new";
    TChannelOutcome o = OutcomeOfFetch(moved, asked);
    EXPECT_EQ(o.Kind, TOutcomeKind::Alive);
    EXPECT_EQ(AddressToSubscribe(o, asked), "http://example.org/new");
    // The fetch alone knows neither format nor dates, so they are added to the outcome here,
    // before the words are asked for.
    o.Format = "RSS";
    o.Newest = {true, kNow - 3 * kDay, false};
    // After the move, the rest of the sentence follows a semicolon and starts in lower case:
    // "alive", not "Alive".
    EXPECT_EQ(OutcomeWords(o, kNow),
              "Moved permanently to http://example.org/new; alive: RSS channel, newest item 3 days old");
    // For a live channel the short label gives the move rather than the age of the newest item.
    EXPECT_EQ(OutcomeShortWords(o, kNow), "Moved to http://example.org/new");

    // MovedTo stays empty although FinalAddress differs from the address asked: only MovedTo may
    // change what is subscribed.
    TFetchOutcome temporary;
    temporary.Redirects = 1;
    temporary.FinalAddress = "http://example.org/elsewhere";
    const TChannelOutcome t = OutcomeOfFetch(temporary, asked);
    EXPECT_TRUE(t.MovedTo.empty());
    EXPECT_EQ(AddressToSubscribe(t, asked), asked);
    EXPECT_EQ(OutcomeWords(t, kNow), "Alive");

    // A move back to the address asked is no move.
    TFetchOutcome home;
    home.MovedTo = asked;
    EXPECT_TRUE(OutcomeOfFetch(home, asked).MovedTo.empty());

    // Moved, and then not found: both are said; the move is where to look.
    TFetchOutcome movedAway = Failed(TFetchFailure::HttpStatus, 404);
    movedAway.MovedTo = "http://example.org/new";
    const TChannelOutcome m = OutcomeOfFetch(movedAway, asked);
    EXPECT_EQ(OutcomeWords(m, kNow), "Moved permanently to http://example.org/new; not found (404)");
    // With a failure the short label has room for one fact and gives the failure, unlike the live
    // channel above, where the move wins.
    EXPECT_EQ(OutcomeShortWords(m, kNow), "Not found");
    movedAway.HttpStatus = 403;
    EXPECT_EQ(OutcomeWords(OutcomeOfFetch(movedAway, asked), kNow),
              "Moved permanently to http://example.org/new; the server refused (403)");
}

TEST(ChannelOutcome, WhatTheReadFoundHasItsWords) {
    struct Case {
        TChannelOutcome outcome;
        std::string words;
        std::string shortWords;
    };
    // Kind is not set on this outcome or on undated, so both rely on a new TChannelOutcome being
    // Alive.
    TChannelOutcome alive;
    alive.Format = "Atom";
    // Five seconds past three days, 259205 in all, must still read as 3 days: only whole days
    // count.
    alive.Newest = {true, kNow - 3 * kDay - 5, false};
    TChannelOutcome undated;
    undated.Format = "RSS";
    TChannelOutcome root;
    root.Kind = TOutcomeKind::NotAChannel;
    root.RootName = "rssfeeds";
    // RootName stays empty, which selects "a document without a root element" instead of an empty
    // pair of angle brackets.
    TChannelOutcome noRoot;
    noRoot.Kind = TOutcomeKind::NotAChannel;
    TChannelOutcome page;
    page.Kind = TOutcomeKind::HtmlPage;
    TChannelOutcome named;
    named.Kind = TOutcomeKind::PageNamesChannel;
    named.Channels = {"http://example.com/feed.xml"};
    // Copied while named holds one address; the two added below make three. One address is quoted
    // in the words, several are only counted, and the short label is the same for both.
    TChannelOutcome several = named;
    several.Channels.push_back("http://example.com/atom.xml");
    several.Channels.push_back("http://example.com/comments.xml");
    TChannelOutcome malformed;
    malformed.Kind = TOutcomeKind::Malformed;
    const Case cases[] = {
        {alive, "Alive: Atom channel, newest item 3 days old", "3 days"},
        {undated, "Alive: RSS channel", "Alive"},
        {root, "Not a channel: a document whose root element is <rssfeeds>", "Not a channel"},
        {noRoot, "Not a channel: a document without a root element", "Not a channel"},
        {page, "Not a channel: an HTML page", "HTML page"},
        {named, "The page names its channel: http://example.com/feed.xml", "HTML page, names a channel"},
        {several, "The page names 3 channels", "HTML page, names a channel"},
        {malformed, "Not a channel: not well-formed XML", "Not a channel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(OutcomeWords(c.outcome, kNow), c.words);
        EXPECT_EQ(OutcomeShortWords(c.outcome, kNow), c.shortWords);
    }
}
