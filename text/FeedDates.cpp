/*
 * Turns the date text of a feed item into seconds since 1970 UTC, and such instants back into ages
 * and civil times for display. ParseFeedDate picks one of two notations by the first five
 * characters; both parsers move a TScanner over the text, fill a TDateParts and hand it to Make,
 * where the ranges are checked. A failure on the way returns a default TItemDate, whose Known is
 * false, so nothing here throws for a malformed date. The functions share no state beyond constant
 * tables.
 */
#include "text/FeedDates.h"

#include <algorithm>

#include "text/Ascii.h"

namespace {

// Days from 1970-01-01 to a Gregorian date, counted in 400-year eras of 146097 days with years
// that begin in March, so that a leap day falls last in its year. 2002-09-07 gives era 5, yoe 2,
// doy 190, doe 920, hence 730485 + 920 - 719468 = 11937.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The -3 wraps when converted to unsigned, but the sum with m comes out right: 9 gives 6, with
    // March as month 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table; Make tests the month before it calls this.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Month and day start at 0, which Make refuses, while an unset time means midnight and an unset
// offset UTC.
struct TDateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offsetMinutes = 0;  // east of UTC
    bool hasTime = false;
};

TItemDate Make(const TDateParts& p) {
    TItemDate d;
    // The years Windows can show (from 1601) and four digits hold.
    if (p.year < 1601 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour > 23 || p.minute > 59 || p.second > 60)
        return d;
    const int second = std::min(p.second, 59);  // a leap second is shown as the one before
    d.Known = true;
    d.DayOnly = !p.hasTime;
    // Subtracting the offset turns local time into UTC: 10:00 at +05:30 becomes 04:30. The day
    // number is 64-bit, so the product with 86400 does not overflow.
    d.Instant = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) * 86400 +
                p.hour * 3600 + p.minute * 60 + second - static_cast<int64_t>(p.offsetMinutes) * 60;
    return d;
}

