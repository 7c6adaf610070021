// The directory part of a file name, with the two delimiter sets the programs
// use: every separator of a file name, and the help path's '\' and ':'.
#include <gtest/gtest.h>

#include <string>

#include "platform/FilePath.h"

TEST(ExtractFilePath, KeepsEverythingUpToTheLastDelimiter) {
    struct Case {
        const char* fileName;
        const char* all;             // delimiters '\', '/' and ':'
        const char* backslashColon;  // '\' and ':' only
    };
    const Case cases[] = {
        {"C:\\Apps\\X\\Wirestep.exe", "C:\\Apps\\X\\", "C:\\Apps\\X\\"},
        {"C:\\Program Files\\Tallyrail\\", "C:\\Program Files\\Tallyrail\\",
         "C:\\Program Files\\Tallyrail\\"},
        {"C:/tools/Tallyhost.dll", "C:/tools/", "C:"},
        {"C:\\a/b", "C:\\a/", "C:\\"},
        {"D:Tallyhost.dll", "D:", "D:"},
        {"\\\\server\\share\\x.dll", "\\\\server\\share\\", "\\\\server\\share\\"},
        {"Tallyhost.dll", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(platform::ExtractFilePath(c.fileName), c.all);
        EXPECT_EQ(platform::ExtractFilePath(c.fileName, "\\:"), c.backslashColon);
    }
}
