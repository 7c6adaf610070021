/*
 * Prepares the channels' texts as the list shows them, and sorts and searches by those instead of
 * the records' raw texts. Assign makes the cells of each record once and files them under the
 * record's address, so Of still finds them after Sort has reordered the list. It has to run again
 * when records are replaced or their texts change. Comparisons take the leading ASCII part here,
 * with case folded, and leave only the rest to the given order or to sort keys made beforehand.
 * Where the cells equal the held texts, Sort uses the records' own comparators.
 */
#include "app/BrowserRows.h"

#include <algorithm>
#include <utility>

#include "app/BrowserLogic.h"
#include "text/Ascii.h"
#include "text/HtmlText.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

namespace {

// NextCodePoint moves i forward itself, so the loop has no step of its own. The byte count is
// enough room, as no code point takes less than one byte.
std::wstring WideOfUtf8(std::string_view text) {
    std::u32string cps;
    cps.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) cps.push_back(NextCodePoint(text, i));
    return WideOfCodePoints(cps);
}

// Brings an order's result down to -1, 0 or 1, whatever size of number it returns.
int Sign(int value) { return (value > 0) - (value < 0); }

// What follows the ASCII parts, by the system's order (by code units when
// there is none).
int CompareBeyond(std::wstring_view a, std::wstring_view b, const TTextOrder& order) {
    if (order) return Sign(order(a, b));
    return Sign(a.compare(b));
}

}  // namespace

// References are decoded first, so the characters they stand for pass through SingleLine too.
std::string BrowserCellText(std::string_view text) { return SingleLine(DecodeReferences(text)); }

TShownText::TShownText(std::string_view utf8) : TShownText(WideOfUtf8(utf8)) {}

// AsciiPart ends at the first character beyond ASCII and takes in nothing after it: for "Café bar"
// it is 3.
TShownText::TShownText(std::wstring wide) : Text(std::move(wide)) {
    while (AsciiPart < Text.size() && static_cast<std::uint32_t>(Text[AsciiPart]) < 0x80) ++AsciiPart;
}

// Compares in stages: the ASCII stretch both texts have, then whether one ends there, then whether
// one goes on in ASCII, and last the rests. "Cafe" and "Café" agree for three characters; then the
// first goes on in ASCII and comes first, without the order being asked.
int CompareShownText(const TShownText& a, const TShownText& b, const TTextOrder& order) {
    const std::size_t n = std::min(a.AsciiPart, b.AsciiPart);
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = a.Text[i], y = b.Text[i];
        if (x == y) continue;
        const int cx = AsciiUpper(x), cy = AsciiUpper(y);
        // Folding is to upper case, which places the characters between 'Z' and 'a' after the
        // letters: "ab" comes before "a_", as 'B' is 66 and '_' is 95.
        if (cx != cy) return cx - cy;
    }
    // A text that ends at n is a prefix of the other and comes first. If both end, they differ at
    // most in case and count as equal.
    const bool aEnds = n == a.Text.size(), bEnds = n == b.Text.size();
    if (aEnds || bEnds) return aEnds == bEnds ? 0 : (aEnds ? -1 : 1);
    // Both go on: ASCII before what lies beyond it.
    const bool aBeyond = n == a.AsciiPart, bBeyond = n == b.AsciiPart;
    // Exactly one is beyond ASCII here; were both still in ASCII, n would not be the smaller of
    // the two parts.
    if (aBeyond != bBeyond) return aBeyond ? 1 : -1;
    // Both beyond ASCII from here: each one's key is of exactly this rest.
    if (!a.BeyondKey.empty() && !b.BeyondKey.empty()) return Sign(a.BeyondKey.compare(b.BeyondKey));
    return CompareBeyond(std::wstring_view(a.Text).substr(n), std::wstring_view(b.Text).substr(n), order);
}

// Has the same stages as CompareShownText but asks only for equality, over the length of the typed
// text.
bool ShownTextStartsWith(const TShownText& text, const TShownText& typed, const TTextOrder& order) {
    if (typed.Text.empty()) return true;
    const std::size_t n = std::min(text.AsciiPart, typed.AsciiPart);
    for (std::size_t i = 0; i < n && i < typed.Text.size(); ++i)
        if (AsciiUpper(text.Text[i]) != AsciiUpper(typed.Text[i])) return false;
    // All that was typed is ASCII and has matched. In the next test the text has ended with typed
    // characters left over.
    if (n >= typed.Text.size()) return true;
    if (n >= text.Text.size()) return false;
    const bool textBeyond = n == text.AsciiPart, typedBeyond = n == typed.AsciiPart;
    if (textBeyond != typedBeyond) return false;
    const std::wstring_view rest = std::wstring_view(typed.Text).substr(n);
    // Takes as many code units of the text as are left in the typed one; substr gives fewer when
    // the text is shorter.
    return CompareBeyond(std::wstring_view(text.Text).substr(n, rest.size()), rest, order) == 0;
}

// Each function may be empty: without an order the rests compare by code units, without a reading
// the texts are taken as held, and without sortKeyOf no keys are made.
TBrowserRows::TBrowserRows(TTextOrder order, TTextReading reading, TSortKeyOf sortKeyOf)
    : order_(std::move(order)), reading_(std::move(reading)), sortKeyOf_(std::move(sortKeyOf)) {}

