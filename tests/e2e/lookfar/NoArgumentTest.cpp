// Lookfar started with no argument: no window, no box, exit code 0.
#include <gtest/gtest.h>
#include <windows.h>

#include "WinTestUtil.h"

TEST(LookfarNoArgument, ExitsZeroWithoutShowingAnything) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + testutil::BinDir() + "Lookfar.exe\"";
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
    CloseHandle(pi.hThread);
    // Watch for any window of the process until it ends.
    bool sawWindow = false;
    DWORD wait = WAIT_TIMEOUT;
    for (int i = 0; i < 300 && wait == WAIT_TIMEOUT; ++i) {
        for (HWND h : testutil::TopLevelWindowsOf(pi.dwProcessId))
            if (IsWindowVisible(h)) sawWindow = true;
        wait = WaitForSingleObject(pi.hProcess, 50);
    }
    if (wait != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 255);
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(wait, WAIT_OBJECT_0) << "Lookfar did not end by itself";
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(sawWindow);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
