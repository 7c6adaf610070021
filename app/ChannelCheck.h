#pragma once
// What a check of many channels decides without a screen: which channels
// are fetched next (at most kMostChecksAtOnce at once, each address once),
// what a channel's check came to (the state a Status column shows, the words
// of its cell and of its tip), and the order of the rows by that state. The
// browser's checker (ChannelChecker.h) fetches and reads; tests call these
// directly.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/BrowserLogic.h"
#include "app/ChannelOutcome.h"
#include "app/PreviewLogic.h"
#include "download/FetchWatch.h"
#include "news/XMLNews.h"

// How many channels are fetched at once. A directory may list thousands; a
// few fetches at a time keep the check's threads, sockets and memory small
// and do not flood one server that holds many of them.
inline constexpr size_t kMostChecksAtOnce = 4;

// The longest a check may take as a whole. The fetch's own limits bound each
// silence, not a server that trickles a little now and then: without this,
// such a server could hold one of the few fetches for hours.
inline constexpr uint32_t kCheckTimeMs = 120000;

// Where a channel's check stands, and what it found once it is over. The
// order is the Status column's: the channels a user can subscribe first.
enum class TCheckState : uint8_t {
    Alive,         // a channel was read (its newest item's age in the cell)
    Moved,         // it moved permanently, to where the cell says
    NamesChannel,  // an HTML page that names a channel
    NotAChannel,   // a document of no format this program reads
    NotFound,      // 404
    Gone,          // 410: the channel has ended
    Refused,       // the server, or the connection, refused
    NoAnswer,      // no answer, or no more of the body, within the time limit
    Failed,        // any other end: a server error, a limit, a broken body
    Checking,      // being fetched or read
    Queued,        // waiting for one of the fetches
};

// What a channel's check came to: its state, the cell's words ("3 days",
// "Not found") and the tip's (the whole sentence). The newest item's date
// orders the live channels among themselves, newest first.
struct TChannelHealth {
    TCheckState State = TCheckState::Queued;
    std::string Cell;
    std::string Detail;
    TItemDate Newest;
};

// How one check ended: given up by its watcher (a time limit), or fetched
// (or not) and then read.
struct TCheckEnd {
    std::string Requested;  // the address the check asked for
    bool GivenUp = false;
    TFetchVerdict Verdict = TFetchVerdict::Wait;
    TFetchStage Stage = TFetchStage::Starting;
    bool Fetched = false;
    TFetchOutcome Outcome;
    const TPreviewContent* Content = nullptr;  // the body read, when Fetched
    // Given up because the whole check took longer than this (0: it did not).
    uint32_t TookTooLongMs = 0;
};

// The state and words of a check that ended, at `now` (seconds since 1970):
// the outcome's (ChannelOutcome.h), its short words in the cell and its
// sentence in the tip.
TChannelHealth HealthOf(const TCheckEnd& end, const TFetchLimits& limits, int64_t now);

// The Status cell and tip of a channel not checked yet, queued or checking.
TChannelHealth PendingHealth(TCheckState state);

// The channels waiting for a check and those being fetched. An address asked
// for again while it waits or is fetched is not added twice; one that ended
// may be asked for again (a new check). Nothing here fetches: the checker
// takes what Next gives and says when each has ended.
class TCheckQueue {
public:
    explicit TCheckQueue(size_t mostAtOnce = kMostChecksAtOnce) : mostAtOnce_(mostAtOnce ? mostAtOnce : 1) {}

    // Queues the address unless it waits or runs already; true when queued.
    bool Add(const std::string& url);
    // The next address to fetch, now running, while fewer than the most run
    // at once; "" when none may start.
    std::string Next();
    // The fetch of `url` started by Next, or adopted, has ended.
    void Ended(const std::string& url);
    // A fetch of `url` that someone else started (a preview) is taken as
    // this check's: it leaves the queue and counts as running. True when
    // it was waiting.
    bool Adopt(const std::string& url);
    bool Waiting(const std::string& url) const;
    bool Running(const std::string& url) const;
    size_t WaitingCount() const noexcept { return waiting_.size(); }
    size_t RunningCount() const noexcept { return running_.size(); }
    bool Idle() const noexcept { return waiting_.empty() && running_.empty(); }
    // Forgets every waiting address (the running ones still end).
    void Clear();

private:
    size_t mostAtOnce_;
    std::deque<std::string> order_;  // waiting, oldest first (may hold adopted ones: skipped)
    std::unordered_map<std::string, bool> waiting_;
    std::unordered_map<std::string, bool> running_;
};

// A channel's health by its address; null when it was never checked.
using THealthOf = std::function<const TChannelHealth*(const std::string& url)>;

// Reorders the rows by their health: the states in TCheckState's order
// (the live channels newest first among themselves), channels never checked
// last, rows in the same state (and of the same age) by name as the Name
// sort compares, the whole order reversed when descending. Rows that tie on
// all of it keep their order.
void SortChannelsByHealth(TChannelRecList& list, const THealthOf& health, bool descending);
