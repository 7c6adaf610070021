#include "platform/Clipboard.h"

#include <cstring>
#include <stdexcept>

#include "platform/Handles.h"

namespace platform {

TClipboard::TClipboard(HWND owner) {
    // Other programs open the clipboard for a moment whenever it changes
    // (viewers, clipboard managers, a program pasting): a copy that met one
    // of them tries again a few times before it gives up.
    constexpr int kAttempts = 10;
    constexpr DWORD kPauseMs = 30;
    for (int attempt = 1; !OpenClipboard(owner); ++attempt) {
        if (attempt == kAttempts) throw std::runtime_error("Cannot open the clipboard: another program is using it");
        Sleep(kPauseMs);
    }
    if (!EmptyClipboard()) {
        CloseClipboard();
        throw std::runtime_error("Cannot empty the clipboard");
    }
}

TClipboard::~TClipboard() { CloseClipboard(); }

void TClipboard::SetText(UINT format, std::string_view bytes) {
    TGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1));
    void* p = memory ? GlobalLock(memory.Get()) : nullptr;
    if (!p) throw std::runtime_error("Not enough memory for the clipboard");
    std::memcpy(p, bytes.data(), bytes.size());
    static_cast<char*>(p)[bytes.size()] = '\0';
    GlobalUnlock(memory.Get());
    if (!SetClipboardData(format, memory.Get())) throw std::runtime_error("Cannot put data on the clipboard");
    memory.Release();  // the clipboard owns it now
}

}  // namespace platform
