// The preview's text rules: character references, HTML made plain text,
// one-line cells, dates in the notations feeds use, their order and the age
// of the newest item.
#include "app/FeedDates.h"
#include "app/PreviewText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// What SingleLine promises: no control or separator character, no blank at
// either end, never two blanks in a row.
void ExpectOneLine(const std::string& s) {
    EXPECT_EQ(s.find("  "), std::string::npos) << s;
    if (!s.empty()) {
        EXPECT_NE(s.front(), ' ') << s;
        EXPECT_NE(s.back(), ' ') << s;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << "control byte at " << i << " in " << s;
        // U+0080 to U+00A0 (C2 80 .. C2 A0), U+2028, U+2029 (E2 80 A8/A9).
        if (c == 0xC2 && i + 1 < s.size()) {
            EXPECT_FALSE(static_cast<unsigned char>(s[i + 1]) <= 0xA0) << "C1 control or no-break space in " << s;
        }
        if (c == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80') {
            EXPECT_FALSE(s[i + 2] == '\xA8' || s[i + 2] == '\xA9') << "line separator in " << s;
        }
    }
}

}  // namespace

TEST(PreviewReferences, NamedNumericAndTwiceEscapedReferencesAreDecoded) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    const Case cases[] = {
        {"Buyer&#8217;s guide", "Buyer\xE2\x80\x99s guide"},
        {"&#x2019;&#X2019;", "\xE2\x80\x99\xE2\x80\x99"},
        {"&rsquo;&lsquo;&ldquo;&rdquo;", "\xE2\x80\x99\xE2\x80\x98\xE2\x80\x9C\xE2\x80\x9D"},
        {"a&nbsp;b", "a\xC2\xA0" "b"},
        {"Buyer&amp;#8217;s", "Buyer\xE2\x80\x99s"},  // escaped twice
        {"&amp;#x2019;&amp;rsquo;", "\xE2\x80\x99\xE2\x80\x99"},
        {"&amp;amp;#8217;", "\xE2\x80\x99"},             // three times
        {"Fish &#038; chips", "Fish & chips"},
        {"&amp;", "&"},
        {"&amp;amp;", "&"},
        {"&eacute;&Eacute;&uuml;&szlig;&yuml;", "\xC3\xA9\xC3\x89\xC3\xBC\xC3\x9F\xC3\xBF"},
        {"&hellip;&euro;&mdash;&trade;", "\xE2\x80\xA6\xE2\x82\xAC\xE2\x80\x94\xE2\x84\xA2"},
        {"&lt;b&gt; &quot;q&quot; &apos;a&apos;", "<b> \"q\" 'a'"},
        {"&alpha;&Omega;", "\xCE\xB1\xCE\xA9"},
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&#8217 next", "\xE2\x80\x99 next"},  // a number may end without ";"
        // What HTML makes of 128 to 159: the windows-1252 characters.
        {"it&#146;s &#147;so&#148; &#150;", "it\xE2\x80\x99s \xE2\x80\x9Cso\xE2\x80\x9D \xE2\x80\x93"},
        // Numbers that name no character.
        {"&#129;", "\xEF\xBF\xBD"},
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#99999999999999999999;", "\xEF\xBF\xBD"},
        // Not references: left as written.
        {"AT&T", "AT&T"},
        {"&amp;T;", "&T;"},
        {"&nosuch;", "&nosuch;"},
        {"&rsquo", "&rsquo"},
        {"&#;&#x;&#xG;", "&#;&#x;&#xG;"},
        {"& and &&amp;", "& and &&"},
        {"ends with &", "ends with &"},
        {"&Rsquo;", "&Rsquo;"},  // names are case-sensitive
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeReferences(c.text), c.decoded);
    }
}

