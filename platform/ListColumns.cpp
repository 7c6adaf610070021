/*
 * Fills a list view with columns from a table, one message per column, stopping at the first
 * refusal.
 */
#include "platform/ListColumns.h"

#include <commctrl.h>

namespace platform {

bool InsertListColumns(HWND list, std::span<const TListColumn> columns) {
    int i = 0;
    for (const TListColumn& column : columns) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = column.width;
        c.pszText = const_cast<wchar_t*>(column.caption);
        c.iSubItem = i;
        // The message returns the new column's index, or -1 on failure.
        if (SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c)) != i)
            return false;
        ++i;
    }
    return true;
}

}  // namespace platform
