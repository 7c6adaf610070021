#include "app/BrowserRows.h"

#include <algorithm>
#include <utility>

#include "app/BrowserLogic.h"
#include "text/Ascii.h"
#include "text/HtmlText.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

namespace {

std::wstring WideOfUtf8(std::string_view text) {
    std::u32string cps;
    cps.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) cps.push_back(NextCodePoint(text, i));
    return WideOfCodePoints(cps);
}

int Sign(int value) { return (value > 0) - (value < 0); }

// What follows the ASCII parts, by the system's order (by code units when
// there is none).
int CompareBeyond(std::wstring_view a, std::wstring_view b, const TTextOrder& order) {
    if (order) return Sign(order(a, b));
    return Sign(a.compare(b));
}

}  // namespace

std::string BrowserCellText(std::string_view text) { return SingleLine(DecodeReferences(text)); }

TShownText::TShownText(std::string_view utf8) : TShownText(WideOfUtf8(utf8)) {}

TShownText::TShownText(std::wstring wide) : Text(std::move(wide)) {
    while (AsciiPart < Text.size() && static_cast<std::uint32_t>(Text[AsciiPart]) < 0x80) ++AsciiPart;
}

int CompareShownText(const TShownText& a, const TShownText& b, const TTextOrder& order) {
    const std::size_t n = std::min(a.AsciiPart, b.AsciiPart);
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = a.Text[i], y = b.Text[i];
        if (x == y) continue;
        const int cx = AsciiUpper(x), cy = AsciiUpper(y);
        if (cx != cy) return cx - cy;
    }
    const bool aEnds = n == a.Text.size(), bEnds = n == b.Text.size();
    if (aEnds || bEnds) return aEnds == bEnds ? 0 : (aEnds ? -1 : 1);
    // Both go on: ASCII before what lies beyond it.
    const bool aBeyond = n == a.AsciiPart, bBeyond = n == b.AsciiPart;
    if (aBeyond != bBeyond) return aBeyond ? 1 : -1;
    return CompareBeyond(std::wstring_view(a.Text).substr(n), std::wstring_view(b.Text).substr(n), order);
}

bool ShownTextStartsWith(const TShownText& text, const TShownText& typed, const TTextOrder& order) {
    if (typed.Text.empty()) return true;
    const std::size_t n = std::min(text.AsciiPart, typed.AsciiPart);
    for (std::size_t i = 0; i < n && i < typed.Text.size(); ++i)
        if (AsciiUpper(text.Text[i]) != AsciiUpper(typed.Text[i])) return false;
    if (n >= typed.Text.size()) return true;
    if (n >= text.Text.size()) return false;
    const bool textBeyond = n == text.AsciiPart, typedBeyond = n == typed.AsciiPart;
    if (textBeyond != typedBeyond) return false;
    const std::wstring_view rest = std::wstring_view(typed.Text).substr(n);
    return CompareBeyond(std::wstring_view(text.Text).substr(n, rest.size()), rest, order) == 0;
}

TBrowserRows::TBrowserRows(TTextOrder order, TTextReading reading)
    : order_(std::move(order)), reading_(std::move(reading)) {}

std::string TBrowserRows::CellText(std::string_view text) const {
    return BrowserCellText(reading_ ? reading_(text) : std::string(text));
}

void TBrowserRows::Assign(const TChannelRecList& records) {
    std::vector<TShownRow> rows;
    std::unordered_map<const TChannelRec*, std::size_t> byRecord;
    const int count = records.Count();
    rows.reserve(static_cast<std::size_t>(count));
    byRecord.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TChannelRec& rec = records[i];
        byRecord.emplace(&rec, rows.size());
        rows.push_back({Shown(rec.Title), Shown(rec.Description)});
    }
    rows_.swap(rows);
    byRecord_.swap(byRecord);
}

const TShownRow& TBrowserRows::Of(const TChannelRec& rec) const {
    static const TShownRow kNone;
    const auto it = byRecord_.find(&rec);
    return it == byRecord_.end() ? kNone : rows_[it->second];
}

void TBrowserRows::Sort(TFeedsParser& parser, std::uint8_t column, bool descending) const {
    const auto byTitle = [this](const TChannelRec& a, const TChannelRec& b) {
        return CompareShownText(Of(a).Title, Of(b).Title, order_);
    };
    if (column == kFolderColumn && !parser.Folders.Empty()) {
        const auto byName = [this](std::string_view a, std::string_view b) {
            return CompareShownText(Shown(a), Shown(b), order_);
        };
        return SortChannelsByFolder(parser.Channels, parser.Folders, descending, byName, byTitle);
    }
    TChannelOrder order;
    // Descending compares the other way round, as the records' own
    // comparators do, so that equal texts meet the same steps.
    if (column == 0)
        order = descending ? TChannelOrder([byTitle](const TChannelRec& a, const TChannelRec& b) { return byTitle(b, a); })
                           : TChannelOrder(byTitle);
    else
        order = [this, descending](const TChannelRec& a, const TChannelRec& b) {
            const TShownText &x = Of(a).Description, &y = Of(b).Description;
            return descending ? CompareShownText(y, x, order_) : CompareShownText(x, y, order_);
        };
    SortChannelRecList(parser.Channels, order);
}

int TBrowserRows::Find(const TChannelRecList& rows, std::wstring_view text, bool partial, int start,
                       bool wrap) const {
    const TShownText typed{std::wstring(text)};
    return FirstRowWhere(rows.Count(), start, wrap, [&](int row) {
        const TShownText& title = Of(rows[row]).Title;
        return partial ? ShownTextStartsWith(title, typed, order_) : CompareShownText(title, typed, order_) == 0;
    });
}
