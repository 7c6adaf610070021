#include "app/BrowserLogic.h"

#include "platform/FilePath.h"
#include "sidebar/Configuration.h"

TBrowserSort::TBrowserSort(std::size_t columnCount) : images_(columnCount, kSortImageNone) {
    if (!images_.empty()) images_[0] = kSortImageAscending;
}

void TBrowserSort::ColumnClick(uint8_t column) {
    if (column == sortColumn_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortColumn_ = column;
        for (int& image : images_) image = kSortImageNone;
    }
    if (column < images_.size())
        images_[column] = sortDescending_ ? kSortImageDescending : kSortImageAscending;
}

std::string FormatCount(std::string_view format, long long value) {
    std::string out;
    out.reserve(format.size() + 20);
    bool done = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'd' && !done) {
                out += std::to_string(value);
                done = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

TBrowserStatus BrowserStatus(std::size_t channelCount, const std::string* selectedURL,
                             std::string_view countFormat, std::string_view hint) {
    TBrowserStatus s;
    s.SubscribeEnabled = selectedURL != nullptr;
    s.ChannelsText = FormatCount(countFormat, static_cast<long long>(channelCount));
    s.SelectionText = selectedURL ? *selectedURL : std::string(hint);
    return s;
}

bool AddFeedsOKEnabled(std::string_view title, std::string_view url) {
    return !title.empty() && !url.empty();
}

std::string HelpTopicPath(std::string_view sidebarPath) {
    // The help file's rule knows '\' and ':' only: a '/' in the registered
    // path is part of a name here.
    return platform::ExtractFilePath(sidebarPath, "\\:") + "Tallyhost.chm::/HOWTObrowsefeeds.htm";
}

void SubscribeChannel(TConfiguration& config, const std::string& title, const std::string& url) {
    config.Tabs.Add(TSidebarTab{title, url, std::string(), true});
    config.Save(true, false);
}
