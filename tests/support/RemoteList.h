#pragma once
// Reading the list view and the status bar of another process. Their
// messages carry pointers that the system does not carry across processes,
// so the structure and the text buffer are placed in the other process's
// memory. What is written there is this test program's own LVITEMA (and
// RECT): its layout is the other program's only when both have the same
// bitness, as the x86_64 tests and the x86_64 programs they start do. A
// 32-bit program would read a 64-bit LVITEMA wrongly (its pointer is at
// another offset), so these are not for reading across bitnesses.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Handles.h"

namespace testutil {

// Memory inside the process that owns `window`, freed when the object goes.
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, size_t size);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    // The address, as the other process sees it, of the byte at `offset`.
    char* At(size_t offset) const { return p_ + offset; }
    bool Write(size_t offset, const void* data, size_t n);
    bool Read(size_t offset, void* data, size_t n);
    // The zero-terminated text from `offset` on; "" when it cannot be read.
    std::string ReadString(size_t offset);

private:
    platform::TKernelHandle process_;
    char* p_ = nullptr;
    size_t size_;
};

// A row's text in column `sub` of a list view of another process.
std::string RemoteItemText(HWND list, int row, int sub);
// Column `sub` of every row.
std::vector<std::string> RemoteColumn(HWND list, int sub);
// The image the first column shows for a row (-1: none; -7: no answer).
int RemoteItemImage(HWND list, int row);
// The text of a status bar's part.
std::string RemotePanel(HWND status, int part);

}  // namespace testutil
