// The registries live exactly as long as the start-up object's XMLNews entry,
// also when a module after it fails to start.
#include "app/Startup.h"
#include "news/XMLNews.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const TModuleInit kNews = {"XMLNews", XMLNewsInitialize, XMLNewsFinalize};

void FailToStart() { throw std::runtime_error("a later module failed"); }

TEST(XMLNewsModule, StartupCreatesAndShutdownDestroysTheRegistries) {
    {
        TStartup startup({kNews});
        ASSERT_TRUE(DirectoryParsers);
        ASSERT_TRUE(ChannelParsers);
        EXPECT_EQ(DirectoryParsers->Count(), 4);
        EXPECT_EQ(ChannelParsers->Count(), 5);
    }
    EXPECT_FALSE(DirectoryParsers);
    EXPECT_FALSE(ChannelParsers);
}

TEST(XMLNewsModule, ALaterFailureStillDestroysTheRegistries) {
    EXPECT_THROW(TStartup({kNews, {"Broken", FailToStart, nullptr}}), std::runtime_error);
    EXPECT_FALSE(DirectoryParsers);
    EXPECT_FALSE(ChannelParsers);
}

}  // namespace