// A cursor over a date's text.
class TScanner {
public:
    explicit TScanner(std::string_view s) : s_(s) {}
    bool AtEnd() const { return i_ >= s_.size(); }
    // The '\0' at the end is neither digit, letter nor sign, so callers can test Peek without
    // asking AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++i_;
        return true;
    }
    void SkipBlanks() {
        while (!AtEnd() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    }
    // Between minDigits and maxDigits decimal digits; false (and nothing
    // taken) otherwise.
    bool Number(int minDigits, int maxDigits, int& value, int* digits = nullptr) {
        // A digit left after maxDigits refuses the number instead of splitting it, so "123" is no
        // two-digit day. The cursor and the outputs change only on success. Callers ask for nine
        // digits at most, which an int holds.
        size_t k = i_;
        int v = 0;
        while (k < s_.size() && IsDigit(s_[k]) && static_cast<int>(k - i_) < maxDigits) v = v * 10 + (s_[k++] - '0');
        const int n = static_cast<int>(k - i_);
        if (n < minDigits || (k < s_.size() && IsDigit(s_[k]))) return false;
        i_ = k;
        value = v;
        if (digits) *digits = n;
        return true;
    }
    std::string_view Word() {
        const size_t start = i_;
        while (!AtEnd() && IsAsciiLetter(s_[i_])) ++i_;
        return s_.substr(start, i_ - start);
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// "Z", "+05:30", "-0800", "+5:0": minutes east of UTC. Nothing at all is UTC.
bool ReadNumericZone(TScanner& sc, int& minutes) {
    const char sign = sc.Peek();
    if (sign != '+' && sign != '-') return false;
    sc.Take(sign);
    int hours = 0, mins = 0, digits = 0;
    if (!sc.Number(1, 4, hours, &digits)) return false;
    // Four digits hold hours and minutes together: "-0530" reads 530, split into 5 and 30, giving
    // -330. One or two digits are hours, with minutes only after a colon; three would be
    // ambiguous.
    if (digits == 4) {
        mins = hours % 100;
        hours /= 100;
    } else if (digits == 3) {
        return false;
    } else if (sc.Take(':') && !sc.Number(1, 2, mins)) {
        return false;
    }
    if (hours > 23 || mins > 59) return false;
    minutes = (hours * 60 + mins) * (sign == '-' ? -1 : 1);
    return true;
}

TItemDate ParseIsoDate(std::string_view text) {
    TScanner sc(text);
    TDateParts p;
    // Some feeds write the date with slashes: 2020/1/10 14:33:00.
    const char separator = text.size() > 4 ? text[4] : '-';
    if (!sc.Number(4, 4, p.year) || !sc.Take(separator) || !sc.Number(1, 2, p.month) || !sc.Take(separator) ||
        !sc.Number(1, 2, p.day))
        return {};
    // A blank counts as the "T" only if a digit follows. Otherwise the skipped blanks do no harm,
    // as the end check below skips blanks too.
    if (sc.Take('T') || sc.Take('t') || (sc.Peek() == ' ' && (sc.SkipBlanks(), IsDigit(sc.Peek())))) {
        if (!sc.Number(1, 2, p.hour) || !sc.Take(':') || !sc.Number(1, 2, p.minute)) return {};
        if (sc.Take(':')) {
            if (!sc.Number(1, 2, p.second)) return {};
            if (sc.Take('.') || sc.Take(',')) {
                // The fraction is read only to get past it; the instant keeps whole seconds.
                int fraction = 0;
                if (!sc.Number(1, 9, fraction)) return {};
            }
        }
        p.hasTime = true;
        sc.SkipBlanks();
        if (sc.Take('Z') || sc.Take('z')) {
        } else if (sc.Peek() == '+' || sc.Peek() == '-') {
            if (!ReadNumericZone(sc, p.offsetMinutes)) return {};
        } else {
            // Stricter than the RFC 822 path: a name other than UTC or GMT loses the date here,
            // while ZoneMinutes takes an unknown one as UTC.
            const std::string_view zone = sc.Word();
            if (!zone.empty() && !SameAsciiNoCase(zone, "UTC") && !SameAsciiNoCase(zone, "GMT")) return {};
        }
    }
    sc.SkipBlanks();
    if (!sc.AtEnd()) return {};
    return Make(p);
}

// Returns 1 to 12, or 0 when the word is no month. The whole word must match, in any letter case.
int MonthOf(std::string_view word) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    static constexpr std::string_view kFull[] = {"january", "february", "march",     "april",   "may",      "june",
                                                 "july",    "august",   "september", "october", "november", "december"};
    for (int m = 0; m < 12; ++m)
        if (SameAsciiNoCase(word, kMonths[m]) || SameAsciiNoCase(word, kFull[m]) ||
            (m == 8 && SameAsciiNoCase(word, "sept")))
            return m + 1;
    return 0;
}

// A zone by its name: minutes east of UTC. Single letters are the military
// zones, which RFC 2822 says to take as UTC for their history of misuse; an
// unknown name is taken as UTC too, rather than losing the date.
int ZoneMinutes(std::string_view name) {
    struct TZone {
        std::string_view name;
        int minutes;
    };
    static constexpr TZone kZones[] = {
        {"EST", -300},  {"EDT", -240},  {"CST", -360},  {"CDT", -300},  {"MST", -420},  {"MDT", -360},
        {"PST", -480},  {"PDT", -420},  {"AKST", -540}, {"AKDT", -480}, {"HST", -600},  {"WET", 0},
        {"WEST", 60},   {"BST", 60},    {"CET", 60},    {"CEST", 120},  {"MET", 60},    {"MEST", 120},
        {"EET", 120},   {"EEST", 180},  {"MSK", 180},   {"HKT", 480},   {"SGT", 480},   {"AWST", 480},
        {"JST", 540},   {"KST", 540},   {"ACST", 570},  {"AEST", 600},  {"AEDT", 660},  {"NZST", 720},
        {"NZDT", 780},
    };
    if (name.size() < 3 || SameAsciiNoCase(name, "GMT") || SameAsciiNoCase(name, "UTC")) return 0;  // most feeds
    for (const TZone& z : kZones)
        if (SameAsciiNoCase(name, z.name)) return z.minutes;
    return 0;
}

// The weekday, its comma and the dashes around the month are optional, so "07-Sep-02" reads too.
// Without a time, trailing text refuses the date; after a time it is ignored.
TItemDate ParseRfc822Date(std::string_view text) {
    TScanner sc(text);
    TDateParts p;
    sc.SkipBlanks();
    if (IsAsciiLetter(sc.Peek())) {  // the day of the week, which nobody checks
        sc.Word();
        sc.SkipBlanks();
        sc.Take(',');
        sc.SkipBlanks();
    }
    if (!sc.Number(1, 2, p.day)) return {};
    sc.SkipBlanks();
    sc.Take('-');
    sc.SkipBlanks();
    p.month = MonthOf(sc.Word());
    if (p.month == 0) return {};
    sc.SkipBlanks();
    sc.Take('-');
    sc.SkipBlanks();
    int digits = 0;
    if (!sc.Number(2, 4, p.year, &digits)) return {};
    // 49 becomes 2049 and 50 becomes 1950; three digits count from 1900, so 102 is 2002.
    if (digits == 2) p.year += p.year < 50 ? 2000 : 1900;
    else if (digits == 3) p.year += 1900;
    sc.SkipBlanks();
    if (IsDigit(sc.Peek())) {
        if (!sc.Number(1, 2, p.hour) || !sc.Take(':') || !sc.Number(2, 2, p.minute)) return {};
        if (sc.Take(':') && !sc.Number(2, 2, p.second)) return {};
        p.hasTime = true;
        sc.SkipBlanks();
        if (sc.Peek() == '+' || sc.Peek() == '-') {
            if (!ReadNumericZone(sc, p.offsetMinutes)) return {};
        } else if (IsAsciiLetter(sc.Peek())) {
            p.offsetMinutes = ZoneMinutes(sc.Word());
        }
        // What follows the zone (a comment such as "(EST)") says nothing more.
    } else if (!sc.AtEnd()) {
        return {};
    }
    return Make(p);
}

std::string Count(int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

TItemDate ParseFeedDate(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    // No RFC 822 date is caught here, because its day has at most two digits.
    if (text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3]) &&
        (text[4] == '-' || text[4] == '/'))
        return ParseIsoDate(text);
    return ParseRfc822Date(text);
}

