// The start-up object: modules start in order and finish in reverse, also
// when a later module fails to start.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/Startup.h"

namespace {

std::vector<std::string> g_log;

void InitA() { g_log.push_back("init A"); }
void FiniA() { g_log.push_back("fini A"); }
void InitB() { g_log.push_back("init B"); }
void FiniB() { g_log.push_back("fini B"); }
void InitFails() { throw std::runtime_error("cannot start"); }
void FiniNever() { g_log.push_back("fini of a module that never started"); }

TEST(Startup, InitialisesInOrderAndFinalisesInReverse) {
    g_log.clear();
    {
        // Module C passes null for both functions and must add nothing to the log. The inner block
        // ends the object's life, so the finalisers have run before the last check.
        TStartup s({{"A", InitA, FiniA}, {"B", InitB, FiniB}, {"C", nullptr, nullptr}});
        EXPECT_EQ(g_log, (std::vector<std::string>{"init A", "init B"}));
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"init A", "init B", "fini B", "fini A"}));
}

TEST(Startup, FailedStartFinalisesOnlyWhatStarted) {
    g_log.clear();
    // A destructor does not run for an object whose constructor throws, so "fini A" must come from
    // clean-up while construction fails. X threw during its start and B was never reached.
    EXPECT_THROW(TStartup({{"A", InitA, FiniA}, {"X", InitFails, FiniNever}, {"B", InitB, FiniB}}),
                 std::runtime_error);
    EXPECT_EQ(g_log, (std::vector<std::string>{"init A", "fini A"}));
}

}  // namespace
