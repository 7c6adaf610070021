// UTF-8 read and written one code point at a time.
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, Utf8ValidityFollowsTheStandard) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},                   // U+00E9
        {"\xE2\x82\xAC", true},               // U+20AC
        {"\xF0\x9F\x98\x80", true},           // U+1F600
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
        {"\xC3", false},                      // cut short
        {"\xE2\x82", false},                  // cut short
        {"\xC0\xAF", false},                  // overlong "/"
        {"\xE0\x80\xAF", false},              // overlong "/"
        {"\xED\xA0\x80", false},              // a surrogate
        {"\xF4\x90\x80\x80", false},          // above U+10FFFF
        {"\x80", false},                      // a lone continuation byte
        {"\xC3\x28", false},                  // a lead byte without its continuation
        {"Caf\xE9", false},                   // Latin-1
        {"\xFE\xFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}
