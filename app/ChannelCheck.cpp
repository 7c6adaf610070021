/*
 * Turns the end of a channel's check into a state with words for its cell and tip, keeps the queue
 * that limits how many checks run, and sorts rows by the result. An address goes from Add to
 * waiting, through Next or Adopt to running, and leaves on Ended; until that call it holds one of
 * the places. HealthOf then maps the end to an outcome and the outcome to a TChannelHealth, whose
 * State and Newest are what SortChannelsByHealth orders by.
 */
#include "app/ChannelCheck.h"

#include <algorithm>
#include <span>

#include "text/Ascii.h"

namespace {

// The Status column's state of an outcome. A channel that moved and then
// failed is in the state of its end; the tip names the move.
TCheckState StateOf(const TChannelOutcome& o) {
    switch (o.Kind) {
        case TOutcomeKind::Alive: return o.MovedTo.empty() ? TCheckState::Alive : TCheckState::Moved;
        case TOutcomeKind::NotFound: return TCheckState::NotFound;
        case TOutcomeKind::Gone: return TCheckState::Gone;
        case TOutcomeKind::Refused:
        case TOutcomeKind::ConnectionRefused: return TCheckState::Refused;
        case TOutcomeKind::NoAnswer:
        case TOutcomeKind::Silent: return TCheckState::NoAnswer;
        case TOutcomeKind::NotAChannel:
        case TOutcomeKind::HtmlPage:
        case TOutcomeKind::Malformed: return TCheckState::NotAChannel;
        case TOutcomeKind::PageNamesChannel: return TCheckState::NamesChannel;
        default: return TCheckState::Failed;
    }
}

TChannelHealth HealthOfOutcome(const TChannelOutcome& o, int64_t now) {
    TChannelHealth h;
    h.State = StateOf(o);
    h.Cell = OutcomeShortWords(o, now);
    h.Detail = OutcomeWords(o, now) + ".";
    // A channel that moved and was read also gets its date here, though the sort uses dates only
    // within the Alive state.
    if (o.Kind == TOutcomeKind::Alive) h.Newest = o.Newest;
    return h;
}

}  // namespace

TChannelHealth HealthOf(const TCheckEnd& end, const TFetchLimits& limits, int64_t now) {
    // Tested before GivenUp, because a check over its total time has both set and would otherwise
    // get the words of its Verdict. The milliseconds are rounded to the nearest second: 120000
    // gives 120, 1500 gives 2.
    if (end.TookTooLongMs) {
        TChannelHealth h;
        h.State = TCheckState::NoAnswer;
        h.Cell = "Too slow";
        h.Detail = "The server sent the channel too slowly: not all of it came within " +
                   std::to_string((end.TookTooLongMs + 500) / 1000) + " seconds.";
        return h;
    }
    if (end.GivenUp) return HealthOfOutcome(OutcomeOfGiveUp(end.Verdict, end.Stage, limits), now);
    TChannelOutcome o = OutcomeOfFetch(end.Outcome, end.Requested, limits);
    // The read says what the body is: a channel, a page, no channel.
    if (o.Kind == TOutcomeKind::Alive && end.Content) TakeReadOutcome(o, *end.Content);
    return HealthOfOutcome(o, now);
}

TChannelHealth PendingHealth(TCheckState state) {
    TChannelHealth h;
    h.State = state;
    h.Cell = state == TCheckState::Checking ? "Checking..." : "Waiting";
    h.Detail = state == TCheckState::Checking ? "The channel is being checked." : "The channel waits for its check.";
    return h;
}

bool TCheckQueue::Add(const std::string& url) {
    if (waiting_.count(url) || running_.count(url)) return false;
    waiting_.emplace(url, true);
    order_.push_back(url);
    return true;
}

std::string TCheckQueue::Next() {
    // waiting_ decides what may start; order_ only gives the turn. An address added, adopted,
    // ended and added again stands in order_ twice: the first entry starts it, the second finds
    // nothing to erase and is skipped.
    while (running_.size() < mostAtOnce_ && !order_.empty()) {
        std::string url = std::move(order_.front());
        order_.pop_front();
        // Adopted or cleared meanwhile: no longer waiting.
        if (!waiting_.erase(url)) continue;
        running_.emplace(url, true);
        return url;
    }
    return {};
}

void TCheckQueue::Ended(const std::string& url) { running_.erase(url); }

bool TCheckQueue::Adopt(const std::string& url) {
    if (running_.count(url)) return false;
    const bool waited = waiting_.erase(url) > 0;
    // Adopting does not test the limit, so running_ can exceed mostAtOnce_; Next then starts
    // nothing until enough have ended.
    running_.emplace(url, true);
    return waited;
}

bool TCheckQueue::Waiting(const std::string& url) const { return waiting_.count(url) > 0; }
bool TCheckQueue::Running(const std::string& url) const { return running_.count(url) > 0; }

void TCheckQueue::Clear() {
    waiting_.clear();
    order_.clear();
}

void SortChannelsByHealth(TChannelRecList& list, const THealthOf& health, bool descending) {
    // Each row's health looked up once: the comparisons compare numbers and,
    // within a state, two titles.
    struct TKey {
        int rank;
        int64_t newest;  // negated: newer first
        TChannelRec* rec;
    };
    // One past the last state, so Queued must stay last in TCheckState for unchecked rows to sort
    // after it.
    constexpr int kNeverChecked = static_cast<int>(TCheckState::Queued) + 1;
    const std::span<TChannelRec*> slots = list.Slots();
    std::vector<TKey> keys;
    keys.reserve(slots.size());
    for (TChannelRec* rec : slots) {
        const TChannelHealth* h = health ? health(rec->URL) : nullptr;
        TKey k{kNeverChecked, 0, rec};
        if (h) {
            k.rank = static_cast<int>(h->State);
            // Instants 100 and 200 become -100 and -200, so 200 comes first; a live channel
            // without a known date goes after the dated ones. Other states keep 0 and go straight
            // to the titles.
            if (h->State == TCheckState::Alive) k.newest = h->Newest.Known ? -h->Newest.Instant : INT64_MAX;
        }
        keys.push_back(k);
    }
    const auto before = [](const TKey& a, const TKey& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.newest != b.newest) return a.newest < b.newest;
        return CompareAsciiNoCase(a.rec->Title, b.rec->Title) < 0;
    };
    // Swapping the arguments, rather than reversing the sorted result, keeps tied rows in their
    // earlier order.
    if (descending)
        std::stable_sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) { return before(b, a); });
    else
        std::stable_sort(keys.begin(), keys.end(), before);
    for (size_t i = 0; i < keys.size(); ++i) slots[i] = keys[i].rec;
}
