/*
 * Inserts columns one message at a time, left to right, ending at the first refusal.
 */
#include "platform/ListColumns.h"

#include <commctrl.h>

namespace platform {

bool InsertListColumn(HWND list, int index, const TListColumn& column) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    c.fmt = LVCFMT_LEFT;
    c.cx = column.width;
    // LVCOLUMNW also serves for reading captions back, so its pointer is non-const; inserting only
    // reads it.
    c.pszText = const_cast<wchar_t*>(column.caption);
    c.iSubItem = index;
    return SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)) == index;
}

bool InsertListColumns(HWND list, std::span<const TListColumn> columns) {
    int i = 0;
    // Columns added before a refusal stay.
    for (const TListColumn& column : columns)
        if (!InsertListColumn(list, i++, column)) return false;
    return true;
}

}  // namespace platform
