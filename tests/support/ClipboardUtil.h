#pragma once
// Reading and setting the clipboard from a test, as another program would.
#include <windows.h>

#include <optional>
#include <string>

namespace testutil {

// The clipboard's data in `format` up to its terminating zero; nullopt when
// it holds none or cannot be opened.
std::optional<std::string> ClipboardBytes(UINT format);
// The clipboard's Unicode text ("" when none).
std::wstring ClipboardUnicode();
// Replaces the clipboard's content by `text` as plain text; false when the
// clipboard cannot be opened or takes no data.
bool PutClipboardText(const std::string& text);

}  // namespace testutil
