// Lookfar's program body: modules start, the main flow runs once, modules
// finish in reverse order, and the process ends with exit code 0.
#include <windows.h>

#include "app/Main.h"
#include "app/Startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    TStartup startup(LookfarModules());
    RunMain();
    return 0;
}
