#pragma once
// The dates feeds give their items, in the three or four notations they
// write them in, as one notion of time for a reader. Portable.
#include <cstdint>
#include <string>
#include <string_view>

// A point in time read from a feed.
struct TItemDate {
    bool Known = false;
    // Seconds since 1970-01-01 00:00 UTC.
    int64_t Instant = 0;
    // The document gave a day only (2002-01-31): it is shown as that day,
    // whatever the reader's time zone; Instant is its midnight UTC.
    bool DayOnly = false;
};

// Reads a date as feeds write it: RFC 822 and its successors (pubDate:
// "Sat, 07 Sep 2002 09:42:31 GMT", named zones and numeric offsets, two-digit
// years), ISO 8601 / W3CDTF (dc:date, CDF LASTMOD, WDDX: "2002-09-07",
// "2002-09-07T09:42", with or without seconds, fraction and zone; a blank for
// the "T"; slashes for the dashes, as some feeds write it). A time without a
// zone is taken as UTC. Anything else, an impossible day or time included,
// gives a date that is not Known.
TItemDate ParseFeedDate(std::string_view text);

// The order of two items by date, newest first when `newestFirst`, oldest
// first otherwise; an item without a date comes after every dated one either
// way. Negative, zero or positive, as a comparison.
int CompareItemDates(const TItemDate& a, const TItemDate& b, bool newestFirst);

// How old the newest item is at `now` (seconds since 1970, UTC), for the
// status line: "newest item 3 days old", "newest item less than an hour old",
// "newest item dated in the future".
std::string NewestItemAgeText(int64_t newest, int64_t now);
// The same age alone, as a column shows it: "3 days", "less than an hour",
// "dated in the future".
std::string AgeText(int64_t instant, int64_t now);

// The civil date and time in UTC of an instant, for showing it.
struct TCivilTime {
    int Year, Month, Day, Hour, Minute, Second;
};
TCivilTime CivilTimeOf(int64_t instant);
