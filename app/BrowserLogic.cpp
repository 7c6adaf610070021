/*
 * Turns the channel list's state and the user's input into plain results: a row order, header
 * images, panel and tip texts, a row number, clipboard text. TBrowserSort only records a click;
 * the rows move by a separate call of SortBrowserRows, which reorders the parser's list in place.
 * For the sidebar marks, TSubscribedSet files the tabs under NormalAddress and normalises each URL
 * asked for in the same way, so a changed tab list shows only after Assign has run again. The
 * titles and URLs it returns are what SubscribedTip puts into words. FindChannelRow leaves the
 * walk over the rows to FirstRowWhere, which knows nothing of channels.
 */
#include "app/BrowserLogic.h"

#include <algorithm>
#include <span>

#include "news/NewsDom.h"
#include "platform/FilePath.h"
#include "sidebar/Configuration.h"
#include "text/Ascii.h"
#include "xml/XUtils.h"

// The image of column 0 has to agree with the initial sort state (0, ascending). With no columns
// there is no image to set.
TBrowserSort::TBrowserSort(std::size_t columnCount) : images_(columnCount, kSortImageNone) {
    if (!images_.empty()) images_[0] = kSortImageAscending;
}

void TBrowserSort::AddColumn() { images_.push_back(kSortImageNone); }

// The direction survives a change of column: from (0, descending), a click on column 1 gives (1,
// descending), and a second click there gives (1, ascending).
void TBrowserSort::ColumnClick(uint8_t column) {
    if (column == sortColumn_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortColumn_ = column;
        for (int& image : images_) image = kSortImageNone;
    }
    // A column beyond the images still becomes the sort column; the test only keeps the write
    // inside the vector.
    if (column < images_.size())
        images_[column] = sortDescending_ ? kSortImageDescending : kSortImageAscending;
}

std::size_t BrowserColumnCount(const TFeedsParser& parser) { return parser.Folders.Empty() ? 2 : 3; }

void SortBrowserRows(TFeedsParser& parser, uint8_t column, bool descending) {
    // Without folders, even kFolderColumn goes to SortChannelRecList.
    if (column == kFolderColumn && !parser.Folders.Empty())
        SortChannelsByFolder(parser.Channels, parser.Folders, descending);
    else
        SortChannelRecList(parser.Channels, column, descending);
}

void SortChannelsByFolder(TChannelRecList& list, const TChannelFolders& folders, bool descending) {
    SortChannelsByFolder(list, folders, descending, CompareAsciiNoCase,
                         [](const TChannelRec& a, const TChannelRec& b) { return CompareAsciiNoCase(a.Title, b.Title); });
}

void SortChannelsByFolder(TChannelRecList& list, const TChannelFolders& folders, bool descending,
                          const TNameOrder& names, const TChannelOrder& titles) {
    // The folders' order once, then each record's folder looked up once:
    // the comparisons compare two numbers and, within a folder, two titles.
    const std::vector<std::uint32_t> ranks = folders.Ranks(names);
    struct TKey {
        std::uint32_t rank;
        TChannelRec* rec;
    };
    // The slots are the list's own pointers, so writing to them reorders the channels without
    // moving or copying a record.
    const std::span<TChannelRec*> slots = list.Slots();
    std::vector<TKey> keys;
    keys.reserve(slots.size());
    for (TChannelRec* rec : slots) keys.push_back({ranks[folders.FolderOf(*rec)], rec});
    // A smaller rank wins outright; titles are compared only within one folder. Equal rank and
    // equal title make neither come first, which leaves the pair to the stable sort.
    const auto before = [&titles](const TKey& a, const TKey& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return titles(*a.rec, *b.rec) < 0;
    };
    // Descending swaps the arguments instead of reversing the sorted result: a reversal would also
    // turn round the channels that compare equal, which are to keep their order.
    if (descending)
        std::stable_sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) { return before(b, a); });
    else
        std::stable_sort(keys.begin(), keys.end(), before);
    // The list is written only after the sort is done, so an order function that throws leaves it
    // as it was.
    for (std::size_t i = 0; i < keys.size(); ++i) slots[i] = keys[i].rec;
}

