/*
 * Keeps the rows in document order for good and sorts only an index over them. Assign starts both
 * index vectors as identity permutations; Sort rebuilds order_, from shown position to row, and
 * positions_, its inverse, and the lookups and Find read through them. The two must change
 * together, or the selection would point at another row than the one shown.
 */
#include "app/PreviewRows.h"

#include <algorithm>
#include <numeric>
#include <utility>

const std::wstring& PreviewCell(const TPreviewRow& row, TPreviewColumn column) {
    switch (column) {
        case kPreviewLink: return row.LinkCell;
        case kPreviewDescription: return row.Description;
        case kPreviewDate: return row.Date;
        default: return row.Title;
    }
}

TPreviewRows::TPreviewRows(TTextOrder textOrder) : textOrder_(std::move(textOrder)) {
    // An empty std::function throws when called; with this default Sort and Find can call
    // textOrder_ without a test.
    if (!textOrder_) textOrder_ = [](const std::wstring& a, const std::wstring& b) { return a.compare(b); };
}

void TPreviewRows::Assign(std::vector<TPreviewRow> rows) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::vector<int> positions(rows.size());
    std::iota(positions.begin(), positions.end(), 0);
    // Both index vectors exist before the first member changes, so a failed allocation leaves the
    // old list whole.
    rows_ = std::move(rows);
    order_ = std::move(order);
    positions_ = std::move(positions);
    sortColumn_ = -1;
    sortDescending_ = false;
}

const TPreviewRow* TPreviewRows::Row(std::size_t position) const noexcept {
    return position < order_.size() ? &rows_[order_[position]] : nullptr;
}

int TPreviewRows::PositionOf(std::size_t index) const noexcept {
    return index < positions_.size() ? positions_[index] : -1;
}

int TPreviewRows::IndexAt(std::size_t position) const noexcept {
    return position < order_.size() ? static_cast<int>(order_[position]) : -1;
}

void TPreviewRows::Sort(TPreviewColumn column, bool descending) {
    if (column < 0 || column >= kPreviewColumnCount) return;
    // From the document's order, so that equal keys keep it whatever the
    // order before.
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (column == kPreviewDate) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // The direction goes into the comparison, because swapped arguments would also bring
            // undated rows to the front.
            return CompareItemDates(rows_[a].When, rows_[b].When, descending) < 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const std::wstring& x = PreviewCell(rows_[a], column);
            const std::wstring& y = PreviewCell(rows_[b], column);
            // Swapping the arguments turns the order round but leaves equal rows equal, so the
            // stable sort still keeps them in document order.
            return (descending ? textOrder_(y, x) : textOrder_(x, y)) < 0;
        });
    }
    // An order of {2, 0, 1} gives positions_ {1, 2, 0}.
    for (std::size_t position = 0; position < order.size(); ++position)
        positions_[order[position]] = static_cast<int>(position);
    order_ = std::move(order);
    sortColumn_ = column;
    sortDescending_ = descending;
}

void TPreviewRows::ColumnClick(TPreviewColumn column) {
    if (column < 0 || column >= kPreviewColumnCount) return;
    Sort(column, column == sortColumn_ ? !sortDescending_ : column == kPreviewDate);
}

int TPreviewRows::Find(const std::wstring& text, bool partial, std::size_t position, bool wrap) const {
    const std::size_t count = order_.size();
    if (count == 0) return -1;
    if (position >= count) position = 0;
    const auto matches = [&](const std::wstring& title) {
        if (!partial) return textOrder_(title, text) == 0;
        return title.size() >= text.size() && textOrder_(title.substr(0, text.size()), text) == 0;
    };
    // With 5 rows, position 3 and wrap, i runs from 3 to 7 and visits 3, 4, 0, 1, 2.
    const std::size_t end = wrap ? position + count : count;
    for (std::size_t i = position; i < end; ++i) {
        const std::size_t at = i % count;
        if (matches(rows_[order_[at]].Title)) return static_cast<int>(at);
    }
    return -1;
}