// newestFirst is consulted only for two dated items with different instants; two undated ones
// compare equal.
int CompareItemDates(const TItemDate& a, const TItemDate& b, bool newestFirst) {
    if (a.Known != b.Known) return a.Known ? -1 : 1;
    if (!a.Known || a.Instant == b.Instant) return 0;
    const bool aFirst = newestFirst ? a.Instant > b.Instant : a.Instant < b.Instant;
    return aFirst ? -1 : 1;
}

std::string AgeText(int64_t instant, int64_t now) {
    const int64_t age = now - instant;
    constexpr int64_t kHour = 3600, kDay = 24 * kHour;
    // An instant up to an hour ahead still reads "less than an hour", which tolerates clocks that
    // differ slightly.
    if (age < -kHour) return "dated in the future";
    if (age < kHour) return "less than an hour";
    if (age < 2 * kDay) return Count(age / kHour, "hour");
    const int64_t days = age / kDay;
    // Months count as 30 days and years as 365: 59 days stay days, 60 become "2 months", 729 "24
    // months" and 730 "2 years".
    if (days < 60) return Count(days, "day");
    if (days < 730) return Count(days / 30, "month");
    return Count(days / 365, "year");
}

std::string NewestItemAgeText(int64_t newest, int64_t now) {
    std::string age = AgeText(newest, now);
    // The bound must match the one in AgeText, or " old" would follow "dated in the future".
    if (now - newest < -3600) return "newest item " + age;
    return "newest item " + age + " old";
}

TCivilTime CivilTimeOf(int64_t instant) {
    int64_t days = instant / 86400;
    int64_t rest = instant % 86400;
    // Division truncates toward zero, so instants before 1970 need a step back: -1 becomes day -1
    // with 86399 seconds left, 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The inverse of DaysFromCivil.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. Day 1460 of an era, a leap day,
    // thus stays in year 3 instead of opening year 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next civil one.
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}
