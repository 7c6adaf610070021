#include "download/MainThread.h"

#include "download/InternetUtils.h"
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

TDownloader::TDownloader()
    : StopEvent(StopEventName, true, false), FinishEvent(FinishEventName, true, false) {}

TDownloader::~TDownloader() {
    // The thread reads the fields; they must outlive it.
    WaitFor();
}

void TDownloader::Execute() {
    if (!URL.empty()) {
        try {
            TMemoryStream stream;
            Failed = true;
            if (DownloadToStream(URL, stream) && !StopEvent.IsSet()) {
                Failed = false;  // from here on only a raised error is a failure
                stream.Seek(0);
                // The document lives for this run only: its holder drops it if
                // an error ends the run, and the ordinary end tears it down.
                TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
                doc->LoadFromStream(stream);
                if (!StopEvent.IsSet()) {
                    Parser = FindDirectoryParser(*doc);
                    if (Parser && !Parser->Parse(*doc)) Parser = nullptr;
                }
                doc.Dispose();
            }
        } catch (...) {
            Failed = true;  // the toolkit's messages never reach the user
        }
        Cancelled = StopEvent.IsSet();
    }
    FinishEvent.SetEvent();
}
