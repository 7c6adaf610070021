// The band DLL's file name from its COM registration, in the 32-bit view of
// HKEY_CLASSES_ROOT, on the real registry under Wine; and the stand-in
// sidebar's registration step.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "SidebarTestUtil.h"
#include "WinTestUtil.h"
#include "platform/Registry.h"
#include "sidebar/ConfigurationWin.h"

using platform::TRegKey;

namespace {

const std::string kClass = "CLSID\\{FC079985-9EF9-433B-A16D-19934BCAEF9A}";
const std::string kInproc = kClass + "\\InprocServer32";

// Writes raw bytes with a free choice of type, so that non-string values can be stored too. The
// empty value name means the key's default value, and the key is created when it is absent. A
// failed ASSERT leaves only this helper, not the calling test.
void SetDefault(REGSAM view, DWORD type, const std::vector<uint8_t>& bytes) {
    TRegKey key = TRegKey::Open(HKEY_CLASSES_ROOT, kInproc, true, view);
    ASSERT_TRUE(key);
    ASSERT_EQ(RegSetValueExA(key.Get(), "", 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

// The range runs one past the text to take in the terminating NUL, so "C:\\x.dll" with its 8
// characters gives 9 bytes. The braces pick the iterator-range constructor, as pointers cannot be
// uint8_t elements.
std::vector<uint8_t> Sz(const std::string& s) { return {s.c_str(), s.c_str() + s.size() + 1}; }

// Keeps whatever the prefix had registered (the demo's stand-in, say) and
// puts it back afterwards.
class SidebarPath : public ::testing::Test {
protected:
    void SetUp() override {
        TRegKey key = TRegKey::OpenRead(HKEY_CLASSES_ROOT, kInproc, KEY_WOW64_32KEY);
        // Kept apart from saved_ because a key can exist without values; TearDown then has to
        // bring back an empty key.
        hadKey_ = static_cast<bool>(key);
        for (DWORD i = 0; key; ++i) {
            char name[256];
            // Both lengths go in as buffer sizes and come out as actual lengths, so they must be
            // set again for each value. The returned name length leaves out the NUL.
            DWORD nameLen = sizeof name, type = 0;
            BYTE data[2048];
            DWORD dataLen = sizeof data;
            if (RegEnumValueA(key.Get(), i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS)
                break;
            saved_.push_back({std::string(name, nameLen), type, {data, data + dataLen}});
        }
        // Windows keeps a deleted key around until its last handle is closed, so the handle goes
        // before Clear deletes the key and a test creates it again.
        key.Close();
        Clear();
    }
    void TearDown() override {
        // Clearing first keeps values written by the test from mixing with the restored ones.
        Clear();
        if (hadKey_) {
            TRegKey key = TRegKey::Open(HKEY_CLASSES_ROOT, kInproc, true, KEY_WOW64_32KEY);
            for (const Saved& v : saved_)
                RegSetValueExA(key.Get(), v.name.c_str(), 0, v.type, v.bytes.data(),
                               static_cast<DWORD>(v.bytes.size()));
        }
    }
    // Both views are cleared because a test also registers the class in the 64-bit one. Deleting
    // kClass takes InprocServer32 with it.
    static void Clear() {
        platform::RegDeleteTreeRecursive(HKEY_CLASSES_ROOT, kClass, KEY_WOW64_32KEY);
        platform::RegDeleteTreeRecursive(HKEY_CLASSES_ROOT, kClass, KEY_WOW64_64KEY);
    }

    struct Saved {
        std::string name;
        DWORD type;
        std::vector<uint8_t> bytes;
    };
    bool hadKey_ = false;
    std::vector<Saved> saved_;
};

TEST_F(SidebarPath, ReadsTheDefaultValueOfAStringTypeAsStored) {
    struct Case {
        const char* what;
        DWORD type;
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    // The REG_BINARY case holds bytes that would make a perfectly good path, so its empty result
    // shows that the stored type decides and not the content.
    const std::vector<Case> cases = {
        {"REG_SZ", REG_SZ, Sz("C:\\Program Files\\Tallyrail\\Tallyhost.dll"),
         "C:\\Program Files\\Tallyrail\\Tallyhost.dll"},
        {"REG_EXPAND_SZ, not expanded", REG_EXPAND_SZ, Sz("%ProgramFiles%\\Tallyrail\\Tallyhost.dll"),
         "%ProgramFiles%\\Tallyrail\\Tallyhost.dll"},
        {"REG_DWORD", REG_DWORD, {1, 0, 0, 0}, ""},
        {"REG_BINARY", REG_BINARY, Sz("C:\\x.dll"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the type and data of the same default value, so nothing needs
        // clearing between cases.
        SetDefault(KEY_WOW64_32KEY, c.type, c.bytes);
        EXPECT_EQ(TConfiguration().SidebarPath(), c.expected);
    }
    // No default value, then no key at all.
    Clear();
    // Creates the key but sets no value, which separates a missing default value from the missing
    // key checked next.
    ASSERT_TRUE(TRegKey::Open(HKEY_CLASSES_ROOT, kInproc, true, KEY_WOW64_32KEY));
    EXPECT_EQ(TConfiguration().SidebarPath(), "");
    Clear();
    EXPECT_EQ(TConfiguration().SidebarPath(), "");
}

// The 32-bit band object is registered in the 32-bit view; this x86_64 build
// must look there, as the i686 build does, and not in its own view.
TEST_F(SidebarPath, LooksInThe32BitViewOnly) {
    // With only the 64-bit entry present the path must be empty. Once both entries exist, their
    // different directories tell which view was read.
    SetDefault(KEY_WOW64_64KEY, REG_SZ, Sz("C:\\only64\\Tallyhost.dll"));
    EXPECT_EQ(TConfiguration().SidebarPath(), "");
    SetDefault(KEY_WOW64_32KEY, REG_SZ, Sz("C:\\only32\\Tallyhost.dll"));
    EXPECT_EQ(TConfiguration().SidebarPath(), "C:\\only32\\Tallyhost.dll");

    // reg.exe confirms independently that the value went into the 32-bit view. Otherwise the
    // test's writer and the code under test could agree on the wrong view and still pass.
    const auto r32 = sidebartest::RunReg("query \"HKCR\\" + kInproc + "\" /ve /reg:32");
    EXPECT_EQ(r32.exitCode, 0u);
    bool found = false;
    // The path is searched for inside each line because reg.exe prints the value's name and type
    // on the same line.
    for (const auto& l : r32.lines) found = found || l.find("C:\\only32\\Tallyhost.dll") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(SidebarPath, TheStandInRegistrationPointsAtTheDllBesideIt) {
    const std::string exe = testutil::BinDir() + "TallyRegister.exe";
    // Run without arguments, the program registers the DLL in its own directory.
    auto r = testutil::RunProcess("\"" + exe + "\"");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(TConfiguration().SidebarPath(), testutil::BinDir() + "Tallyhost.dll");
    // A matching string is not enough: the registered file must really exist, and so must the help
    // file beside it.
    EXPECT_NE(GetFileAttributesA(TConfiguration().SidebarPath().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((testutil::BinDir() + "Tallyhost.chm").c_str()), INVALID_FILE_ATTRIBUTES);

    // A path given as an argument replaces the earlier registration and is stored as given, space
    // included.
    r = testutil::RunProcess("\"" + exe + "\" \"C:\\Some Dir\\Tallyhost.dll\"");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(TConfiguration().SidebarPath(), "C:\\Some Dir\\Tallyhost.dll");

    r = testutil::RunProcess("\"" + exe + "\" /unregister");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(TConfiguration().SidebarPath(), "");
    // SidebarPath is empty for a missing value as well as a missing key, so only this check shows
    // that the whole class key was removed.
    EXPECT_FALSE(TRegKey::OpenRead(HKEY_CLASSES_ROOT, kClass, KEY_WOW64_32KEY));
}

}  // namespace
