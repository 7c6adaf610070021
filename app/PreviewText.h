#pragma once
// The preview's text rules, portable: what a person reads of a feed's text.
// Feeds carry HTML in their descriptions, character references (often
// escaped twice) in titles and descriptions, and dates in three or four
// notations; the preview shows plain text and one notion of time. All text
// here is UTF-8: the window decodes a document's bytes first and hands the
// result to these functions.
#include <cstdint>
#include <string>
#include <string_view>

// HTML character references decoded: named (&rsquo;, &nbsp;, &eacute; ...),
// decimal (&#8217;) and hexadecimal (&#x2019;). A reference escaped once more
// (&amp;#8217;, &amp;rsquo;), as feeds often carry it, is decoded too.
// Anything that is not a reference stays as written ("AT&T", "&nosuch;").
// Numeric references 128 to 159 mean the windows-1252 characters, as in
// HTML; one that names no character gives U+FFFD.
std::string DecodeReferences(std::string_view text);

// HTML as a person reads it: tags removed; paragraphs, headings, block
// quotes, lists and tables start on a line of their own, a paragraph after an
// empty line; <br> breaks the line; a list item starts a line with a bullet;
// what <script> and <style> hold is dropped, comments too; references are
// decoded; runs of blanks collapse to one space. Lines are separated by "\n",
// with no blank at either end of a line and no empty line at either end.
std::string HtmlToText(std::string_view html);

// Text for one line of a list: every run of blanks, line breaks, tabs and
// other control or separator characters becomes one space; none at the ends.
// Nothing is left that a list cell would draw as a box.
std::string SingleLine(std::string_view text);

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

// The civil date and time in UTC of an instant, for showing it.
struct TCivilTime {
    int Year, Month, Day, Hour, Minute, Second;
};
TCivilTime CivilTimeOf(int64_t instant);
