#pragma once
// The columns of a report list view, from a table of captions and widths.
#include <windows.h>

#include <span>

namespace platform {

struct TListColumn {
    const wchar_t* caption;
    int width;  // pixels
};

// Adds one column to `list` at `index`, left-aligned, as sub-item `index`.
// False when the list view refused it.
bool InsertListColumn(HWND list, int index, const TListColumn& column);
// Adds the columns to `list` in the table's order, left-aligned, column i as
// sub-item i. False when the list view refused one.
bool InsertListColumns(HWND list, std::span<const TListColumn> columns);

}  // namespace platform
