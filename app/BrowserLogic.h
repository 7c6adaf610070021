#pragma once
// What the channel browser window decides without a screen: the sort state
// and the header images it shows, the status-bar texts, the subscribe
// dialog's OK rule, the help topic path, which rows are subscribed already,
// the row that typing finds and what Copy puts on the clipboard. The window
// calls these and redraws; tests call them directly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "news/XMLNews.h"

class TConfiguration;
class TPointerList;

// Header images of the sort triangles (indices into ilSortTypes).
constexpr int kSortImageNone = -1;
constexpr int kSortImageAscending = 0;
constexpr int kSortImageDescending = 1;
// The mark of a row whose channel is in the sidebar already: the image after
// the two triangles in the same list (the header never shows it).
constexpr int kSubscribedImage = 2;

// Sort state of the channel list: (SortColumn, SortDescending) with the image
// each column header shows. Starts at (0, false) with "Name" showing image 0.
class TBrowserSort {
public:
    explicit TBrowserSort(std::size_t columnCount = 2);

    uint8_t SortColumn() const noexcept { return sortColumn_; }
    bool SortDescending() const noexcept { return sortDescending_; }
    // Header image of a column: kSortImageNone, ...Ascending or ...Descending.
    int HeaderImage(std::size_t column) const { return images_.at(column); }
    std::size_t ColumnCount() const noexcept { return images_.size(); }

    // A click on a column header: the same column flips the direction; another
    // column becomes the sort column in the direction the old one had, and only
    // it shows an image.
    void ColumnClick(uint8_t column);
    // A column added at the end (the Status column, once a check ran): the
    // sort state stays, and the new column shows no image.
    void AddColumn();

private:
    uint8_t sortColumn_ = 0;
    bool sortDescending_ = false;
    std::vector<int> images_;
};

// The columns of the list: Name (0) and Description (1) always, and Folder
// (kFolderColumn) when the directory has folders; Folder is shown between
// the two.
constexpr uint8_t kFolderColumn = 2;
// How many columns the list shows for this directory.
std::size_t BrowserColumnCount(const TFeedsParser& parser);

// Reorders the rows as a header click asks: Name and Description exactly as
// SortChannelRecList does; Folder by SortChannelsByFolder.
void SortBrowserRows(TFeedsParser& parser, uint8_t column, bool descending);

// Reorders the list by folder path, the channels of one folder by title
// (names and titles compared as the Name sort compares, a-z folded; a
// channel at the top, without a folder, first; a folder before the folders
// inside it), the whole order reversed when descending. Channels with the
// same folder and title keep their order.
void SortChannelsByFolder(TChannelRecList& list, const TChannelFolders& folders, bool descending);
// The same with the orders of the folders' names and of the titles given
// (negative: the first comes first).
using TNameOrder = std::function<int(std::string_view, std::string_view)>;
void SortChannelsByFolder(TChannelRecList& list, const TChannelFolders& folders, bool descending,
                          const TNameOrder& names, const TChannelOrder& titles);


// The two status-bar panels and the Subscribe item's state.
struct TBrowserStatus {
    bool SubscribeEnabled = false;
    std::string ChannelsText;   // first panel: the count
    std::string SelectionText;  // second panel: the selected URL or the hint
};

// countFormat is the "%d channels" string; selectedURL is null when no row is
// selected.
TBrowserStatus BrowserStatus(std::size_t channelCount, const std::string* selectedURL,
                             std::string_view countFormat, std::string_view hint);

// Replaces the first "%d" of a format loaded from the string table with the
// number ("%%" becomes "%"). Only this one conversion is understood, so a
// string resource can never make us read arguments that are not there.
std::string FormatCount(std::string_view format, long long value);

// The subscribe dialog accepts only when both boxes hold a character (blanks
// count).
bool AddFeedsOKEnabled(std::string_view title, std::string_view url);

// The help topic inside the sidebar's help file, beside the sidebar's DLL:
// the directory part of sidebarPath (up to its last '\' or ':') and the fixed
// topic.
std::string HelpTopicPath(std::string_view sidebarPath);

// A subscription: the channel becomes the last tab {title, url, no
// customisation page, XML}, and the whole tab list is saved; the current tab
// is left alone. A failed save raises, and the new tab stays in the list.
void SubscribeChannel(TConfiguration& config, const std::string& title, const std::string& url);

// The form in which two addresses of one channel are equal: the scheme and
// the host in lower case, the default port (80 for http, 443 for https)
// dropped, a "/" that is the whole path dropped, the fragment dropped; http
// and https count as one. The path and the query stay as written (a server
// may tell their cases apart). A text without a scheme stays as it is.
std::string NormalAddress(std::string_view url);

// The sidebar's tabs by URL: which channels are in the sidebar already, and
// under which titles and addresses (the sidebar allows the same channel
// twice). A row and a tab match when their URLs have the same NormalAddress:
// an address written with another case in the host, an explicit default
// port, a fragment, or https for http, is the same channel. An empty URL
// matches nothing.
class TSubscribedSet {
public:
    // Replaces the set by the tabs' URLs and titles, in tab order.
    void Assign(const TPointerList& tabs);
    // The titles of the tabs that show `url`, in tab order; null when none does.
    const std::vector<std::string>* Titles(std::string_view url) const;
    // The URLs of those tabs, as the tabs hold them, in the same order.
    const std::vector<std::string>* URLs(std::string_view url) const;
    bool Contains(std::string_view url) const { return Titles(url) != nullptr; }

private:
    struct TTabs {
        std::vector<std::string> titles, urls;
    };
    const TTabs* Find(std::string_view url) const;
    std::unordered_map<std::string, TTabs> tabsByAddress_;
};

// The info tip of a row that is in the sidebar already: under which title,
// or under which titles when there are several tabs (a title that several of
// them share is named once, with how often). `titles` is not empty.
std::string SubscribedTip(const std::vector<std::string>& titles);
// The same for the row whose URL is `rowURL`, the tabs' URLs beside their
// titles: where a tab holds the channel under another address (https for
// the row's http, say), the tip says which address is subscribed.
std::string SubscribedTip(const std::vector<std::string>& titles, const std::vector<std::string>& urls,
                          std::string_view rowURL);

// The row that the list view's find request names, or -1: the first row at
// or after `start` (in the list's order, which is the current sort order)
// whose Title equals `text`, or with `partial` starts with it; with `wrap`
// the search goes on from the top up to `start`. Letters compare as the sort
// compares them: a-z and A-Z alike, no other character folded. A `start`
// outside the rows starts at the top.
int FindChannelRow(const TChannelRecList& rows, std::string_view text, bool partial, int start, bool wrap);
// The search itself, of the first of `count` rows that `matches`, from
// `start` (the top when outside them), with `wrap` from the top up to it.
int FirstRowWhere(int count, int start, bool wrap, const std::function<bool(int row)>& matches);

// The clipboard's "HTML Format" for a channel: a link to `url` whose text is
// `title` (the URL when the title is empty), with the header of byte offsets
// that format asks for. Both strings are UTF-8 and are escaped here.
std::string ClipboardHtml(std::string_view title, std::string_view url);
