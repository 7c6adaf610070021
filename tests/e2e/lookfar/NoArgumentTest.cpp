// Lookfar started with no argument: no window, no box, exit code 0.
#include <gtest/gtest.h>
#include <windows.h>

#include "WinTestUtil.h"

TEST(LookfarNoArgument, ExitsZeroWithoutShowingAnything) {
    testutil::ChildProcess lookfar(testutil::ProgramCommand("Lookfar.exe"));
    ASSERT_TRUE(lookfar.Started());
    ASSERT_TRUE(lookfar.WaitForExit(15000)) << "Lookfar did not end by itself";
    EXPECT_EQ(lookfar.ExitCode(), 0u);
    EXPECT_TRUE(lookfar.SeenWhileExiting().empty()) << "it showed a window";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
