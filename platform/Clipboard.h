#pragma once
// The clipboard, open for one change. Opening empties it and makes the window
// its owner; each SetText puts one format on it; the end of the scope closes
// it, which is when other programs see the new content.
#include <windows.h>

#include <string_view>

namespace platform {

class TClipboard {
public:
    // Raises when the clipboard cannot be opened (another program holds it
    // open for longer than a moment) or emptied; it is then left as it was.
    explicit TClipboard(HWND owner);
    ~TClipboard();
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Puts `bytes` and a terminating zero on the clipboard as `format`.
    // Raises when the system takes no data; the memory is freed then.
    void SetText(UINT format, std::string_view bytes);
};

}  // namespace platform
