#include "app/Main.h"

#include <windows.h>

#include <cstdlib>

void RunMain() {
    // No argument: nothing to browse; the process ends without a window.
    if (__argc < 2) return;
}