TEST(PreviewHtml, DescriptionsBecomeTextAPersonReads) {
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"Plain words", "Plain words"},
        {"<p>One</p><p>Two</p>", "One\n\nTwo"},
        {"Line<br>break<br/>again<BR />x", "Line\nbreak\nagain\nx"},
        {"<h2>Head</h2>Body", "Head\n\nBody"},
        {"<ul><li>a</li><li>b</li></ul>after", "\xE2\x80\xA2 a\n\xE2\x80\xA2 b\n\nafter"},
        {"<ol>\n  <li>\n first </li>\n</ol>", "\xE2\x80\xA2 first"},
        {"<li></li><li>x</li>", "\xE2\x80\xA2 x"},
        {"<ul><li></li></ul>After", "After"},  // an empty item has no bullet
        {"<div>one</div><div>two</div>", "one\ntwo"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
        {"<blockquote>Quoted</blockquote>Said", "Quoted\n\nSaid"},
        {"<p></p><p>Only</p><p> </p>", "Only"},
        {"<br><br>Start", "Start"},
        {"End<br><br>", "End"},
        // What scripts and styles hold, and comments, are dropped.
        {"<script>var x = '<p>';</script>Text<style>p { color: red }</style>", "Text"},
        {"<SCRIPT type=\"x\">alert(1)</SCRIPT >Yes", "Yes"},
        {"<script src=\"a.js\"/>Kept", "Kept"},
        {"<script>never closed <p>", ""},
        {"<!-- comment <p>hidden</p> -->Seen", "Seen"},
        {"<!-- never closed", ""},
        {"<?xml-stylesheet href=\"x\"?><!DOCTYPE html>Hi", "Hi"},
        // Inline markup goes, its text stays where it was.
        {"Buyer&#8217;s <b>guide</b>", "Buyer\xE2\x80\x99s guide"},
        {"word<span>joined</span>", "wordjoined"},
        {"<a href='http://x/?a=1&amp;b=2'>link</a> text", "link text"},
        {"<img src=\"x.png\" alt=\"a > b\">Caption", "Caption"},
        {"<img src=\"x.png\" alt=\"unbalanced>Caption", "Caption"},
        {"<p class=\"lead\"\n   id=x>Attrs</p>", "Attrs"},
        // Text that only looks like markup stays text.
        {"a < b and c > d", "a < b and c > d"},
        {"1 <2", "1 <2"},
        {"Unclosed <b tag", "Unclosed <b tag"},
        {"&lt;p&gt;escaped&lt;/p&gt;", "<p>escaped</p>"},
        // Blanks of every kind collapse; a line has none at its ends.
        {"  lots   of\n\t space  ", "lots of space"},
        {"<p>x&nbsp;&nbsp;y</p>", "x y"},
        {"a\xE2\x80\xA8" "b\xC2\x85" "c", "a b c"},
        {"<p>  lead</p>  <p>trail  </p>", "lead\n\ntrail"},
        {"zero\xE2\x80\x8Bwidth\xEF\xBB\xBF", "zerowidth"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(HtmlToText(c.html), c.text);
    }
}

TEST(PreviewHtml, ACellIsOneLineWithNothingThatDrawsAsABox) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"ok", "ok"},
        {"a\r\nb", "a b"},
        {"\ttab\t", "tab"},
        {"x\x01y\x7Fz", "x y z"},
        {"a\xC2\x85" "b", "a b"},          // next line, U+0085
        {"a\xC2\x92" "b", "a b"},          // a C1 control
        {"a\xE2\x80\xA8\xE2\x80\xA9" "b", "a b"},
        {"a\xC2\xA0\xC2\xA0" "b", "a b"},
        {"\xE3\x80\x80" "wide\xE3\x80\x80", "wide"},
        {"\xEF\xBB\xBF" "BOM", "BOM"},
        {"\xE2\x80\xA2 a\n\xE2\x80\xA2 b", "\xE2\x80\xA2 a \xE2\x80\xA2 b"},
        {"   ", ""},
        {"caf\xC3\xA9 \xD0\x9D", "caf\xC3\xA9 \xD0\x9D"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = SingleLine(c.text);
        EXPECT_EQ(line, c.line);
        ExpectOneLine(line);
    }
    // Every byte value and a few sequences, in every place: one line each.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (size_t i = 0; i < all.size(); i += 7) ExpectOneLine(SingleLine(all.substr(i) + "\xE2\x80\xA8 x \r\n" + all));
}

// Documents built to make a reader go deep or go round: a reference escaped
// a million times over, and a great many tags that never end or whose quotes
// never close. Each is read in one pass, without running out of stack.
TEST(PreviewHtml, LongChainsAndEndlessTagsAreReadInOnePass) {
    std::string chain = "&";
    for (int i = 0; i < 1000000; ++i) chain += "amp;";
    EXPECT_EQ(DecodeReferences(chain + "#8217;"), "\xE2\x80\x99");
    EXPECT_EQ(HtmlToText(chain + "rsquo; x"), "\xE2\x80\x99 x");

    std::string open;
    for (int i = 0; i < 200000; ++i) open += "<a b";
    EXPECT_EQ(HtmlToText(open), open);  // no ">" anywhere: all of it is text
    // A quote that never closes, then a great many tags: the first ">" ends
    // the first tag, and each of the others is looked at once.
    std::string quote = "<p title='x>one";
    for (int i = 0; i < 200000; ++i) quote += "<p class=\"c\">two";
    const std::string text = HtmlToText(quote);
    EXPECT_EQ(text.substr(0, 8), "one\n\ntwo");
    EXPECT_EQ(text.size(), 3u + 200000u * 5u);
}

