#pragma once
// The channel preview: a modeless window that downloads one channel of the
// directory on a worker thread of its own, reads it with the channel parsers
// and shows its title, description and items as a feed reader does (plain
// text, dates in the user's local time, a sortable list and a reading pane
// with the selected item whole), or says in the window why there is nothing
// to show. Enter or a double click opens an item's http or https link in the
// default browser; Subscribe subscribes the channel as the browser's Enter
// does. Closing it cancels its download and frees everything.
//
// The download has a private stop signal: it never opens, signals or waits
// on the directory download's named events, so a preview and a directory
// download in any instance cannot stop each other. The worker only fetches;
// the body is read on the GUI thread, which owns the parser registry (see
// ReadChannel), once the worker has finished.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/PreviewLogic.h"
#include "app/PreviewRes.h"
#include "app/PreviewRows.h"
#include "download/FetchWatch.h"
#include "platform/Forms.h"

class TFetchWorker;

class TfrmPreview : public platform::TForm {
public:
    // The channel as the directory lists it (its Title and URL, ANSI).
    TfrmPreview(std::string title, std::string url, const TFetchLimits& limits = {});
    ~TfrmPreview() override;

    // Subscribe: runs the browser's subscription for this channel. Without
    // one the button is disabled.
    std::function<void(const std::string& title, const std::string& url)> OnSubscribe;
    // The window was closed (it is hidden now): whoever holds it frees it
    // later, outside this window's own handlers.
    std::function<void(TfrmPreview&)> OnClosed;
    // Opens a link in its safe form (OpenableWebLink), exactly as the status
    // line shows it; false when it could not be opened.
    // OpenInDefaultBrowser unless replaced.
    std::function<bool(const std::wstring& link)> OpenLink;
    // Where the download comes from: a started fetch of the URL that someone
    // else may watch too (the browser's check of the same channel), so that
    // one channel is not fetched twice at once. Unless set, the preview
    // starts a fetch of its own. Closing the preview gives up only a fetch
    // that nobody else watches.
    std::function<std::shared_ptr<TFetchWorker>(const std::string& url)> ShareFetch;

    const std::string& ChannelTitle() const noexcept { return title_; }
    const std::string& ChannelURL() const noexcept { return url_; }
    // What Subscribe subscribes: the directory's address, or where a
    // permanent move led, or the channel a page named.
    const std::string& SubscribeURL() const noexcept { return subscribeUrl_; }
    // True while the window offers the channels a page names, to choose one.
    bool Choosing() const noexcept { return !choices_.empty(); }
    // True while the download runs.
    bool Loading() const noexcept { return static_cast<bool>(fetch_); }
    // True once the channel was read and is shown.
    bool Shown() const noexcept { return shown_; }

    // The text the preview shows, decoded (for the window and for tests).
    const std::wstring& TitleText() const noexcept { return titleText_; }

    // What the download holds, for a test that checks it is all let go: the
    // state the window shares with the worker (it expires once both have
    // dropped it), and the worker's thread while the download runs (null
    // otherwise).
    std::weak_ptr<const void> FetchState() const noexcept;
    HANDLE WorkerThread() const noexcept;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormResize(int clientWidth, int clientHeight) override;
    bool FormCloseQuery() override;
    bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    // Fetches `fetching_`.
    void StartFetch();
    // The page named its channels: previews the one, or offers the choice.
    void FollowPage(const TPreviewContent& page, const TChannelOutcome& outcome);
    void ShowChoices(const std::vector<TNamedChannel>& channels, const TChannelOutcome& outcome);
    // Previews the channel a page names, saying so (`note`).
    void PreviewNamed(const std::string& address, std::string note);
    // Looks at the download: its progress, its end, or a limit that passed.
    void WatchFetch();
    // Gives the download up, whatever it is doing; the worker finds nothing
    // of this window when it wakes.
    void StopFetch();
    void ShowChannel(const TPreviewContent& content);
    void ShowFailure(const std::string& why);
    void SetStatus(const std::string& text);
    void LoadingEnded();

    void btnCancelClick();
    void btnSubscribeClick();
    void OpenSelected();
    LRESULT lvItemsDblClick(NMHDR& n);
    LRESULT lvItemsChange(NMHDR& n);
    LRESULT lvItemsRangeChange(NMHDR& n);
    LRESULT lvItemsColumnClick(NMHDR& n);
    // The list holds no text of its own: its cells come from the rows.
    LRESULT lvItemsDataW(NMHDR& n);
    LRESULT lvItemsData(NMHDR& n);
    // A cell the list asks for, from the model (LVITEMW or LVITEMA).
    template <class TItem>
    void FillCell(TItem& item) const;
    // Typing finds a row by its title, in the order shown.
    LRESULT lvItemsFindW(NMHDR& n);
    LRESULT lvItemsFind(NMHDR& n);
    int FindRow(const std::wstring& text, UINT flags, int start) const;
    // The row under the selection; null when none is selected.
    const TPreviewRow* SelectedRow() const;
    // The title column takes the width the others leave in the list.
    void FitColumns();
    // The date column takes the width its texts need.
    void FitDateColumn();
    // The height the status line needs for its whole text at `width`.
    int StatusHeight(int width) const;
    // The pane shows the selected item, or the channel when none is.
    void ShowPane();
    HWND lvItems() const { return Item(IDC_PVITEMS); }

    const std::string title_;
    const std::string url_;
    const TFetchLimits limits_;
    // The address fetched now: url_, or the channel its page named.
    std::string fetching_;
    std::string subscribeUrl_;
    // Said before the channel's status: the page that named it.
    std::string pageNote_;
    // A page's channels, while the list offers them; a page is followed once.
    std::vector<TNamedChannel> choices_;
    bool pageFollowed_ = false;
    std::shared_ptr<TFetchWorker> fetch_;  // while the download runs
    bool shown_ = false;
    bool closed_ = false;
    std::wstring titleText_;
    // The items, in the order the list shows them.
    TPreviewRows rows_;
    std::wstring channelText_;
    int statusHeight_ = 0;  // what the status line's text needs
};
