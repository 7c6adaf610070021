#pragma once
// Screenshots of windows for a person to look at: the screen's pixels under
// a window, saved as a 24-bit BMP.
#include <windows.h>

#include <string>

namespace testutil {

// The directory for screenshots inside the build tree (created on demand),
// with trailing backslash.
std::string ScreenshotDir();

// Saves what the screen shows inside `window`'s rectangle to `path`.
bool SaveWindowShot(HWND window, const std::string& path);

}  // namespace testutil
