#pragma once
// The channel browser window: the channels of the downloaded directory in a
// sortable list; Subscribe appends the selected channel as a new sidebar tab
// and tells every other window to reload the tab list. Rows already in the
// sidebar carry a mark and say under which title in their tip; typing a
// name's first letters selects it; Ctrl+C copies the selected channel;
// Preview (Ctrl+P) opens a preview window of the selected channel.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/BrowserLogic.h"
#include "app/BrowserRows.h"
#include "app/ChannelCheck.h"
#include "app/BrowserRes.h"
#include "download/FetchWatch.h"
#include "platform/Forms.h"
#include "platform/Handles.h"

class TChannelChecker;
class TConfiguration;
class TFeedsParser;
class THiddenWindow;
class TfrmPreview;
struct TChannelRec;

class TfrmBrowser : public platform::TForm {
public:
    TfrmBrowser();
    ~TfrmBrowser() override;

    // The parser that holds the channel list; set by the main flow between
    // creation and showing. Not owned.
    TFeedsParser* Parser = nullptr;

    uint8_t SortColumn() const noexcept { return sort_.SortColumn(); }
    bool SortDescending() const noexcept { return sort_.SortDescending(); }
    TConfiguration& Configuration() const { return *configuration_; }
    // Whether mnuSubscribe and mnuPreview are enabled (a row is selected).
    bool SubscribeEnabled() const noexcept { return selectionActive_; }
    bool PreviewEnabled() const noexcept { return selectionActive_; }

    // The open previews, oldest first. Several may be open at once, each
    // with its own download; a closed one is freed as soon as its close has
    // been handled.
    std::size_t PreviewCount() const noexcept { return previews_.size(); }
    TfrmPreview& PreviewAt(std::size_t i) const { return *previews_.at(i); }
    // The limits of the previews' downloads and of the checks' (tests make
    // them short).
    TFetchLimits PreviewLimits;
    // The longest a check of one channel may take as a whole.
    uint32_t CheckTimeMs = kCheckTimeMs;

    // The checks of channels (Check channels, F5): their health, for as long
    // as the window lives. The Status column is shown once a check ran; its
    // column index, -1 before.
    // Made when the window is first shown, with the limits set by then;
    // null before.
    const TChannelChecker* Checker() const noexcept { return checker_.get(); }
    int StatusColumn() const noexcept { return statusColumn_; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void FormResize(int clientWidth, int clientHeight) override;
    bool FormContextMenu(HWND target, int x, int y) override;
    bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    LRESULT lvBrowserData(NMHDR& n);
    LRESULT lvBrowserDataW(NMHDR& n);
    LRESULT lvBrowserColumnClick(NMHDR& n);
    LRESULT lvBrowserChange(NMHDR& n);
    LRESULT lvBrowserDblClick(NMHDR& n);
    LRESULT lvBrowserInfoTip(NMHDR& n);
    LRESULT lvBrowserInfoTipW(NMHDR& n);
    LRESULT lvBrowserFindItem(NMHDR& n);
    LRESULT lvBrowserFindItemW(NMHDR& n);
    void mnuSubscribeClick();
    // The subscription of a channel, from the list or from a preview: the
    // dialog, the new tab saved, the marks, the notice to every window.
    void Subscribe(const std::string& title, const std::string& url);
    void mnuPreviewClick();
    void PreviewClosed(TfrmPreview* preview);
    // Ctrl+C: the selected channel onto the clipboard; nothing when none is.
    void CopySelected();
    void mnuHelpClick();
    void mnuAboutClick();
    void ConfigurationChanged(THiddenWindow& sender);

    // The check of channels: the selected rows, or those in view when none
    // is; its timer looks at the fetches, as a preview's does.
    void mnuCheckClick();
    void SelectAll();
    std::vector<std::string> ChannelsToCheck() const;
    void WatchChecks();
    void KeepWatchingChecks();
    void AddStatusColumn();
    // The Status cell of a row, and what its tip adds ("" when unchecked).
    std::string StatusCell(const TChannelRec* rec) const;
    std::string HealthTip(int index) const;
    // The tip of a row: its marks and its health.
    std::string RowTip(int index) const;

    // The Folder column, for a directory with folders (when it is shown).
    void AddFolderColumn();
    void SortChannels();
    void UpdateStatus();
    // The marks follow the configuration's tab list: call after it changed.
    void RefreshMarks();
    // The tip of a row in the sidebar already; "" for any other row.
    std::string MarkTip(int index) const;
    int FindRow(const std::wstring& text, UINT flags, int start) const;
    void ApplyHeaderImages();
    void ActivateSubscribe();  // the menu item as if chosen: nothing when disabled
    void PopupAt(int x, int y);
    int ChannelCount() const;
    int SelectedIndex() const;
    const TChannelRec* RecordAt(int index) const;
    HWND lvBrowser() const { return Item(IDC_LVBROWSER); }
    HWND sbStatus() const { return Item(IDC_SBSTATUS); }

    TBrowserSort sort_;
    // The records' cells, made when the window is shown.
    TBrowserRows rows_;
    TSubscribedSet subscribed_;
    std::unique_ptr<TConfiguration> configuration_;
    std::unique_ptr<THiddenWindow> hiddenWindow_;
    platform::TImageList ilSortTypes_;
    platform::TMenu pmBrowserMenu_;
    HMENU pmBrowser_ = nullptr;  // the popup inside pmBrowserMenu_
    // What UpdateStatus last gave Subscribe and Preview (the menu shows it).
    bool selectionActive_ = false;
    // The status bar's two string resources, loaded when first shown.
    std::string channelCountFormat_, hint_;
    std::vector<platform::FormPtr<TfrmPreview>> previews_;
    std::unique_ptr<TChannelChecker> checker_;
    int statusColumn_ = -1;
    bool watchingChecks_ = false;
};

// The two 16x16 masked sort triangles: image 0 points up (ascending), image 1
// down (descending).
platform::TImageList CreateSortImages();
// Adds the mark of a subscribed row to those images, as kSubscribedImage: a
// 16x16 masked tick.
void AddSubscribedImage(HIMAGELIST images);
