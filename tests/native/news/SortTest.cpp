// SortChannelRecList and its four comparators.
#include "news/XMLNews.h"

#include "bench/SortAdversary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

namespace {

// Fills channel lists with chosen texts, sorts them with SortChannelRecList and checks both the
// order and that no record was lost, doubled or mixed up. The four comparators are tested first on
// pairs of strings, and the tests on large lists then use them, or the exact expected titles, to
// judge the sorted result. Where completeness matters, each record carries its starting position
// as URL, so records with equal keys can still be told apart. Rec builds one record, which the
// list takes over on Add.
std::unique_ptr<TChannelRec> Rec(std::string title, std::string description = "", std::string url = "") {
    auto r = NewChannelRec();
    r->Title = std::move(title);
    r->Description = std::move(description);
    r->URL = std::move(url);
    return r;
}

// A comparator promises only a sign, not a size, so its result is reduced to -1, 0 or 1 before it
// is compared with the table: 25 gives 1 - 0 = 1.
int Sign(int v) { return (v > 0) - (v < 0); }

struct TPairCase {
    const char* label;
    std::string a;
    std::string b;
    int order;  // sign of comparing a with b
};

// The underscore rows fix the direction of the folding. The underscore is 95, z is 122 and Z is
// 90, so it sorts after z only if letters are folded to upper case. The byte 0x80 must count as
// 128 to come after Z; read as a signed char it would be negative and come first.
const TPairCase kPairs[] = {
    {"letters fold: apple before Banana", "apple", "Banana", -1},
    {"letters fold: Apple equals aPPLE", "Apple", "aPPLE", 0},
    {"underscore after letters", "a_b", "aZb", 1},
    {"underscore after lower-case letters too", "_", "z", 1},
    {"digits before letters", "9", "a", -1},
    {"bytes above 127 are not folded", "\xE0", "\xC0", 1},
    {"bytes above 127 are unsigned", "\x80", "z", 1},
    {"prefix comes first", "abc", "abcd", -1},
    {"prefix ignoring case", "ABC", "abcd", -1},
    {"empty comes first", "", "a", -1},
    {"first difference decides", "ab", "b", -1},
    {"equal strings", "same", "same", 0},
    {"embedded NUL is a byte", std::string("a\0b", 3), std::string("a\0c", 3), -1},
};

TEST(ChannelComparators, TitleAndDescriptionPairs) {
    for (const TPairCase& c : kPairs) {
        SCOPED_TRACE(c.label);
        // Both fields get the same pair, so one row tests all four comparators, and the descending
        // ones must give the opposite sign.
        TChannelRec x, y;
        x.Title = c.a;
        y.Title = c.b;
        x.Description = c.a;
        y.Description = c.b;
        EXPECT_EQ(Sign(CompareTitleAsc(x, y)), c.order);
        EXPECT_EQ(Sign(CompareTitleDesc(x, y)), -c.order);
        EXPECT_EQ(Sign(CompareDescriptionAsc(x, y)), c.order);
        EXPECT_EQ(Sign(CompareDescriptionDesc(x, y)), -c.order);
    }
}

TEST(ChannelComparators, EachLooksAtItsOwnField) {
    TChannelRec x, y;
    x.Title = "a";
    x.Description = "z";
    y.Title = "z";
    y.Description = "a";
    EXPECT_LT(CompareTitleAsc(x, y), 0);
    EXPECT_GT(CompareDescriptionAsc(x, y), 0);
    EXPECT_GT(CompareTitleDesc(x, y), 0);
    EXPECT_LT(CompareDescriptionDesc(x, y), 0);
}

std::vector<std::string> Titles(const TChannelRecList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i].Title);
    return out;
}

TEST(SortChannelRecList, ColumnsAndDirections) {
    struct TCase {
        const char* label;
        // Column 0 means the title and every other value the description, which is why the last
        // row can use 200.
        std::uint8_t column;
        bool descending;
        std::vector<std::string> titles;
    };
    // Titles and descriptions run in opposite orders so that the column shows.
    const TCase cases[] = {
        {"title ascending", 0, false, {"apple", "Banana", "cherry", "Cherry_", "\xC9t\xE9"}},
        {"title descending", 0, true, {"\xC9t\xE9", "Cherry_", "cherry", "Banana", "apple"}},
        {"description ascending", 1, false, {"\xC9t\xE9", "Cherry_", "cherry", "Banana", "apple"}},
        {"any other column is description", 200, true, {"apple", "Banana", "cherry", "Cherry_", "\xC9t\xE9"}},
    };
    // The sort works in place, so each row builds its list anew in the same unsorted order.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TChannelRecList list;
        list.Add(Rec("cherry", "c"));
        list.Add(Rec("\xC9t\xE9", "a"));
        list.Add(Rec("apple", "e"));
        list.Add(Rec("Cherry_", "b"));
        list.Add(Rec("Banana", "d"));
        SortChannelRecList(list, c.column, c.descending);
        EXPECT_EQ(Titles(list), c.titles);
    }
}

TEST(SortChannelRecList, EmptyAndSingle) {
    TChannelRecList list;
    SortChannelRecList(list, 0, false);
    EXPECT_EQ(list.Count(), 0);
    list.Add(Rec("only"));
    SortChannelRecList(list, 0, true);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].Title, "only");
}

