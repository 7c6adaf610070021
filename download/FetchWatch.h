#pragma once
// What a fetch may cost, and the state a fetching thread shares with the
// thread that watches it: progress, time limits, and one atomic state that
// settles who owns the outcome (the rules are in download/FetchWorker.h).
// Portable: no Windows here, so the rules are tested natively.
#include <atomic>
#include <cstdint>
#include <string>

// The limits of one fetch. The defaults are those of the program; tests and
// other callers may set their own.
struct TFetchLimits {
    // From sending a request to having the answer's headers: connecting plus
    // the server's silence before it answers. Each redirect starts it anew.
    uint32_t ConnectTimeoutMs = 30000;
    // The longest silence inside the body: no block received for this long.
    // A block is what one read returns (up to 8 KB), so a line must bring at
    // least 8 KB in this time, about 270 bytes a second.
    uint32_t SilenceTimeoutMs = 30000;
    // After a stop is seen, how long the worker has to notice it on its own
    // before the watcher gives its fetch up.
    uint32_t CancelGraceMs = 500;
    // Redirects followed in one fetch; the next one fails the fetch.
    int MaxRedirects = 10;
    // The largest body. The 32-bit program holds the body, the document tree
    // built from it and the channel records at once (together 2 to 4 times
    // the body), so this stays far below its 2 GB of address space; an announced
    // length above it fails before any byte is read, a body without one fails
    // as soon as it grows past it.
    int64_t MaxBodyBytes = 32LL * 1024 * 1024;
};

// Where the fetch stands, as far as its time limits go.
enum class TFetchStage : int {
    Starting,   // the worker has not sent a request yet: no time limit
    Requesting, // a request is out; waiting for the answer's headers
    Receiving,  // the headers are in; reading the body
};

// Why a fetch failed, for whoever explains it to a user. The fetch's boolean
// result stays the whole answer for callers that need no more.
enum class TFetchFailure : int {
    None,              // the whole body arrived (or the fetch has not ended)
    NoInternet,        // WinInet could not be started
    CannotOpen,        // the request got no answer: SystemError says why
    HttpStatus,        // an answer other than 200 (HttpStatus holds it)
    TooManyRedirects,  // more than MaxRedirects
    BadRedirect,       // a redirect without a Location, or to neither http nor https
    TooLarge,          // announced or grown past MaxBodyBytes
    ReadFailed,        // a read of the body failed: SystemError says why
    Truncated,         // the body ended before the announced length, or ran past it
    Empty,             // an answer without a body
    Stopped,           // the stop signal was seen
    GivenUp,           // the watcher gave the fetch up while it waited
    NoMemory,          // no room for the body
};

struct TFetchOutcome {
    TFetchFailure Failure = TFetchFailure::None;
    int HttpStatus = 0;              // the status of the last answer, when one came
    unsigned long SystemError = 0;   // the system's error code (GetLastError), when it gave one
    // The redirects followed, whether they succeeded or not.
    int Redirects = 0;
    // The address the last request went to: the one fetched, when nothing
    // redirected it.
    std::string FinalAddress{};
    // Where the permanent moves (301, 308) that came first lead: the address
    // after the last of them, before any temporary move (302, 303, 307).
    // Empty when the first answer was no permanent move. The channel lives
    // there now; a temporary move says nothing of where it lives.
    std::string MovedTo{};
    // TooManyRedirects: an address came back, so more would not have helped.
    bool RedirectLoop = false;
};

// Who owns the outcome: Fetching -> Working -> Done as the worker goes, or
// Fetching -> Abandoned when the watcher gives the fetch up first.
enum class TWorkState : int { Fetching, Working, Done, Abandoned };

// What the watcher makes of a look at the fetch.
enum class TFetchVerdict {
    Wait,      // nothing to do: the fetch is moving, or the worker has left it
    TimedOut,  // a time limit passed
    Stopped,   // a stop went unnoticed for the grace time
};

class TFetchWatch {
public:
    explicit TFetchWatch(const TFetchLimits& limits = {}) : limits_(limits) {}
    TFetchWatch(const TFetchWatch&) = delete;
    TFetchWatch& operator=(const TFetchWatch&) = delete;

    const TFetchLimits& Limits() const noexcept { return limits_; }

    // --- the worker's side. `now` is a millisecond tick that only grows.
    // A request goes out (the first one, or one after a redirect).
    void RequestSent(uint64_t now) noexcept;
    // The headers are in (bodyBytes 0), or a block of the body: the body's
    // length so far.
    void Received(int64_t bodyBytes, uint64_t now) noexcept;
    // The worker leaves the fetch to work on its result. False when the
    // watcher has given the fetch up.
    bool BeginWork() noexcept;
    // The work is over and the results are written (they are read after this).
    void Finish() noexcept;

    // --- the watcher's side
    TWorkState State() const noexcept { return state_.load(); }
    TFetchStage Stage() const noexcept { return stage_.load(); }
    int64_t BodyBytes() const noexcept { return bodyBytes_.load(); }
    // What to do at `now`, with `stopSet` telling whether the stop signal is
    // up. It remembers when it first saw the stop (watcher's thread only).
    TFetchVerdict Check(bool stopSet, uint64_t now) noexcept;
    // Gives the fetch up: true when the worker was still fetching (it will
    // find out, and the outcome is the watcher's); false when it has left the
    // fetch already (wait for it then).
    bool Abandon() noexcept;

private:
    const TFetchLimits limits_;
    std::atomic<TWorkState> state_{TWorkState::Fetching};
    std::atomic<TFetchStage> stage_{TFetchStage::Starting};
    // Since when the current stage has been waiting: the request's start, or
    // the last block of the body.
    std::atomic<uint64_t> since_{0};
    std::atomic<int64_t> bodyBytes_{0};
    // The watcher's own memory: whether, and when, it first saw the stop.
    bool stopSeen_ = false;
    uint64_t stopSeenAt_ = 0;
};
