#pragma once
// Lookfar as the end-to-end tests start it, and the windows they wait for
// before they read it.
#include <windows.h>

#include <memory>
#include <string>

#include "WinTestUtil.h"

namespace testutil {

// The command line of Lookfar on the directory at `url`, as the sidebar
// starts it: the prefix nothing reads, then the URL.
std::string LookfarCommand(const std::string& url);

// Lookfar started on the directory at `url`.
std::unique_ptr<ChildProcess> StartLookfar(const std::string& url);

// A Lookfar's browser window and the two controls the tests read.
struct LookfarBrowser {
    HWND window = nullptr;
    HWND list = nullptr;
    HWND status = nullptr;
};

// Waits for `lookfar` to show its browser window. Its rows are in and sorted
// by then: the window becomes visible after the browser's show handler has
// run. All null when no browser came, or the process ended first.
LookfarBrowser WaitForBrowser(ChildProcess& lookfar);

}  // namespace testutil
