#pragma once
// The HTML Help viewer, bound to hhctrl.ocx by name when the program loads.
#include <windows.h>

#include <string>

constexpr UINT HH_DISPLAY_TOPIC_CMD = 1;  // HH_DISPLAY_TOPIC

// Passes the four values unchanged to HtmlHelpA; the handle of the help
// window, or 0.
HWND HtmlHelp(HWND caller, const std::string& file, UINT command, DWORD data);
