#pragma once
// The downloader thread: fetches the channel directory, builds the document,
// lets the first directory parser that accepts it fill its channel list, and
// reports in three results before it signals the finish event.
#include <memory>
#include <string>

#include "platform/Event.h"
#include "platform/Thread.h"

class TFeedsParser;
struct TDownloadState;

class TDownloader : public platform::TThread {
public:
    // Suspended; write URL, then Resume. Destruction waits for a started
    // thread to end (unless it was abandoned), then releases the events.
    TDownloader();

    // The work's fields live in a state that the running thread shares, so a
    // thread that is abandoned and wakes late still writes into its own
    // memory. These are the names the main flow reads and writes them by.
    platform::TEvent& StopEvent;    // "stopdownload.feeds.xml"; signalled by Cancel
    platform::TEvent& FinishEvent;  // "stopeddownload.feeds.xml"; signalled last by the thread
    // The parser that accepted and parsed the document (owned by the
    // registry), or nullptr. Read only when Failed is false.
    TFeedsParser*& Parser;
    std::string& URL;
    bool& Failed;     // the download failed or an error was raised
    bool& Cancelled;  // the stop event was signalled when the work ended

private:
    explicit TDownloader(const std::shared_ptr<TDownloadState>& state);
    std::shared_ptr<TDownloadState> state_;
};
