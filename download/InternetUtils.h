#pragma once
// The HTTP fetch into memory: WinInet, synchronous, on the calling thread,
// cut short through a stop event, within the limits of TFetchLimits, and
// watched from another thread through a TFetchControl.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "download/FetchWatch.h"
#include "platform/Event.h"
#include "xml/XStream.h"

// The events that tie the progress window, the downloader and the main flow
// together. Their names are an interface: other processes of the user see them.
inline constexpr char StopEventName[] = "stopdownload.feeds.xml";
inline constexpr char FinishEventName[] = "stopeddownload.feeds.xml";

// Milliseconds since the system started, for the fetch's time limits.
inline uint64_t FetchTick() noexcept { return GetTickCount64(); }

// What a fetch shares with the thread that watches it: the limits and the
// progress (TFetchWatch), the stop signal, and the WinInet handles of the
// fetch under way. A fetch on a thread of its own is a TFetchWorker
// (download/FetchWorker.h), which owns one of these with the thread and keeps
// the rules between the two threads; FetchToStream also takes one directly,
// on the calling thread.
//
// A stop counts from the moment it is given: once seen, the fetch stays
// stopped even if the event is reset afterwards (a named event is shared, and
// a Lookfar that starts later clears a stop that was meant for the downloads
// running before it; see TEarlierStop).
class TFetchControl : public TFetchWatch {
public:
    // What a fetch makes of its stop event when it is signalled already as
    // the fetch is set up.
    enum class TEarlierStop {
        Stops,    // it stops this fetch too
        Cleared,  // it was given to downloads that ran before this one: reset
    };

    // The stop signal is the manual-reset event of that name (opened, or
    // created when none exists); an empty name makes a private one. Raises
    // platform::EEvent when the event cannot be had.
    explicit TFetchControl(const std::string& stopEventName, const TFetchLimits& limits = {},
                           TEarlierStop earlier = TEarlierStop::Stops);
    ~TFetchControl();
    TFetchControl(const TFetchControl&) = delete;
    TFetchControl& operator=(const TFetchControl&) = delete;

    platform::TEvent& StopEvent() noexcept { return stop_; }
    // True once the stop has been given, by anyone, since this control was
    // set up; it stays true.
    bool Stopped() const { return stopped_.Seen(); }
    // The same as far as the system's watch of the event has told us, without
    // asking the system: a moment late, but free, for the look after every
    // block (under Wine each look at an event is a round trip to its server).
    bool StopNoticed() const noexcept { return stopped_.Noticed(); }
    // Gives the stop: signals the event, and counts at once for this fetch.
    void Stop() {
        stopped_.Set();
        stop_.SetEvent();
    }

    // --- for the fetch itself
    // Takes over a handle the fetch opened; false (the handle closed) when it
    // is null or the fetch has been given up meanwhile.
    bool KeepRoot(HINTERNET h) noexcept { return Keep(root_, h); }
    bool KeepRequest(HINTERNET h) noexcept { return Keep(request_, h); }
    // Null once closed, by either side.
    HINTERNET Root() const noexcept { return root_.load(); }
    HINTERNET Request() const noexcept { return request_.load(); }
    // Closes the request (before a redirect's next one).
    void CloseRequest() noexcept { Close(request_); }
    // Closes the request, then the root: whichever thread comes first closes
    // each handle, exactly once.
    void CloseHandles() noexcept;

    // Why the last FetchToStream with this control failed (Failure None when
    // it succeeded). Written by the fetching thread before it returns: read
    // it after the worker's Finish, never while it may still be fetching.
    const TFetchOutcome& Outcome() const noexcept { return outcome_; }
    void SetOutcome(TFetchOutcome&& outcome) noexcept { outcome_ = std::move(outcome); }

private:
    bool Keep(std::atomic<HINTERNET>& slot, HINTERNET h) noexcept;
    static void Close(std::atomic<HINTERNET>& slot) noexcept;

    platform::TEvent stop_;
    platform::TEventLatch stopped_{stop_};
    std::atomic<HINTERNET> root_{nullptr};
    std::atomic<HINTERNET> request_{nullptr};
    TFetchOutcome outcome_;
};

// Fetches URL into Stream (emptied first; on return positioned at its end)
// within Control's limits, looking for the stop after every block (as the
// event's watch reports it: StopNoticed), and once more, at the event
// itself, before a whole body counts as arrived. The
// WinInet handles stay with Control until its CloseHandles or its end: Wine
// reads what is left of an announced body as the request closes, so a worker
// reports its outcome first and closes after. True
// exactly when the whole body arrived and holds at least one byte; on false
// the stream is empty. Fails on an HTTP status other than 200 (redirects
// 301, 302, 303, 307 and 308 to http or https are followed, up to
// MaxRedirects), on a read error or a body cut short, on a body larger than
// MaxBodyBytes, when the stop is seen after a block or at the end (see above), and when
// the watcher has given the fetch up. The time limits are kept by whoever
// watches Control (see TFetchWorker); WinInet gets them as its own
// time-outs too. Why it failed is left in Control.Outcome(). Raises nothing.
bool FetchToStream(const std::string& URL, TMemoryStream& Stream, TFetchControl& Control);

// FetchToStream with the named stop event "stopdownload.feeds.xml" and the
// default limits, nobody watching; the handles are closed on return.
bool DownloadToStream(const std::string& URL, TMemoryStream& Stream);

// The status check of an opened URL: HTTP answers pass only with status 200;
// other kinds of handle (FTP, say), and answers whose status cannot be read,
// pass unchecked.
bool IsResponseOK(HINTERNET hUrl);
