#pragma once
// Lookfar as the end-to-end tests start it, and the windows they wait for
// before they read it.
#include <windows.h>

#include <memory>
#include <string>

#include "WinTestUtil.h"

namespace testutil {

// A directory of one channel (OPML), for the tests that only need one.
inline constexpr char kOneChannelDirectory[] =
    "<opml version=\"1.0\"><body>"
    "<outline text=\"First\" description=\"one\" xmlUrl=\"http://127.0.0.1/1.rss\"/>"
    "</body></opml>";

// The command line of Lookfar on the directory at `url`, as the sidebar
// starts it: the prefix nothing reads, then the URL.
std::string LookfarCommand(const std::string& url);

// Lookfar started on the directory at `url`.
std::unique_ptr<ChildProcess> StartLookfar(const std::string& url);

// Presses Esc in `lookfar`'s progress window and returns the Cancel
// confirmation it opens (null when none came).
HWND OpenCancelConfirmation(ChildProcess& lookfar, HWND progress);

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
