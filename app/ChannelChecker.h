#pragma once
// The browser's check of many channels: each is fetched on a worker of its
// own (TFetchWorker, with the previews' limits and a private stop signal), at
// most kMostChecksAtOnce at once, and read as the preview reads it
// (ReadChannel, the same decoding); its health stays for the life of the
// checker. The GUI thread never waits on the network: the window calls Poll
// from a timer, as a preview does, and Poll starts, looks and reads.
//
// A preview of a channel that is being checked watches the check's fetch
// (ShareFetch), and a check of a channel that a preview is fetching takes
// the preview's: one address is never fetched twice at once. Stop (and the
// destructor) give every fetch up at once; a worker blocked in WinInet is
// left to end alone and touches nothing of ours (download/FetchWorker.h).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ChannelCheck.h"
#include "download/FetchWatch.h"

class TFetchWorker;
struct TFetchLook;

class TChannelChecker {
public:
    // Each fetch under `limits`, each check given up after checkTimeMs.
    explicit TChannelChecker(const TFetchLimits& limits = {}, uint32_t checkTimeMs = kCheckTimeMs);
    ~TChannelChecker();
    TChannelChecker(const TChannelChecker&) = delete;
    TChannelChecker& operator=(const TChannelChecker&) = delete;

    // Queues the channels (an address waiting or being fetched is not
    // queued again; one checked before is checked anew). Poll starts them.
    void Check(const std::vector<std::string>& urls);
    // Starts what may start, looks at every fetch, reads those that are
    // done. True when a channel's health changed (the list redraws then).
    bool Poll();
    // Nothing waits or is fetched for a check (a preview's own fetch may
    // still run).
    bool Idle() const noexcept { return queue_.Idle(); }
    // Gives every fetch up, the previews' included, and forgets what waits.
    void Stop();

    // The health of a channel: checked, being checked or waiting; null when
    // it was never asked for.
    const TChannelHealth* Health(const std::string& url) const;
    // Whether any check was ever asked for (the Status column shows then).
    bool EverChecked() const noexcept { return everChecked_; }

    // The fetch a preview of `url` watches: the check's own when the channel
    // is being checked, else a new one, started, that a check of the same
    // address takes over. Whoever drops it last lets it go; the preview's
    // alone is given up as soon as the preview lets go of it.
    std::shared_ptr<TFetchWorker> ShareFetch(const std::string& url);

    // For tests and the benchmark: the fetches now, and the most that ran at
    // once for checks; how many fetches were started in all.
    size_t FetchCount() const noexcept { return fetches_.size(); }
    size_t MostAtOnce() const noexcept { return mostAtOnce_; }
    size_t FetchesStarted() const noexcept { return started_; }
    // The worker threads of the fetches now (for a test that waits for them).
    std::vector<std::weak_ptr<const void>> FetchStates() const;

private:
    struct TFetch {
        std::shared_ptr<TFetchWorker> worker;
        bool forCheck = false;  // a check waits for its end (else a preview's alone)
        uint64_t startedMs = 0; // the tick when the check took it
    };
    std::shared_ptr<TFetchWorker> StartWorker(const std::string& url);
    // Starts the waiting checks while fewer than the most run; true when
    // one started.
    bool StartWaiting();
    // A fetch is over (Done or given up): its health, for a check.
    void Ended(const std::string& url, TFetch& fetch, const TFetchLook& look);

    const TFetchLimits limits_;
    const uint32_t checkTimeMs_;
    TCheckQueue queue_;
    std::unordered_map<std::string, TFetch> fetches_;
    std::unordered_map<std::string, TChannelHealth> health_;
    bool everChecked_ = false;
    size_t mostAtOnce_ = 0;
    size_t started_ = 0;
};
