// Lookfar's program body: modules start, the application object is
// initialised, the main flow runs once, modules finish in reverse order.
#include <windows.h>

#include <exception>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/Application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        TStartup startup(LookfarModules());
        platform::Application().Initialize();
        RunMain();
    } catch (...) {
        // Nothing escapes into the runtime: the error is shown the way a
        // handler's error is, after the modules have finished.
        platform::Application().ShowEscaped();
        return 1;
    }
    return 0;
}
