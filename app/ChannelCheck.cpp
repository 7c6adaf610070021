#include "app/ChannelCheck.h"

#include <algorithm>
#include <span>

namespace {

std::string WithStatus(const char* words, int status) { return std::string(words) + " (" + std::to_string(status) + ")"; }

// A fetch that failed on its own: a status, the network, a limit.
TChannelHealth FailedFetch(const TFetchOutcome& o, const TFetchLimits& limits) {
    TChannelHealth h;
    h.State = TCheckState::Failed;
    h.Detail = FetchFailureText(o, limits);
    h.Cell = "Failed";
    if (o.Failure == TFetchFailure::HttpStatus) {
        const int s = o.HttpStatus;
        if (s == 404) h.State = TCheckState::NotFound, h.Cell = WithStatus("Not found", s);
        else if (s == 410) h.State = TCheckState::Gone, h.Cell = WithStatus("Gone", s);
        else if (s == 401 || s == 403 || s == 451) h.State = TCheckState::Refused, h.Cell = WithStatus("Refused", s);
        else if (s >= 500) h.Cell = WithStatus("Server error", s);
        else h.Cell = WithStatus("Status", s);
    } else if (o.Failure == TFetchFailure::CannotOpen) {
        // WinInet's codes, by number (this file stays portable).
        if (o.SystemError == 12029) h.State = TCheckState::Refused, h.Cell = "Connection refused";
        else if (o.SystemError == 12002) h.State = TCheckState::NoAnswer, h.Cell = "No answer";
        else h.Cell = "No connection";
    } else if (o.Failure == TFetchFailure::TooManyRedirects) {
        h.Cell = "Too many redirects";
    } else if (o.Failure == TFetchFailure::TooLarge) {
        h.Cell = "Too large";
    } else if (o.Failure == TFetchFailure::Truncated) {
        h.Cell = "Cut short";
    } else if (o.Failure == TFetchFailure::Empty) {
        h.Cell = "Empty";
    }
    return h;
}

}  // namespace

TChannelHealth HealthOf(const TCheckEnd& end, const TFetchLimits& limits, int64_t now) {
    if (end.TookTooLongMs) {
        TChannelHealth h;
        h.State = TCheckState::NoAnswer;
        h.Cell = "Too slow";
        h.Detail = "The server sent the channel too slowly: not all of it came within " +
                   std::to_string((end.TookTooLongMs + 500) / 1000) + " seconds.";
        return h;
    }
    if (end.GivenUp) {
        TChannelHealth h;
        h.State = end.Verdict == TFetchVerdict::Stopped ? TCheckState::Failed : TCheckState::NoAnswer;
        h.Cell = end.Verdict == TFetchVerdict::Stopped ? "Stopped" : "No answer";
        h.Detail = GaveUpText(end.Verdict, end.Stage, limits);
        return h;
    }
    if (!end.Fetched || !end.Content) return FailedFetch(end.Outcome, limits);
    const TPreviewContent& c = *end.Content;
    TChannelHealth h;
    if (!c.Read) {
        h.State = TCheckState::NotAChannel;
        h.Cell = "Not a channel";
        h.Detail = c.Failure;
        return h;
    }
    h.State = TCheckState::Alive;
    h.Newest = c.Newest;
    h.Detail = ChannelStatusText(c, std::min(c.TotalItems, kPreviewMaxItems), now);
    if (!c.Newest.Known) {
        h.Cell = "Alive";
    } else {
        // "newest item 3 days old" as a cell: "3 days".
        std::string age = NewestItemAgeText(c.Newest.Instant, now);
        const std::string_view head = "newest item ", tail = " old";
        if (age.starts_with(head)) age.erase(0, head.size());
        if (age.ends_with(tail)) age.erase(age.size() - tail.size());
        h.Cell = age;
    }
    return h;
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
    constexpr int kNeverChecked = static_cast<int>(TCheckState::Queued) + 1;
    const std::span<TChannelRec*> slots = list.Slots();
    std::vector<TKey> keys;
    keys.reserve(slots.size());
    for (TChannelRec* rec : slots) {
        const TChannelHealth* h = health ? health(rec->URL) : nullptr;
        TKey k{kNeverChecked, 0, rec};
        if (h) {
            k.rank = static_cast<int>(h->State);
            if (h->State == TCheckState::Alive) k.newest = h->Newest.Known ? -h->Newest.Instant : INT64_MAX;
        }
        keys.push_back(k);
    }
    const auto before = [](const TKey& a, const TKey& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.newest != b.newest) return a.newest < b.newest;
        return CompareFoldedText(a.rec->Title, b.rec->Title) < 0;
    };
    if (descending)
        std::stable_sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) { return before(b, a); });
    else
        std::stable_sort(keys.begin(), keys.end(), before);
    for (size_t i = 0; i < keys.size(); ++i) slots[i] = keys[i].rec;
}
