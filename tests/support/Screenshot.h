#pragma once
// Screenshots of windows for a person to look at: the screen's pixels under
// a window, saved as a 24-bit BMP in the build tree.
#include <windows.h>

#include <string>

namespace testutil {

// The directory for screenshots inside the build tree (created on demand),
// with trailing backslash.
std::string ScreenshotDir();

// Saves what the screen shows inside `window`'s rectangle to `path`.
bool SaveWindowShot(HWND window, const std::string& path);

// Saves a picture of `window` (of any process) as ScreenshotDir() + name +
// ".bmp", once per name in a run: name it after the test folder and what it
// shows, and a window that shows the same again is not saved again. The window and its controls
// are painted first, by their own thread, and their program has gone idle
// (so it has put the paint on the screen) before the picture is taken.
// False when the picture could not be saved.
bool Shot(HWND window, const std::string& name);

// Whether the screen shows anything drawn in `area` (client coordinates of
// `window`): more than one colour there. A picture of a list whose rows
// never reached the screen fails it.
bool ScreenShowsInk(HWND window, const RECT& area);

}  // namespace testutil
