#pragma once
// The channel browser's rows as the list shows them, without a screen: each
// record's title and description as a cell shows them (HTML references
// decoded, blanks collapsed, one line), made once when the list is filled,
// and the sort and type to find on that text. Portable: the system's
// comparison of text beyond ASCII comes in as a function.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "news/XMLNews.h"

// Two texts compared as the system compares them without regard to case:
// negative, zero or positive. The window binds the system's comparison;
// without one, texts compare by their code units.
using TTextOrder = std::function<int(std::wstring_view, std::wstring_view)>;
// The system's sort key of a text for that comparison: bytes that compare
// (as unsigned bytes, a prefix first) as the system compares the texts; ""
// when it has none. The window binds the system's; a sort then compares
// keys made once per row instead of asking the system at each comparison.
using TSortKeyOf = std::function<std::string(std::wstring_view)>;

// What a cell shows of a directory's text (UTF-8): HTML's references decoded
// (also when escaped twice), every run of blanks and line breaks one space,
// none at the ends.
std::string BrowserCellText(std::string_view text);

// A text as the list shows it, and as its sort and type to find take it.
struct TShownText {
    TShownText() = default;
    explicit TShownText(std::string_view utf8);
    explicit TShownText(std::wstring wide);
    std::wstring Text;
    // The code units before the first one beyond ASCII; Text.size() when
    // there is none.
    std::size_t AsciiPart = 0;
    // The sort key of what follows AsciiPart, when there is a key to make.
    std::string BeyondKey;
};

// The order of two shown texts. Texts in ASCII compare exactly as the
// directory's records always have: code by code, a-z taken as A-Z and
// nothing else folded, a prefix first. Where both reach a character beyond
// ASCII at the same place, what follows is compared by `order` (the
// system's comparison without regard to case); a character in ASCII comes
// before one beyond it, as their bytes always did. So the order is one
// order (no three texts go round in a circle), and a list in ASCII sorts as
// it always has. Two texts that both carry a key compare by their keys
// there, as `order` would compare them.
int CompareShownText(const TShownText& a, const TShownText& b, const TTextOrder& order);
// Whether `text` starts with `typed` as that order compares them (equal up
// to the length typed).
bool ShownTextStartsWith(const TShownText& text, const TShownText& typed, const TTextOrder& order);

struct TShownRow {
    TShownText Title, Description;
};

// A record's text as UTF-8. The window binds the platform's reading, which
// takes bytes that are not UTF-8 (a broken document's) in the ANSI code
// page, as the 8-bit functions always read them; without one they stay as
// they are, and each broken byte shows as U+FFFD.
using TTextReading = std::function<std::string(std::string_view)>;

class TBrowserRows {
public:
    explicit TBrowserRows(TTextOrder order = {}, TTextReading reading = {}, TSortKeyOf sortKeyOf = {});

    // Every record's cells, made once; the rows keep pointing at the records
    // when the list is sorted, and find them by their addresses.
    void Assign(const TChannelRecList& records);
    // The cells of a record; empty ones for a record not assigned.
    const TShownRow& Of(const TChannelRec& rec) const;
    std::size_t Count() const noexcept { return rows_.size(); }

    // Reorders the directory's records as a header click asks, by the text
    // shown: Name and Description through SortChannelRecList's sort (a list
    // in ASCII comes out exactly as SortChannelRecList leaves it), Folder by
    // the folders' names and then the titles, as SortChannelsByFolder does.
    void Sort(TFeedsParser& parser, std::uint8_t column, bool descending) const;

    // The row that typing finds, or -1: the first row at or after `start`
    // (in the list's order, the current sort order) whose shown title equals
    // `text`, or with `partial` starts with it, as the sort compares texts;
    // with `wrap` the search goes on from the top up to `start`. A `start`
    // outside the rows starts at the top.
    int Find(const TChannelRecList& rows, std::wstring_view text, bool partial, int start, bool wrap) const;

    const TTextOrder& Order() const noexcept { return order_; }
    // A record's text as its cell shows it (BrowserCellText of its
    // reading), in UTF-8: for the dialog, the clipboard and the folder cells.
    std::string CellText(std::string_view text) const;

private:
    TShownText Shown(std::string_view text) const;

    using TSlots = std::vector<std::pair<const TChannelRec*, std::uint32_t>>;
    static std::size_t SlotOf(const TSlots& slots, const TChannelRec* rec) noexcept;

    TTextOrder order_;
    TTextReading reading_;
    TSortKeyOf sortKeyOf_;
    std::vector<TShownRow> rows_;
    // The rows by their records' addresses, open-addressed: a sort looks up
    // two for every comparison, and a node-based map would cost a cache
    // miss more each time. At most half full; an empty slot holds null.
    TSlots byRecord_;
    // Whether every title (description) is shown as the record holds it, in
    // ASCII: the records' own sort then gives the order of the text shown,
    // and runs as fast as it always did.
    bool titlesAsHeld_ = true, descriptionsAsHeld_ = true;
};
