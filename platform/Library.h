#pragma once
// A loaded module (LoadLibrary/FreeLibrary), and the animation control's clip
// taken from a module's AVI resource.
#include <windows.h>

#include <string>

#include "platform/Owned.h"

namespace platform {

struct LibraryTraits {
    using Handle = HMODULE;
    static HMODULE Invalid() noexcept { return nullptr; }
    static void Close(HMODULE h) noexcept { FreeLibrary(h); }
};
using TLibrary = Owned<LibraryTraits>;

// Loads a library by name; an empty owner when it cannot be loaded.
TLibrary LoadLibraryByName(const std::string& name);

// Opens AVI resource `resId` of `module` in animation control `anim`.
// False when the module lacks it or the control cannot play it.
bool AnimateOpenResource(HWND anim, HMODULE module, int resId);
// Plays frames first..last (0-based) repeating without end.
bool AnimatePlay(HWND anim, int firstFrame, int lastFrame);
// Stops the animation and closes its clip, so that the control no longer
// reads from the module.
void AnimateClose(HWND anim);

}  // namespace platform
