// UTF-16 read as code points: documents in either byte order, and the wide
// strings of Windows.
#include "text/Utf16.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf16, Utf16BecomesUtf8) {
    struct Case {
        std::string bytes;
        bool bigEndian;
        std::string utf8;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE" "A\0\xE9\0", 6), false, "A\xC3\xA9"},
        {std::string("\xFE\xFF\0A\0\xE9", 6), true, "A\xC3\xA9"},
        {std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},          // a surrogate pair
        {std::string("\x3D\xD8" "A\0", 4), false, "\xEF\xBF\xBD" "A"},            // a high surrogate alone
        {std::string("\x00\xDE" "A\0", 4), false, "\xEF\xBF\xBD" "A"},            // a low surrogate alone
        {std::string("A\0B", 3), false, "A\xEF\xBF\xBD"},                         // cut short
        {std::string("\xAC\x20\x41\x04", 4), false, "\xE2\x82\xAC\xD1\x81"},
        {std::string(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Utf16ToUtf8(c.bytes, c.bigEndian), c.utf8);
    }
}
