/*
 * Loads modules by name and drives an animation control through its messages.
 */
#include "platform/Library.h"

#include <commctrl.h>

namespace platform {

TLibrary LoadLibraryByName(const std::string& name) { return TLibrary(LoadLibraryA(name.c_str())); }

bool AnimateOpenResource(HWND anim, HMODULE module, int resId) {
    if (!anim || !module) return false;
    return SendMessageA(anim, ACM_OPENA, reinterpret_cast<WPARAM>(module),
                        reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(resId))) != 0;
}

bool AnimatePlay(HWND anim, int firstFrame, int lastFrame) {
    // MAKELPARAM keeps 16 bits of each frame number, so a lastFrame of -1 arrives as 0xFFFF, which
    // the control takes as the clip's end.
    return SendMessageA(anim, ACM_PLAY, static_cast<WPARAM>(-1),
                        MAKELPARAM(firstFrame, lastFrame)) != 0;
}

void AnimateClose(HWND anim) {
    if (!anim) return;
    SendMessageA(anim, ACM_STOP, 0, 0);
    SendMessageA(anim, ACM_OPENA, 0, 0);
}

}  // namespace platform
