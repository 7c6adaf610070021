// Dates in the notations feeds use, their order and the age of the newest
// item.
#include "text/FeedDates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Pins down how the date text of feeds becomes an instant in seconds since 1970 UTC, and what is
// then made of it. ParseFeedDate gives a TItemDate with a Known flag beside Instant and DayOnly;
// one table lists texts it must take, another texts it must refuse. CivilTimeOf goes the opposite
// way, so the two are run against each other. CompareItemDates orders parsed dates, and
// NewestItemAgeText and AgeText put the distance between two instants into words, with now passed
// in so that no result depends on the clock.
TEST(FeedDates, EachNotationFeedsUseGivesItsInstant) {
    struct Case {
        const char* text;
        int64_t instant;  // seconds since 1970, UTC
        // True when the text gives a day without a time; the instant is then midnight UTC of that
        // day, as 1031356800 for 2002-09-07.
        bool dayOnly;
    };
    // An offset is taken off to reach UTC: 09:42:31 +0200 is 07:42:31 UTC, so 1031356800 + 27751 =
    // 1031384551, while -05:00 adds 18000 seconds. Fractions of a second are dropped, after a
    // point or a comma. The leap second 23:59:60 gives the instant of 23:59:59, so it does not
    // slip into the next year.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TItemDate d = ParseFeedDate(c.text);
        // Ends the whole test at the first text that is not read, since the other two fields of an
        // unknown date would only add misleading failures.
        ASSERT_TRUE(d.Known);
        EXPECT_EQ(d.Instant, c.instant);
        EXPECT_EQ(d.DayOnly, c.dayOnly);
    }
}

TEST(FeedDates, WhatIsNoDateGivesNoDate) {
    // Several texts miss an accepted one by a single point: 2003 has no 29 February, second 61
    // fails where 60 passes, and the two separators may not be mixed. A readable start is not
    // salvaged either: "Sat, 07 Sep 2002 junk" gives no date at all, not the day alone.
    for (const char* text : {"", "   ", "9:00", "10:00 AM", "yesterday", "2002", "2002-09", "20020907",
                             "2002-13-01", "2002-00-10", "2002-02-30", "2003-02-29", "2002-09-07T25:00",
                             "2002-09-07T09:60", "2002-09-07T09", "2002-09-07T09:42:61", "2002-09-07T09:42+25:00",
                             "2002-09-07T09:42+123", "2002-09-07Tx", "2002/09-07", "2002-09/07", "2002-09-07 trailing", "2002-09-07T09:42 EST",
                             "1500-01-01", "Sat, 32 Sep 2002 00:00:01 GMT", "Sat, 07 Foo 2002 00:00:01 GMT",
                             "Sat, 07 Sep 2002 9:4 GMT", "Sat, 07 Sep", "Sat, 07 Sep 2002 junk",
                             "Sat, 07 Sep 2002 00:00:01 +99", "Sat 07 Sep 20020 00:00 GMT", "\xFF\xFE"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseFeedDate(text).Known);
    }
}

// The step is three 365-day years plus 7919 seconds (2 h 11 min 59 s), so the time of day moves on
// in each of the roughly 2,800 rounds instead of staying at midnight.
TEST(FeedDates, AnInstantReadsBackAsTheSameCivilTime) {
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
    // The round trip alone would miss an error that both directions share, so one known instant is
    // also checked field by field.
    const TCivilTime leap = CivilTimeOf(1709164800);
    EXPECT_EQ((std::vector<int>{leap.Year, leap.Month, leap.Day, leap.Hour}), (std::vector<int>{2024, 2, 29, 0}));
}

TEST(FeedDates, SortedNewestOrOldestFirstWithUndatedItemsLast) {
    const TItemDate none;
    // A date without a time sorts as its midnight, here 27751 seconds before the timed one of the
    // same day.
    const TItemDate older = ParseFeedDate("2002-09-07");
    const TItemDate newer = ParseFeedDate("Sat, 07 Sep 2002 09:42:31 +0200");
    const TItemDate newest = ParseFeedDate("2024-02-29T00:00:00Z");
    const std::vector<TItemDate> items = {none, older, newest, none, newer};
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst);
        std::vector<TItemDate> sorted = items;
        // The direction has to be applied inside the comparison: reversing a finished list would
        // bring the undated items to the front.
        std::stable_sort(sorted.begin(), sorted.end(), [newestFirst](const TItemDate& a, const TItemDate& b) {
            return CompareItemDates(a, b, newestFirst) < 0;
        });
        std::vector<int64_t> order;
        // The dated items all lie after 1970, so -1 cannot be mistaken for one of them.
        for (const TItemDate& d : sorted) order.push_back(d.Known ? d.Instant : -1);
        const std::vector<int64_t> expected =
            newestFirst ? std::vector<int64_t>{newest.Instant, newer.Instant, older.Instant, -1, -1}
                        : std::vector<int64_t>{older.Instant, newer.Instant, newest.Instant, -1, -1};
        EXPECT_EQ(order, expected);
    }
    // Two undated items must compare as equal; if each came before the other, std::stable_sort
    // would not have a valid ordering to work with.
    EXPECT_EQ(CompareItemDates(none, none, true), 0);
    EXPECT_EQ(CompareItemDates(older, older, false), 0);
}

TEST(FeedDates, TheStatusSaysHowOldTheNewestItemIs) {
    const int64_t now = 1709647620;
    constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;
    struct Case {
        int64_t age;
        const char* text;
    };
    // The unit changes at 48 hours, 60 days and 730 days, and counts are rounded down: 729 / 30
    // gives 24 months, 730 / 365 gives 2 years. Each larger unit therefore starts at 2, and "1
    // hour" is the only singular in the table.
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
        // A negative age puts the item after now: -2 hours gives an instant 7200 seconds later.
        EXPECT_EQ(NewestItemAgeText(now - c.age, now), c.text);
    }
}

TEST(FeedDates, AnAgeAloneIsTheStatusLinesAgeWithoutItsWords) {
    const int64_t now = 1709647620;
    constexpr int64_t kHour = 3600, kDay = 86400;
    EXPECT_EQ(AgeText(now - 3 * kDay - kHour, now), "3 days");
    EXPECT_EQ(AgeText(now - kHour, now), "1 hour");
    EXPECT_EQ(AgeText(now, now), "less than an hour");
    EXPECT_EQ(AgeText(now + 2 * kHour, now), "dated in the future");
    // 800 / 365 rounds down to 2, the same cut-offs as in the status line.
    EXPECT_EQ(AgeText(now - 800 * kDay, now), "2 years");
}