TEST(PreviewDates, EachNotationFeedsUseGivesItsInstant) {
    struct Case {
        const char* text;
        int64_t instant;  // seconds since 1970, UTC
        bool dayOnly;
    };
    const Case cases[] = {
        // RFC 822 and its successors, as in pubDate.
        {"Sat, 07 Sep 2002 00:00:01 GMT", 1031356801, false},
        {"Sat, 07 Sep 2002 09:42:31 +0200", 1031384551, false},
        {"Tue, 10 Jun 2003 04:00:00 -0700", 1055242800, false},
        {"10 Jun 2003 04:00 EDT", 1055232000, false},
        {"Mon, 1 Jan 01 12:00:00 PST", 978379200, false},      // two-digit year, 2000s
        {"Fri, 31 Dec 99 23:59:59 Z", 946684799, false},       // two-digit year, 1900s
        {"Sun, 29 Feb 2004 10:00:00 CET", 1078045200, false},
        {"Sun, 19 May 2002 15:21:36 XYZ", 1021821696, false},  // an unknown zone: UTC
        {"Sun, 19 May 2002 15:21:36 A", 1021821696, false},    // a military zone: UTC
        {"Sun, 19 May 2002 15:21:36", 1021821696, false},      // no zone: UTC
        {"Tue, 05 Mar 2024 14:07:00 +05:30", 1709627820, false},
        {"tue, 5 march 2024 14:07 gmt", 1709647620, false},
        {"Tue,05 Mar 2024 14:07:00 UT (Coordinated)", 1709647620, false},
        {"  Sat, 07 Sep 2002 00:00:01 GMT\n", 1031356801, false},
        {"Sat, 07 Sep 2002", 1031356800, true},
        {"07-Sep-2002 00:00:01 +0000", 1031356801, false},
        // ISO 8601 and W3CDTF, as in dc:date, CDF's LASTMOD and WDDX.
        {"2002-09-07", 1031356800, true},
        {"2002-09-07T09:42:31Z", 1031391751, false},
        {"2002-09-07T09:42:31+02:00", 1031384551, false},
        {"2002-09-07T09:42:31.123-05:00", 1031409751, false},
        {"2002-09-07T09:42:31,5+0000", 1031391751, false},
        {"2002-09-07T09:42", 1031391720, false},
        {"2002-09-07t09:42z", 1031391720, false},
        {"2002-01-31T12:00", 1012478400, false},
        {"2002-09-07 09:42:31", 1031391751, false},
        {"2002-09-07 09:42:31 UTC", 1031391751, false},
        {"2002-1-31T12:0:0-5:0", 1012496400, false},  // WDDX's own dateTime
        {"2002/9/7 09:42:31", 1031391751, false},
        {"2002/09/07", 1031356800, true},
        {"2024-02-29T00:00:00Z", 1709164800, false},
        {"2016-12-31T23:59:60Z", 1483228799, false},   // a leap second
        {"1601-01-01T00:00:00Z", -11644473600, false},
        {"9999-12-31T23:59:59Z", 253402300799, false},
        // A zone's offset that keeps the instant inside those years.
        {"1601-01-01T00:30-01:00", -11644468200, false},
        {"9999-12-31T23:59+01:00", 253402297140, false},
        {"Mon, 01 Jan 1601 00:30:00 -0100", -11644468200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TItemDate d = ParseFeedDate(c.text);
        ASSERT_TRUE(d.Known);
        EXPECT_EQ(d.Instant, c.instant);
        EXPECT_EQ(d.DayOnly, c.dayOnly);
    }
}

TEST(PreviewDates, WhatIsNoDateGivesNoDate) {
    for (const char* text : {"", "   ", "9:00", "10:00 AM", "yesterday", "2002", "2002-09", "20020907",
                             "2002-13-01", "2002-00-10", "2002-02-30", "2003-02-29", "2002-09-07T25:00",
                             "2002-09-07T09:60", "2002-09-07T09", "2002-09-07T09:42:61", "2002-09-07T09:42+25:00",
                             "2002-09-07T09:42+123", "2002-09-07Tx", "2002/09-07", "2002-09/07", "2002-09-07 trailing", "2002-09-07T09:42 EST",
                             "1500-01-01", "Sat, 32 Sep 2002 00:00:01 GMT", "Sat, 07 Foo 2002 00:00:01 GMT",
                             "Sat, 07 Sep 2002 9:4 GMT", "Sat, 07 Sep", "Sat, 07 Sep 2002 junk",
                             "Sat, 07 Sep 2002 00:00:01 +99", "Sat 07 Sep 20020 00:00 GMT", "\xFF\xFE",
                             // An offset that carries the instant out of the years shown.
                             "1601-01-01T00:30+01:00", "9999-12-31T23:59-01:00", "Mon, 01 Jan 1601 00:30:00 +0100",
                             "Fri, 31 Dec 9999 23:59:00 EST"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseFeedDate(text).Known);
    }
}

TEST(PreviewDates, AnInstantReadsBackAsTheSameCivilTime) {
    // Across four centuries and both sides of 1970, with a step that lands on
    // every hour, minute and second in turn.
    for (int64_t t = -11644473600; t < 253402300799; t += 86400LL * 365 * 3 + 7919) {
        const TCivilTime c = CivilTimeOf(t);
        char iso[40];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.Year, c.Month, c.Day, c.Hour, c.Minute,
                      c.Second);
        const TItemDate d = ParseFeedDate(iso);
        ASSERT_TRUE(d.Known) << iso;
        ASSERT_EQ(d.Instant, t) << iso;
    }
    const TCivilTime leap = CivilTimeOf(1709164800);
    EXPECT_EQ((std::vector<int>{leap.Year, leap.Month, leap.Day, leap.Hour}), (std::vector<int>{2024, 2, 29, 0}));
}

