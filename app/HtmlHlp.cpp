#include "app/HtmlHlp.h"

// Declared here rather than through htmlhelp.h: mingw's libhtmlhelp.a is a
// static shim that loads the DLL at run time, while we want hhctrl.ocx in the
// import table (libhhctrl.a, made from a .def file by the build).
extern "C" __declspec(dllimport) HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command,
                                                        DWORD_PTR data);

HWND HtmlHelp(HWND caller, const std::string& file, UINT command, DWORD data) {
    return HtmlHelpA(caller, file.c_str(), command, data);
}
