// ASCII tests and folding: only A-Z fold, in every character type, and the
// parsers' name comparisons and the channel sort fold the same way.
#include "text/Ascii.h"

#include <gtest/gtest.h>

#include <string>

#include "news/NewsDom.h"

TEST(Ascii, OnlyTheLettersAToZFold) {
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<char>(b);
        const bool upper = b >= 'A' && b <= 'Z', lower = b >= 'a' && b <= 'z';
        SCOPED_TRACE(b);
        EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(b + 32) : c);
        EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(b - 32) : c);
        EXPECT_EQ(IsAsciiLetter(c), upper || lower);
        EXPECT_EQ(IsDigit(c), b >= '0' && b <= '9');
        EXPECT_EQ(IsHexDigit(c), IsDigit(c) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'));
    }
    // Wide characters whose low byte is a letter are no letters.
    EXPECT_EQ(AsciiLower(char32_t{0x141}), char32_t{0x141});
    EXPECT_FALSE(IsDigit(char32_t{0x130}));
    EXPECT_FALSE(IsAsciiLetter(wchar_t{0x161}));
    EXPECT_EQ(AsciiLower(L'Q'), L'q');
}

TEST(Ascii, NamesCompareWithoutRegardToTheLettersCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"harvest_time", "HARVEST_TIME", true},
        {"LastMod", "lastmod", true},
        {"", "", true},
        {"rss", "rss ", false},
        {"[", "{", false},  // one apart from a letter's fold, but no letters
        {"\xC9", "\xE9", false},  // Latin-1 letters are not folded
        {"@", "`", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameAsciiNoCase(c.a, c.b), c.same);
        // The parsers compare names by the same rule.
        EXPECT_EQ(news_dom::SameAsciiText(c.a, c.b), c.same);
    }
}

TEST(Ascii, OnlyHtmlsFiveBlanksAreTrimmed) {
    EXPECT_EQ(TrimAsciiWhitespace(" \t\n\f\r feed.xml \r\n"), "feed.xml");
    EXPECT_EQ(TrimAsciiWhitespace(" a b "), "a b");
    EXPECT_EQ(TrimAsciiWhitespace("\v x \xC2\xA0"), "\v x \xC2\xA0");  // neither is an HTML blank
    EXPECT_EQ(TrimAsciiWhitespace(" \t "), "");
}
