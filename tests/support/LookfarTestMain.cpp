// The GoogleTest main of the tests that drive Lookfar's windows in a test
// process: the application object, and Lookfar's modules started before the
// tests and finished after them in the program's own order (app/Modules.cpp).
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::Application().Initialize();
    const TStartup modules(LookfarModules());
    return RUN_ALL_TESTS();
}
