// Type to find: the row a typed prefix selects, in each of the four orders
// the list can be sorted in, with the sort's rules for letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BrowserLogic.h"
#include "news/XMLNews.h"

namespace {

// Four names start with B, chosen so that each order puts another one first:
// by name Banana first and Byteward last, by description bay Watch ("Coast")
// first and Berry Picking ("Zesty") last.
class TypeToFind : public ::testing::Test {
protected:
    void SetUp() override {
        Add("Banana Bulletin", "Fruit prices each morning");
        Add("apple Orchard", "Orchard notes");
        Add("Byteward Daily", "Hardware reviews");
        Add("_Drafts", "Unfinished experiments");
        Add("bay Watch", "Coast news");
        Add("\xC4pfel Heute", "Apfelernte und Markt");
        Add("Berry Picking", "Zesty hedgerow fruit");
        Add("Cherry Times", "all about cherries");
    }
    void Add(const std::string& title, const std::string& description) {
        auto rec = NewChannelRec();
        rec->Title = title;
        rec->Description = description;
        rows_.Add(std::move(rec));
    }
    // The title of the row found, or "" for none.
    std::string Find(const std::string& text, bool partial = true, int start = 0, bool wrap = true) const {
        const int row = FindChannelRow(rows_, text, partial, start, wrap);
        return row < 0 ? std::string() : rows_[row].Title;
    }
    int RowOf(const std::string& title) const {
        for (int i = 0; i < rows_.Count(); ++i)
            if (rows_[i].Title == title) return i;
        return -1;
    }

    TChannelRecList rows_;
};

}  // namespace

TEST_F(TypeToFind, TheFirstRowInTheCurrentOrderWhoseNameStartsWithTheText) {
    struct Order {
        uint8_t column;
        bool descending;
        const char* name;
        const char* b;   // what "b" finds
        const char* ba;  // what "ba" finds
    };
    const Order orders[] = {
        {0, false, "name ascending", "Banana Bulletin", "Banana Bulletin"},
        {0, true, "name descending", "Byteward Daily", "bay Watch"},
        {1, false, "description ascending", "bay Watch", "bay Watch"},
        {1, true, "description descending", "Berry Picking", "Banana Bulletin"},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        SortChannelRecList(rows_, o.column, o.descending);
        EXPECT_EQ(Find("b"), o.b);
        EXPECT_EQ(Find("B"), o.b);
        EXPECT_EQ(Find("ba"), o.ba);
        EXPECT_EQ(Find("bA"), o.ba);
        // The same in every order: only one name starts so.
        EXPECT_EQ(Find("BERRY"), "Berry Picking");
        EXPECT_EQ(Find("cherry t"), "Cherry Times");  // a space is part of the text
        EXPECT_EQ(Find("_"), "_Drafts");
        EXPECT_EQ(Find("\xC4"), "\xC4pfel Heute");
        // Letters outside ASCII are not folded, as in the sort.
        EXPECT_EQ(Find("\xE4"), "");
        EXPECT_EQ(Find("z"), "");
        EXPECT_EQ(Find("Cherry Times and more"), "");
    }
}

TEST_F(TypeToFind, StartsWhereTheListViewSaysAndWrapsWhenAsked) {
    SortChannelRecList(rows_, 0, false);
    // Name ascending: apple, Banana, bay, Berry, Byteward, Cherry, _Drafts, Äpfel.
    const int banana = RowOf("Banana Bulletin");
    const int byteward = RowOf("Byteward Daily");
    struct Case {
        const char* text;
        int start;
        bool wrap;
        const char* found;
    };
    const Case cases[] = {
        {"b", banana, true, "Banana Bulletin"},  // the start row itself counts
        {"b", banana + 1, true, "bay Watch"},    // a repeated letter moves on
        {"b", byteward + 1, true, "Banana Bulletin"},
        {"b", byteward + 1, false, ""},
        {"a", banana, true, "apple Orchard"},
        {"a", banana, false, ""},
        // A start outside the rows is the top.
        {"b", -1, false, "Banana Bulletin"},
        {"b", 100, false, "Banana Bulletin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.start) + (c.wrap ? " wrapping" : ""));
        EXPECT_EQ(Find(c.text, true, c.start, c.wrap), c.found);
    }
}

TEST_F(TypeToFind, AWholeNameMatchesOnlyTheWholeName) {
    EXPECT_EQ(Find("cherry times", false), "Cherry Times");
    EXPECT_EQ(Find("Cherry", false), "");
    EXPECT_EQ(Find("", false), "");
    TChannelRecList none;
    EXPECT_EQ(FindChannelRow(none, "a", true, 0, true), -1);
}
