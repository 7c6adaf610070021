#pragma once
// The progress window shown while the downloader works: a system animation,
// a note that the download can take minutes, and Cancel. Cancel, confirmed,
// signals the named stop event; closing the window marks the application as
// ending, so no browser window follows.
#include <memory>

#include "platform/Event.h"
#include "platform/Forms.h"
#include "platform/Library.h"

class TfrmFeedsLoader : public platform::TForm {
public:
    TfrmFeedsLoader();

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    void btnCancelClick();

    std::unique_ptr<platform::TEvent> StopEvent;  // "stopdownload.feeds.xml"
    platform::TLibrary AnimationModule;            // "shdocvw.dll", holds the clip
};
