#pragma once
// The downloader thread: fetches the channel directory, builds the document,
// lets the first directory parser that accepts it fill its channel list, and
// reports in three results before it signals the finish event.
#include <string>

#include "platform/Event.h"
#include "platform/Thread.h"

class TFeedsParser;

class TDownloader : public platform::TThread {
public:
    // Suspended; write URL, then Resume.
    TDownloader();
    // Waits for the thread to end, then releases the events.
    ~TDownloader() override;

    platform::TEvent StopEvent;    // "stopdownload.feeds.xml"; signalled by Cancel
    platform::TEvent FinishEvent;  // "stopeddownload.feeds.xml"; signalled last by Execute
    // The parser that accepted and parsed the document (owned by the
    // registry), or nullptr. Read only when Failed is false.
    TFeedsParser* Parser = nullptr;
    std::string URL;
    bool Failed = false;     // the download failed or an error was raised
    bool Cancelled = false;  // the stop event was signalled when the work ended

protected:
    void Execute() override;
};