TEST(PreviewDates, SortedNewestOrOldestFirstWithUndatedItemsLast) {
    const TItemDate none;
    const TItemDate older = ParseFeedDate("2002-09-07");
    const TItemDate newer = ParseFeedDate("Sat, 07 Sep 2002 09:42:31 +0200");
    const TItemDate newest = ParseFeedDate("2024-02-29T00:00:00Z");
    const std::vector<TItemDate> items = {none, older, newest, none, newer};
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst);
        std::vector<TItemDate> sorted = items;
        std::stable_sort(sorted.begin(), sorted.end(), [newestFirst](const TItemDate& a, const TItemDate& b) {
            return CompareItemDates(a, b, newestFirst) < 0;
        });
        std::vector<int64_t> order;
        for (const TItemDate& d : sorted) order.push_back(d.Known ? d.Instant : -1);
        const std::vector<int64_t> expected =
            newestFirst ? std::vector<int64_t>{newest.Instant, newer.Instant, older.Instant, -1, -1}
                        : std::vector<int64_t>{older.Instant, newer.Instant, newest.Instant, -1, -1};
        EXPECT_EQ(order, expected);
    }
    EXPECT_EQ(CompareItemDates(none, none, true), 0);
    EXPECT_EQ(CompareItemDates(older, older, false), 0);
}

TEST(PreviewDates, TheStatusSaysHowOldTheNewestItemIs) {
    const int64_t now = 1709647620;
    constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;
    struct Case {
        int64_t age;
        const char* text;
    };
    const Case cases[] = {
        {0, "newest item less than an hour old"},
        {59 * kMinute, "newest item less than an hour old"},
        {-30 * kMinute, "newest item less than an hour old"},  // a clock a little ahead
        {-2 * kHour, "newest item dated in the future"},
        {kHour, "newest item 1 hour old"},
        {47 * kHour + 59 * kMinute, "newest item 47 hours old"},
        {2 * kDay, "newest item 2 days old"},
        {3 * kDay + 5 * kHour, "newest item 3 days old"},
        {59 * kDay, "newest item 59 days old"},
        {60 * kDay, "newest item 2 months old"},
        {729 * kDay, "newest item 24 months old"},
        {730 * kDay, "newest item 2 years old"},
        {3652 * kDay, "newest item 10 years old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NewestItemAgeText(now - c.age, now), c.text);
    }
}