// Copies the format from left to right and replaces as it goes. With the value 5, "%d of %d, 10%%"
// becomes "5 of %d, 10%": the second "%d" is plain text once done is set.
std::string FormatCount(std::string_view format, long long value) {
    std::string out;
    out.reserve(format.size() + 20);
    bool done = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' as the last character has nothing after it to look at and is copied as it is.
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
    // The pointer tells whether a row is selected, not the text: a selected channel with an empty
    // URL still enables Subscribe and shows an empty panel instead of the hint.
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

namespace {

// A scheme starts with a letter; digits, '+', '-' and '.' count only after it.
bool IsSchemeChar(char c, bool first) {
    const bool letter = IsAsciiLetter(c);
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

}  // namespace

std::string NormalAddress(std::string_view url) {
    std::size_t colon = 0;
    while (colon < url.size() && IsSchemeChar(url[colon], colon == 0)) ++colon;
    // No scheme, or no ':' right after it: the text is its own key. "Host:81/x" does pass, with
    // "Host" read as the scheme, and becomes "host:81/x".
    if (colon == 0 || colon == url.size() || url[colon] != ':') return std::string(url);

    std::string scheme;
    for (char c : url.substr(0, colon)) scheme += AsciiLower(c);
    std::string_view rest = url.substr(colon + 1);
    // The fragment goes first, so the searches below need not stop at '#'. Without a '#', find
    // gives npos and substr keeps everything.
    rest = rest.substr(0, rest.find('#'));
    const bool web = scheme == "http" || scheme == "https";
    // http and https of one address are one channel.
    std::string out = web ? std::string("http:") : scheme + ":";
    // Without "//" there is no host to fold, so the rest stays as written.
    if (rest.substr(0, 2) != "//") return out.append(rest);

    rest.remove_prefix(2);
    // A query may follow the host directly, as in "//host?q", so '?' ends the authority as well as
    // '/'.
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view path = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    out += "//";
    // A user name keeps its case; only the host is the system's to fold.
    const std::size_t at = authority.rfind('@');
    // The last '@' is the divider, so an earlier one stays part of the user name.
    if (at != std::string_view::npos) {
        out.append(authority.substr(0, at + 1));
        authority.remove_prefix(at + 1);
    }
    // The port follows the last ':' that is not inside an IPv6 literal.
    std::string_view host = authority, port;
    // In "[::1]" a ']' follows the last ':', so there is no port; in "[::1]:80" none follows, and
    // the port is "80".
    const std::size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    for (char c : host) out += AsciiLower(c);
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    const bool defaultPort = port.empty() || (web && ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")));
    if (!defaultPort) out.append(":").append(port);
    // "http://host/" and "http://host" are one address, as are "/?q" and "?q".
    if (path.size() >= 1 && path[0] == '/' && (path.size() == 1 || path[1] == '?')) path.remove_prefix(1);
    return out.append(path);
}

void TSubscribedSet::Assign(const TPointerList& tabs) {
    std::unordered_map<std::string, TTabs> byAddress;
    for (std::size_t i = 0; i < tabs.Count(); ++i) {
        const TSidebarTab& tab = tabs[i];
        // A tab without an address must not be filed, or such tabs would share one entry under the
        // empty key.
        if (tab.URL.empty()) continue;
        // Tabs with one normal address share an entry. Both vectors grow together, so index i in
        // each belongs to the same tab.
        TTabs& entry = byAddress[NormalAddress(tab.URL)];
        entry.titles.push_back(tab.Title);
        entry.urls.push_back(tab.URL);
    }
    tabsByAddress_.swap(byAddress);  // the old set stays whole if building the new one fails
}

// The pointer leads into the map, so it and what Titles and URLs return hold only until the next
// Assign.
const TSubscribedSet::TTabs* TSubscribedSet::Find(std::string_view url) const {
    if (url.empty()) return nullptr;
    const auto it = tabsByAddress_.find(NormalAddress(url));
    return it == tabsByAddress_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* TSubscribedSet::Titles(std::string_view url) const {
    const TTabs* tabs = Find(url);
    return tabs ? &tabs->titles : nullptr;
}

const std::vector<std::string>* TSubscribedSet::URLs(std::string_view url) const {
    const TTabs* tabs = Find(url);
    return tabs ? &tabs->urls : nullptr;
}

std::string SubscribedTip(const std::vector<std::string>& titles, const std::vector<std::string>& urls,
                          std::string_view rowURL) {
    std::string tip = SubscribedTip(titles);
    // Each address once, in tab order; said only when one of them is not
    // the row's own.
    std::vector<const std::string*> distinct;
    // The comparison is of the exact texts, not of normal addresses: a tab that differs from the
    // row only in the case of the host is still named in the tip.
    bool other = false;
    for (const std::string& u : urls) {
        other |= u != rowURL;
        bool seen = false;
        for (const std::string* d : distinct) seen |= *d == u;
        if (!seen) distinct.push_back(&u);
    }
    if (!other) return tip;
    constexpr std::size_t kNamed = 3;
    tip += distinct.size() == 1 ? ", at " : ", at the addresses ";
    // Two addresses read "a and b", three "a, b and c", and five "a, b, c and 2 more": with more
    // than three, the " and " is left for the count.
    for (std::size_t i = 0; i < distinct.size() && i < kNamed; ++i) {
        if (i > 0) tip += i + 1 == std::min(distinct.size(), kNamed) && distinct.size() <= kNamed ? " and " : ", ";
        tip += *distinct[i];
    }
    if (distinct.size() > kNamed) tip += " and " + std::to_string(distinct.size() - kNamed) + " more";
    return tip;
}

// For the tabs A, B, A the tip ends in: in 3 tabs: "A" twice and "B". The number of tabs counts
// repeats, while the list names each title once.
std::string SubscribedTip(const std::vector<std::string>& titles) {
    const auto quoted = [](const std::string& t) { return "\"" + t + "\""; };
    if (titles.size() == 1) return "Already in the sidebar as " + quoted(titles.front());

    // Each title once, in the order of its first tab, with how many tabs use it.
    std::vector<std::pair<const std::string*, std::size_t>> distinct;
    // The entries point into titles instead of copying; titles outlives them.
    for (const std::string& t : titles) {
        auto it = distinct.begin();
        while (it != distinct.end() && *it->first != t) ++it;
        if (it == distinct.end()) distinct.emplace_back(&t, 1);
        else ++it->second;
    }
    // A tip is a line or two: name a few titles and count the rest.
    constexpr std::size_t kNamed = 5;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < distinct.size() && i < kNamed; ++i) {
        std::string part = quoted(*distinct[i].first);
        if (distinct[i].second == 2) part += " twice";
        else if (distinct[i].second > 2) part.append(" ").append(std::to_string(distinct[i].second)).append(" times");
        parts.push_back(std::move(part));
    }
    // The rest counts distinct titles, not tabs. Seven titles give five names and "2 more", which
    // as the last part gets the " and ".
    if (distinct.size() > kNamed) parts.push_back(std::to_string(distinct.size() - kNamed) + " more");

    std::string tip = "Already in the sidebar in " + std::to_string(titles.size()) + " tabs: ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) tip += i + 1 == parts.size() ? " and " : ", ";
        tip += parts[i];
    }
    return tip;
}

int FindChannelRow(const TChannelRecList& rows, std::string_view text, bool partial, int start, bool wrap) {
    return FirstRowWhere(rows.Count(), start, wrap, [&](int row) {
        const std::string_view title = rows[row].Title;
        // The length is tested first because substr cuts a shorter title without complaint.
        if (partial) {
            return title.size() >= text.size() &&
                   news_dom::SameAsciiText(std::string_view(title).substr(0, text.size()), text);
        }
        return news_dom::SameAsciiText(title, text);
    });
}

// With 10 rows, start 7 and wrap, the order is 7 to 9, then 0 to 6, so no row is tried twice. A
// start outside the rows becomes 0, which leaves the second loop nothing to do; with no rows the
// answer is -1.
int FirstRowWhere(int count, int start, bool wrap, const std::function<bool(int row)>& matches) {
    if (start < 0 || start >= count) start = 0;
    for (int row = start; row < count; ++row)
        if (matches(row)) return row;
    if (wrap)
        for (int row = 0; row < start; ++row)
            if (matches(row)) return row;
    return -1;
}

std::string ClipboardHtml(std::string_view title, std::string_view url) {
    // The header gives byte offsets into the whole text, each written with
    // ten digits, so its length is known before the numbers are.
    const auto offset = [](std::size_t n) {
        // Padding with zeros keeps each number at ten characters, as in 0000000105; a longer
        // number would not be cut.
        const std::string digits = std::to_string(n);
        return std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
    };
    const auto headerWith = [&](std::size_t startHtml, std::size_t endHtml, std::size_t startFragment,
                                std::size_t endFragment) {
        return "Version:0.9\r\nStartHTML:" + offset(startHtml) + "\r\nEndHTML:" + offset(endHtml) +
               "\r\nStartFragment:" + offset(startFragment) + "\r\nEndFragment:" + offset(endFragment) +
               "\r\n";
    };
    const std::string before = "<html><body>\r\n<!--StartFragment-->";
    const std::string fragment =
        "<a href=\"" + XmlEscape(url) + "\">" + XmlEscape(title.empty() ? url : title) + "</a>";
    const std::string after = "<!--EndFragment-->\r\n</body></html>";

    // A header full of zeros is as long as the final one, so its size is the offset at which the
    // HTML starts. The other offsets add up the parts in the order in which they are joined below.
    // The fragment's two offsets enclose the link alone, without the marker comments.
    const std::size_t startHtml = headerWith(0, 0, 0, 0).size();
    const std::size_t startFragment = startHtml + before.size();
    const std::size_t endFragment = startFragment + fragment.size();
    const std::size_t endHtml = endFragment + after.size();
    return headerWith(startHtml, endHtml, startFragment, endFragment) + before + fragment + after;
}
