#pragma once
// The preview's list of items without a screen: its rows in document order,
// the order the list shows them in, and the sort a header click asks for.
// The window's owner-data list answers from it, and Enter and the reading
// pane read the row under the selection here. Portable.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "text/FeedDates.h"

// The list's columns as sub-items, in this order; the window's table gives
// each its caption, width and place on the screen.
enum TPreviewColumn : int { kPreviewTitle, kPreviewLink, kPreviewDescription, kPreviewDate, kPreviewColumnCount };

// One item as the list and the pane show it, decoded and on one line where
// the list shows it.
struct TPreviewRow {
    std::wstring Title, Description, Date;
    std::wstring Link;      // exactly as the document gives it: Enter opens this
    std::wstring LinkCell;  // as the list shows it, on one line
    std::wstring Text;      // in the reading pane
    TItemDate When;
};

// What a column's cell shows of a row.
const std::wstring& PreviewCell(const TPreviewRow& row, TPreviewColumn column);

class TPreviewRows {
public:
    // Negative, zero or positive as two texts compare: the window binds the
    // user's collation; without one, by code units.
    using TTextOrder = std::function<int(const std::wstring&, const std::wstring&)>;

    explicit TPreviewRows(TTextOrder textOrder = {});

    // The rows in document order, shown in that order until a sort.
    void Assign(std::vector<TPreviewRow> rows);
    std::size_t Count() const noexcept { return order_.size(); }
    // The row shown at `position`; null outside the list.
    const TPreviewRow* Row(std::size_t position) const noexcept;
    // Where the row of document position `index` is shown; -1 when none is.
    int PositionOf(std::size_t index) const noexcept;
    // The document position of the row shown at `position` (-1 when none is).
    int IndexAt(std::size_t position) const noexcept;

    // Dates newest first when `descending`, oldest first otherwise, undated
    // rows last either way; the other columns by their text, Z to A when
    // `descending`. Rows that compare equal keep the document's order.
    void Sort(TPreviewColumn column, bool descending);
    // A click on a column's header: the first sorts dates newest first and
    // text from A to Z, the next turns the order round.
    void ColumnClick(TPreviewColumn column);
    // The row that typing finds, or -1: the first at or after `position` (in
    // the shown order) whose title equals `text`, or with `partial` starts
    // with it, as the text order compares them; with `wrap` the search goes
    // on from the top up to `position`. A `position` outside the list starts
    // at the top.
    int Find(const std::wstring& text, bool partial, std::size_t position, bool wrap) const;

    // The column of the last sort, -1 while the rows are in document order.
    int SortColumn() const noexcept { return sortColumn_; }
    bool SortDescending() const noexcept { return sortDescending_; }

private:
    TTextOrder textOrder_;
    std::vector<TPreviewRow> rows_;    // in document order
    std::vector<std::size_t> order_;   // shown position -> document position
    std::vector<int> positions_;       // document position -> shown position
    int sortColumn_ = -1;
    bool sortDescending_ = false;
};