// Random strings over an alphabet that hits every rule: both letter cases,
// the underscore, digits and bytes above 127; short so that prefixes and
// equal keys are common.
std::string RandomKey(std::mt19937& rng) {
    static const std::string alphabet = std::string("aAbBzZ_09 ") + "\x7F\x80\xC0\xE0\xFF";
    std::uniform_int_distribution<int> len(0, 6);
    // The upper bound of this distribution is included, hence the size minus one.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (int n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
    return s;
}

TEST(SortChannelRecList, LargeRandomListComesOutOrderedAndComplete) {
    // A fixed seed repeats the same keys on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 rng(20261215);
    for (std::uint8_t column : {std::uint8_t{0}, std::uint8_t{3}}) {
        for (bool descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "column " << int(column) << (descending ? " desc" : " asc"));
            TChannelRecList list;
            std::multiset<std::string> before;
            for (int i = 0; i < 50000; ++i) {
                // The index as URL makes each record unique, so the comparison of before and after
                // also notices two records that swapped only one of their fields.
                list.Add(Rec(RandomKey(rng), RandomKey(rng), std::to_string(i)));
                before.insert(list[i].URL + "|" + list[i].Title + "|" + list[i].Description);
            }
            SortChannelRecList(list, column, descending);

            // Follows the sort's own column rule, where anything but 0 is the description.
            auto cmp = column == 0 ? (descending ? CompareTitleDesc : CompareTitleAsc)
                                   : (descending ? CompareDescriptionDesc : CompareDescriptionAsc);
            ASSERT_EQ(list.Count(), 50000);
            std::multiset<std::string> after;
            for (int i = 0; i < list.Count(); ++i) {
                after.insert(list[i].URL + "|" + list[i].Title + "|" + list[i].Description);
                // Checking neighbours is enough, since the order carries over from pair to pair.
                // Equal keys are frequent here, so 0 must be allowed.
                if (i > 0) {
                    ASSERT_LE(cmp(list[i - 1], list[i]), 0) << "at " << i;
                }
            }
            EXPECT_EQ(before, after);  // the same records, each whole
        }
    }
}

// Shapes that drive a naive quicksort deep: already sorted, reversed, all
// equal. The sort must come through each with a bounded stack.
TEST(SortChannelRecList, DegenerateShapes) {
    const int n = 200000;
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        TChannelRecList list;
        for (int i = 0; i < n; ++i) {
            char key[16];
            // Shape 0 counts up, shape 1 counts down from 200000 to 1, and shape 2 gives the same
            // key to every record.
            const int v = shape == 0 ? i : shape == 1 ? n - i : 7;
            // Padding with zeros to eight digits makes text order equal to number order: 00000009
            // comes before 00000010, whereas 9 would come after 10.
            std::snprintf(key, sizeof key, "%08d", v);
            list.Add(Rec(key));
        }
        SortChannelRecList(list, 0, false);
        for (int i = 1; i < n; ++i) {
            ASSERT_LE(CompareTitleAsc(list[i - 1], list[i]), 0);
        }
    }
}

// An order built to make every middle pivot a bad one drives the quicksort
// to its depth limit, and the heap sort takes over: distinct keys come out
// exactly in their order, and keys that compare equal (each key here held by
// eight records) come out together, every record kept.
TEST(SortChannelRecList, AnOrderCraftedAgainstTheMiddlePivotSortsWhole) {
    const int n = 20000;
    const std::vector<int> keys = sortadversary::MiddlePivotKillerKeys(n);
    for (const int share : {1, 8}) {
        SCOPED_TRACE(share);
        TChannelRecList list;
        std::multiset<std::string> before;
        for (int i = 0; i < n; ++i) {
            char title[16];
            // Dividing by 8 maps keys 0 to 7 to title 0, 8 to 15 to title 1 and so on, so 20000
            // records share 2500 titles.
            std::snprintf(title, sizeof title, "%08d", keys[static_cast<std::size_t>(i)] / share);
            list.Add(Rec(title, "", std::to_string(i)));
            before.insert(list[i].Title + "|" + list[i].URL);
        }
        SortChannelRecList(list, 0, false);
        ASSERT_EQ(list.Count(), n);
        std::multiset<std::string> after;
        for (int i = 0; i < n; ++i) {
            char title[16];
            // The keys are the numbers 0 to n - 1, each once, so the title at each place is known:
            // with share 8, place 17 must hold 17 / 8 = 2.
            std::snprintf(title, sizeof title, "%08d", i / share);
            ASSERT_EQ(list[i].Title, title) << "at " << i;
            after.insert(list[i].Title + "|" + list[i].URL);
        }
        EXPECT_EQ(before, after);
    }
}

TEST(ChannelRecList, IndexOutsideTheListIsAnError) {
    TChannelRecList list;
    list.Add(Rec("a"));
    // With one record, 0 is the only valid index. The index is signed, so -1 must be refused as
    // well as 1.
    EXPECT_NO_THROW(list.Items(0));
    EXPECT_THROW(list.Items(1), std::out_of_range);
    EXPECT_THROW(list.Items(-1), std::out_of_range);
}

}  // namespace
