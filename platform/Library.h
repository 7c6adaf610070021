#pragma once
// Loading a module by name (its owner, TLibrary, frees it), and the animation
// control's clip taken from a module's AVI resource.
#include <windows.h>

#include <string>

#include "platform/Handles.h"

namespace platform {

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
