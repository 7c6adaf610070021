// Stand-in band DLL: a file at the registered path, so that the help command
// finds Tallyhost.chm beside it. It serves no COM class.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