TShownText TBrowserRows::Shown(std::string_view text) const {
    TShownText shown(CellText(text));
    // A purely ASCII text never reaches the comparison of rests, so no key is made for it.
    if (sortKeyOf_ && shown.AsciiPart < shown.Text.size())
        shown.BeyondKey = sortKeyOf_(std::wstring_view(shown.Text).substr(shown.AsciiPart));
    return shown;
}

std::string TBrowserRows::CellText(std::string_view text) const {
    return BrowserCellText(reading_ ? reading_(text) : std::string(text));
}

void TBrowserRows::Assign(const TChannelRecList& records) {
    const auto count = static_cast<std::size_t>(records.Count());
    std::vector<TShownRow> rows;
    rows.reserve(count);
    // A power of two lets SlotOf wrap with a mask, and twice the count leaves empty slots, without
    // which its search for an unknown record would not end. For 100 records the size is 256.
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    TSlots slots(size, {nullptr, 0});
    bool titlesAsHeld = true, descriptionsAsHeld = true;
    // True when the cell is pure ASCII and equals the held text character by character. A text
    // with a decoded reference fails, and one such text clears the flag for its whole column. The
    // sizes are compared first because std::equal takes the cell's length on trust.
    const auto asHeld = [](const TShownText& shown, const std::string& held) {
        if (shown.AsciiPart != shown.Text.size() || shown.Text.size() != held.size()) return false;
        return std::equal(held.begin(), held.end(), shown.Text.begin(),
                          [](char a, wchar_t b) { return static_cast<wchar_t>(a) == b; });
    };
    for (std::size_t i = 0; i < count; ++i) {
        const TChannelRec& rec = records[static_cast<int>(i)];
        // The key is the record's address, the value its index in rows, which does not change when
        // the list is sorted.
        slots[SlotOf(slots, &rec)] = {&rec, static_cast<std::uint32_t>(i)};
        rows.push_back({Shown(rec.Title), Shown(rec.Description)});
        titlesAsHeld = titlesAsHeld && asHeld(rows.back().Title, rec.Title);
        descriptionsAsHeld = descriptionsAsHeld && asHeld(rows.back().Description, rec.Description);
    }
    // The old rows stay whole if making the new ones fails.
    rows_.swap(rows);
    byRecord_.swap(slots);
    titlesAsHeld_ = titlesAsHeld;
    descriptionsAsHeld_ = descriptionsAsHeld;
}

std::size_t TBrowserRows::SlotOf(const TSlots& slots, const TChannelRec* rec) noexcept {
    // Fibonacci hashing of the address (its low bits are the allocator's
    // alignment), then the next slot that is the record's or empty.
    const std::size_t mask = slots.size() - 1;
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(rec));
    // The product wraps at 64 bits; its upper half is used, where the address bits are well mixed.
    std::size_t slot = static_cast<std::size_t>(((address >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots[slot].first && slots[slot].first != rec) slot = (slot + 1) & mask;
    return slot;
}

// A record that Assign has not seen gets one shared empty row. A reference to a stored row holds
// until the next Assign.
const TShownRow& TBrowserRows::Of(const TChannelRec& rec) const {
    static const TShownRow kNone;
    if (byRecord_.empty()) return kNone;
    const auto& entry = byRecord_[SlotOf(byRecord_, &rec)];
    return entry.first ? rows_[entry.second] : kNone;
}

void TBrowserRows::Sort(TFeedsParser& parser, std::uint8_t column, bool descending) const {
    const bool folders = column == kFolderColumn && !parser.Folders.Empty();
    // Folder sorting falls back on titles within a folder, so it depends on the titles' flag. Any
    // other column but 0 goes by descriptions.
    const bool asHeld = column == 0 || folders ? titlesAsHeld_ : descriptionsAsHeld_;
    if (asHeld && !folders) return SortChannelRecList(parser.Channels, column, descending);
    const auto byTitle = [this](const TChannelRec& a, const TChannelRec& b) {
        return CompareShownText(Of(a).Title, Of(b).Title, order_);
    };
    if (folders) {
        // Folder names have no stored rows, so their shown form is made for each comparison.
        // SortChannelsByFolder ranks the folders once, which keeps this out of the sorting of the
        // channels.
        const auto byName = [this](std::string_view a, std::string_view b) {
            return CompareShownText(Shown(a), Shown(b), order_);
        };
        // Even when the titles are as held, the folder names may not be, so they still compare in
        // their shown form.
        if (asHeld) return SortChannelsByFolder(parser.Channels, parser.Folders, descending, byName, CompareTitleAsc);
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
    // The typed text is taken as it is, without CellText and without a key, so a rest beyond ASCII
    // is compared through order_.
    const TShownText typed{std::wstring(text)};
    return FirstRowWhere(rows.Count(), start, wrap, [&](int row) {
        const TShownText& title = Of(rows[row]).Title;
        return partial ? ShownTextStartsWith(title, typed, order_) : CompareShownText(title, typed, order_) == 0;
    });
}
