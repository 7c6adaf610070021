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

// What a wide-character program may leave unpaired comes back alone: the
// same reading, with a surrogate code allowed as a sequence of its own.
TEST(Utf8, ASurrogateMayStandAloneWhereAsked) {
    std::u32string codes;
    ASSERT_TRUE(CodePointsOfUtf8KeepingSurrogates("a\xED\xA0\x80z\xF0\x9F\x98\x80", codes));
    EXPECT_EQ(codes, (std::u32string{U'a', 0xD800, U'z', 0x1F600}));
    std::string written;
    for (const char32_t c : codes) AppendUtf8(written, c);
    EXPECT_EQ(written, "a\xED\xA0\x80z\xF0\x9F\x98\x80");
    for (const char* broken : {"\xC0\xAF", "\xE2\x82", "\xF4\x90\x80\x80", "Caf\xE9"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(CodePointsOfUtf8KeepingSurrogates(broken, codes));
    }
}

// A start of a text that a message can hold: whole characters only.
TEST(Utf8, APrefixCutsNoCharacterInTwo) {
    EXPECT_EQ(Utf8Prefix("abcdef", 4), "abcd");
    EXPECT_EQ(Utf8Prefix("ab", 4), "ab");
    EXPECT_EQ(Utf8Prefix("a\xC3\xA9", 2), "a");           // U+00E9 needs bytes 2 and 3
    EXPECT_EQ(Utf8Prefix("a\xC3\xA9", 3), "a\xC3\xA9");
    EXPECT_EQ(Utf8Prefix("\xF0\x9F\x98\x80z", 3), "");   // an emoji of four bytes
    EXPECT_EQ(Utf8Prefix("\xFF\xFEx", 2), "\xFF\xFE");    // broken bytes count one each
    EXPECT_EQ(Utf8Prefix("abc", 0), "");
}
