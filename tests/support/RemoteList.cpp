/*
 * Reads controls of another process by placing the request in that process's memory, sending the
 * control's message and copying the answer back. SendMessageA returns only after the window has
 * handled the message, so the answer is complete when it is read. Each call uses its own
 * RemoteBuffer, which lives until the result has been copied out.
 */
#include "RemoteList.h"

#include <commctrl.h>

#include <cstring>

namespace testutil {

RemoteBuffer::RemoteBuffer(HWND window, size_t size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_.Reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    // On failure p_ stays null, which Write, Read and ReadString check before touching memory.
    if (process_)
        p_ = static_cast<char*>(VirtualAllocEx(process_.Get(), nullptr, size, MEM_COMMIT, PAGE_READWRITE));
}

RemoteBuffer::~RemoteBuffer() {
    // Runs before process_ is destroyed, so the handle is still open; MEM_RELEASE requires a size
    // of 0.
    if (p_) VirtualFreeEx(process_.Get(), p_, 0, MEM_RELEASE);
}

bool RemoteBuffer::Write(size_t offset, const void* data, size_t n) {
    return p_ && WriteProcessMemory(process_.Get(), p_ + offset, data, n, nullptr);
}

bool RemoteBuffer::Read(size_t offset, void* data, size_t n) {
    return p_ && ReadProcessMemory(process_.Get(), p_ + offset, data, n, nullptr);
}

// Copies everything from offset to the buffer's end, then cuts at the first zero; offset must not
// exceed size_, or the unsigned subtraction wraps.
std::string RemoteBuffer::ReadString(size_t offset) {
    std::string s(size_ - offset, '\0');
    if (!p_ || !ReadProcessMemory(process_.Get(), p_ + offset, s.data(), s.size(), nullptr)) return {};
    s.resize(strnlen(s.c_str(), s.size()));
    return s;
}

std::string RemoteItemText(HWND list, int row, int sub) {
    RemoteBuffer buf(list, sizeof(LVITEMA) + 1024);
    LVITEMA item{};
    item.iSubItem = sub;
    // The text area starts right after the structure.
    item.pszText = buf.At(sizeof item);
    item.cchTextMax = 1024;
    if (!buf.Write(0, &item, sizeof item)) return "<no access>";
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf.At(0)));
    return buf.ReadString(sizeof item);
}

std::vector<std::string> RemoteColumn(HWND list, int sub) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) out.push_back(RemoteItemText(list, i, sub));
    return out;
}

int RemoteItemImage(HWND list, int row) {
    RemoteBuffer buf(list, sizeof(LVITEMA));
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = -7;  // the window must answer
    if (!buf.Write(0, &item, sizeof item)) return -7;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(buf.At(0)));
    buf.Read(0, &item, sizeof item);
    return item.iImage;
}

std::string RemotePanel(HWND status, int part) {
    RemoteBuffer buf(status, 1024);
    SendMessageA(status, SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buf.At(0)));
    return buf.ReadString(0);
}

}  // namespace testutil
