#include "app/ChannelChecker.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "download/FetchWorker.h"
#include "platform/Charsets.h"

namespace {

// How long one look may go on reading bodies once it has read one.
constexpr uint64_t kReadShareMs = 30;

// Now, in seconds since 1970 (UTC).
int64_t NowSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}

}  // namespace

TChannelChecker::TChannelChecker(const TFetchLimits& limits, uint32_t checkTimeMs)
    : limits_(limits), checkTimeMs_(checkTimeMs) {}

TChannelChecker::~TChannelChecker() { Stop(); }

void TChannelChecker::Check(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        if (url.empty() || !queue_.Add(url)) continue;
        everChecked_ = true;
        health_[url] = PendingHealth(TCheckState::Queued);
    }
}

std::shared_ptr<TFetchWorker> TChannelChecker::StartWorker(const std::string& url) {
    // A private stop signal: a check, a preview and a directory download in
    // any instance cannot stop each other.
    TFetchSetup setup;
    setup.Limits = limits_;
    auto worker = std::make_shared<TFetchWorker>(setup);
    worker->Start(url);
    ++started_;
    return worker;
}

std::shared_ptr<TFetchWorker> TChannelChecker::ShareFetch(const std::string& url) {
    const auto it = fetches_.find(url);
    if (it != fetches_.end()) return it->second.worker;
    std::shared_ptr<TFetchWorker> worker = StartWorker(url);
    fetches_.emplace(url, TFetch{worker, false});
    return worker;
}

bool TChannelChecker::Poll() {
    bool changed = false, readOne = false;
    const uint64_t lookStart = GetTickCount64();
    // A channel that waits and that a preview fetches already takes that
    // fetch; the others start while fewer than the most run.
    for (auto& [url, fetch] : fetches_)
        if (!fetch.forCheck && queue_.Waiting(url)) {
            queue_.Adopt(url);
            fetch.forCheck = true;
            fetch.startedMs = GetTickCount64();
            health_[url] = PendingHealth(TCheckState::Checking);
            changed = true;
        }
    changed = StartWaiting() || changed;
    for (auto it = fetches_.begin(); it != fetches_.end();) {
        TFetch& fetch = it->second;
        // A preview's own fetch that the preview let go of: nobody wants it.
        if (!fetch.forCheck && fetch.worker.use_count() == 1) {
            fetch.worker->GiveUp();
            it = fetches_.erase(it);
            continue;
        }
        const TFetchLook look = fetch.worker->Poll();
        if (look.End == TFetchLook::TEnd::Running) {
            // Too long as a whole, and no preview watches it: given up.
            if (fetch.forCheck && fetch.worker.use_count() == 1 &&
                GetTickCount64() - fetch.startedMs > checkTimeMs_) {
                fetch.worker->GiveUp();
                queue_.Ended(it->first);
                TCheckEnd end;
                end.GivenUp = true;
                end.TookTooLongMs = checkTimeMs_;
                health_[it->first] = HealthOf(end, limits_, 0);
                changed = true;
                it = fetches_.erase(it);
                continue;
            }
            ++it;
            continue;
        }
        if (fetch.forCheck) {
            // The bodies are read while a look has taken less than its
            // share of this thread (one read at least): a body at the size
            // limit holds it for about a second, and the list answers
            // between two looks.
            const bool reads = look.End == TFetchLook::TEnd::Done && fetch.worker->Fetched();
            if (reads && readOne && GetTickCount64() - lookStart >= kReadShareMs) {
                ++it;
                continue;
            }
            readOne = readOne || reads;
            Ended(it->first, fetch, look);
            changed = true;
        }
        it = fetches_.erase(it);
    }
    // The places that came free are taken at once, not a tick later.
    return StartWaiting() || changed;
}

bool TChannelChecker::StartWaiting() {
    bool started = false;
    for (std::string url = queue_.Next(); !url.empty(); url = queue_.Next()) {
        // A preview's fetch of the address is taken, as at the start of a
        // look; else a fetch of its own.
        const auto it = fetches_.find(url);
        if (it != fetches_.end()) it->second = {it->second.worker, true, GetTickCount64()};
        else fetches_.emplace(url, TFetch{StartWorker(url), true, GetTickCount64()});
        health_[url] = PendingHealth(TCheckState::Checking);
        started = true;
    }
    mostAtOnce_ = std::max(mostAtOnce_, queue_.RunningCount());
    return started;
}

void TChannelChecker::Ended(const std::string& url, TFetch& fetch, const TFetchLook& look) {
    queue_.Ended(url);
    TCheckEnd end;
    end.Requested = url;
    end.GivenUp = look.End == TFetchLook::TEnd::GivenUp;
    end.Verdict = look.Verdict;
    end.Stage = look.Stage;
    TPreviewContent content;
    if (!end.GivenUp) {
        end.Fetched = fetch.worker->Fetched();
        end.Outcome = fetch.worker->Outcome();
        // Read here, on the thread that owns the parser registry, exactly
        // as the preview reads it.
        if (end.Fetched) {
            // Relative addresses (a page's channels) are relative to where
            // the body came from.
            const std::string& from = end.Outcome.FinalAddress.empty() ? url : end.Outcome.FinalAddress;
            content = ReadChannel(fetch.worker->Body(), platform::TCharsets(), from);
            end.Content = &content;
        }
    }
    health_[url] = HealthOf(end, limits_, NowSeconds());
}

void TChannelChecker::Stop() {
    queue_.Clear();
    for (auto& [url, fetch] : fetches_) {
        fetch.worker->GiveUp();
        if (fetch.forCheck) {
            queue_.Ended(url);
            TCheckEnd end;
            end.GivenUp = true;
            end.Verdict = TFetchVerdict::Stopped;
            health_[url] = HealthOf(end, limits_, 0);
        }
    }
    fetches_.clear();
    // What waited was never checked.
    std::erase_if(health_, [](const auto& h) { return h.second.State == TCheckState::Queued; });
}

const TChannelHealth* TChannelChecker::Health(const std::string& url) const {
    const auto it = health_.find(url);
    return it == health_.end() ? nullptr : &it->second;
}

std::vector<std::weak_ptr<const void>> TChannelChecker::FetchStates() const {
    std::vector<std::weak_ptr<const void>> states;
    for (const auto& [url, fetch] : fetches_) states.push_back(fetch.worker->SharedState());
    return states;
}
