#include "ClipboardUtil.h"

#include <cstring>
#include <cwchar>
#include <exception>

#include "platform/Clipboard.h"

namespace testutil {

namespace {

// The clipboard open for reading for the scope (null when it is not).
struct TOpenForReading {
    bool open = OpenClipboard(nullptr) != FALSE;
    ~TOpenForReading() {
        if (open) CloseClipboard();
    }
};

}  // namespace

std::optional<std::string> ClipboardBytes(UINT format) {
    const TOpenForReading clipboard;
    if (!clipboard.open) return std::nullopt;
    const HANDLE h = GetClipboardData(format);
    const auto* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
    if (!p) return std::nullopt;
    std::string out(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
    return out;
}

std::wstring ClipboardUnicode() {
    const TOpenForReading clipboard;
    if (!clipboard.open) return {};
    const HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const auto* p = h ? static_cast<const wchar_t*>(GlobalLock(h)) : nullptr;
    if (!p) return {};
    std::wstring out(p, wcsnlen(p, GlobalSize(h) / sizeof(wchar_t)));
    GlobalUnlock(h);
    return out;
}

bool PutClipboardText(const std::string& text) {
    try {
        platform::TClipboard clipboard(nullptr);
        clipboard.SetText(CF_TEXT, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace testutil
