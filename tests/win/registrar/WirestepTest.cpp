// Wirestep as a real process: the two context-menu keys it writes, read back
// from the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "WinTestUtil.h"
#include "platform/Registry.h"

using platform::TRegKey;

namespace {

const char kMenuExt[] = "Software\\Microsoft\\Internet Explorer\\MenuExt\\";
// Paired by index with kScripts: entry 0 must end up pointing at /ContextAddNews.js, entry 1 at
// /ContextAddFeeds.js. SetUp and TearDown delete exactly these keys, so a menu text missing here
// would be neither cleaned up nor checked.
const char* const kMenuTexts[] = {"Add XML News to Tallyrail", "Browse XML News Feeds"};
const char* const kScripts[] = {"/ContextAddNews.js", "/ContextAddFeeds.js"};

class Wirestep : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* text : kMenuTexts)
            platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, std::string(kMenuExt) + text);
        // The spaces in the name are deliberate: they exercise quoting here and end up in the
        // address the tests expect. File names are appended to Path() directly, so it has to end
        // in a separator.
        dir_ = std::make_unique<testutil::TempDir>("wire step dir");
        exe_ = dir_->Path() + "Wirestep.exe";
        testutil::CopyFileOrThrow(testutil::BinDir() + "Wirestep.exe", exe_);
    }
    void TearDown() override {
        for (const char* text : kMenuTexts)
            platform::RegDeleteTreeRecursive(HKEY_CURRENT_USER, std::string(kMenuExt) + text);
    }
    void Run() {
        // The inner quotes keep a path with spaces together as the program name. A failing ASSERT
        // below leaves only Run(), so the calling test still goes on to its registry checks.
        const auto r = testutil::RunProcess("\"" + exe_ + "\"", 30000, dir_->Path());
        ASSERT_TRUE(r.started);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0u);
    }
    // Every value of a menu key, as (name, type, bytes).
    struct Value {
        std::string name;
        DWORD type;
        std::vector<uint8_t> data;
        bool operator==(const Value&) const = default;
    };
    // A missing key gives an empty list. Values keep their enumeration order, and comparing two
    // snapshots depends on that order too.
    static std::vector<Value> Snapshot(const char* text) {
        std::vector<Value> out;
        TRegKey key = TRegKey::OpenRead(HKEY_CURRENT_USER, std::string(kMenuExt) + text);
        if (!key) return out;
        for (DWORD i = 0;; ++i) {
            char name[256];
            // Both lengths are in-out: the call replaces the capacity with the size it stored, so
            // they must be reset for every value.
            DWORD nameLen = sizeof name, type = 0;
            BYTE data[1024];
            DWORD dataLen = sizeof data;
            if (RegEnumValueA(key.Get(), i, name, &nameLen, nullptr, &type, data, &dataLen) !=
                ERROR_SUCCESS)
                break;
            out.push_back({std::string(name, nameLen), type, {data, data + dataLen}});
        }
        return out;
    }

    std::unique_ptr<testutil::TempDir> dir_;
    std::string exe_;
};

TEST_F(Wirestep, WritesBothEntriesPointingIntoTheBandDllBesideIt) {
    ASSERT_NE(dir_->Path().find(' '), std::string::npos);
    Run();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kMenuTexts[i]);
        TRegKey key = TRegKey::OpenRead(HKEY_CURRENT_USER, std::string(kMenuExt) + kMenuTexts[i]);
        ASSERT_TRUE(key);
        EXPECT_EQ(key.ValueType(""), static_cast<DWORD>(REG_SZ));
        // Spaces stay as they are; a forward slash stands before the script.
        EXPECT_EQ(key.ReadString(""), "res://" + dir_->Path() + "Tallyhost.dll" + kScripts[i]);
        EXPECT_EQ(key.ValueType("Contexts"), static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(key.ReadBinary("Contexts"), (std::vector<uint8_t>{0x22, 0x00, 0x00, 0x00}));
    }
}

TEST_F(Wirestep, SecondRunLeavesIdenticalContentAndOtherValuesSurvive) {
    {
        // SetUp removed this key, so it is created here with one value Wirestep must leave alone
        // and one it must overwrite. The block ends the handle's life before the process starts.
        TRegKey key = TRegKey::Open(HKEY_CURRENT_USER, std::string(kMenuExt) + kMenuTexts[1], true);
        ASSERT_TRUE(key);
        key.WriteString("Flags", "kept");
        key.WriteString("", "old address");
    }
    Run();
    const auto first0 = Snapshot(kMenuTexts[0]);
    const auto first1 = Snapshot(kMenuTexts[1]);
    Run();
    EXPECT_EQ(Snapshot(kMenuTexts[0]), first0);
    EXPECT_EQ(Snapshot(kMenuTexts[1]), first1);

    TRegKey key = TRegKey::OpenRead(HKEY_CURRENT_USER, std::string(kMenuExt) + kMenuTexts[1]);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.ReadString("Flags"), "kept");
    EXPECT_EQ(key.ReadString(""), "res://" + dir_->Path() + "Tallyhost.dll/ContextAddFeeds.js");
    // The default value and Contexts make two; the second key also holds the seeded Flags, making
    // three.
    EXPECT_EQ(first0.size(), 2u);
    EXPECT_EQ(first1.size(), 3u);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
