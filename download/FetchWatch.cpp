#include "download/FetchWatch.h"

void TFetchWatch::RequestSent(uint64_t now) noexcept {
    // The tick first: the watcher reads the stage, then the tick, and must
    // not pair the new stage with the old stage's tick.
    since_.store(now);
    stage_.store(TFetchStage::Requesting);
}

void TFetchWatch::Received(int64_t bodyBytes, uint64_t now) noexcept {
    bodyBytes_.store(bodyBytes);
    since_.store(now);
    stage_.store(TFetchStage::Receiving);
}

bool TFetchWatch::BeginWork() noexcept {
    TWorkState expected = TWorkState::Fetching;
    return state_.compare_exchange_strong(expected, TWorkState::Working);
}

void TFetchWatch::Finish() noexcept {
    TWorkState expected = TWorkState::Working;
    state_.compare_exchange_strong(expected, TWorkState::Done);
}

bool TFetchWatch::Abandon() noexcept {
    TWorkState expected = TWorkState::Fetching;
    return state_.compare_exchange_strong(expected, TWorkState::Abandoned);
}

TFetchVerdict TFetchWatch::Check(bool stopSet, uint64_t now) noexcept {
    const TWorkState state = state_.load();
    // At work, no time limit counts (the size limit bounds the work), but a
    // stop still does: the user's Cancel is kept whatever the work is doing.
    if (state != TWorkState::Fetching && (state != TWorkState::Working || !stopSet)) return TFetchVerdict::Wait;
    // Once a stop is up, only its grace counts: the user asked to end, and
    // a time limit passing meanwhile must not turn that into an error box.
    if (stopSet) {
        if (!stopSeen_) {
            stopSeen_ = true;
            stopSeenAt_ = now;
        }
        return now - stopSeenAt_ >= limits_.CancelGraceMs ? TFetchVerdict::Stopped : TFetchVerdict::Wait;
    }
    const TFetchStage stage = stage_.load();
    const uint64_t since = since_.load();
    // A tick read before the worker wrote a newer one is only older, never
    // ahead of now: guard the subtraction all the same.
    const uint64_t waited = now > since ? now - since : 0;
    switch (stage) {
        case TFetchStage::Starting: return TFetchVerdict::Wait;
        case TFetchStage::Requesting:
            return waited >= limits_.ConnectTimeoutMs ? TFetchVerdict::TimedOut : TFetchVerdict::Wait;
        case TFetchStage::Receiving:
            return waited >= limits_.SilenceTimeoutMs ? TFetchVerdict::TimedOut : TFetchVerdict::Wait;
    }
    return TFetchVerdict::Wait;
}
