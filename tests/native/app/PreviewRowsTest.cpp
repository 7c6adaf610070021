// The preview's rows: document order until a header is clicked, each column's
// sort in both directions, undated items last, equal keys in document order,
// and the row under a shown position.
#include "app/PreviewRows.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

// Builds a row from narrow and wide literals. Link gets the prefix "doc:" that LinkCell lacks, so
// a test can tell the address to open from the text shown in the list.
TPreviewRow Row(const wchar_t* title, const char* date = "", const wchar_t* linkCell = L"",
                const wchar_t* description = L"") {
    TPreviewRow row;
    row.Title = title;
    row.Description = description;
    row.LinkCell = linkCell;
    row.Link = std::wstring(L"doc:") + linkCell;
    row.When = ParseFeedDate(date);
    // The date's text is kept as given, widened character by character, which is enough for ASCII.
    // A text that ParseFeedDate does not know leaves the cell empty.
    row.Date = row.When.Known ? std::wstring(date, date + std::char_traits<char>::length(date)) : L"";
    return row;
}

// Letters without regard to case, as the user's collation compares them.
int NoCase(const std::wstring& a, const std::wstring& b) {
    // Compares up to the end of the shorter text; when that part is equal the shorter one comes
    // first. "B" thus sorts before "beta", and "Apple" equals "apple".
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const auto x = std::towlower(static_cast<wint_t>(a[i])), y = std::towlower(static_cast<wint_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Reads the cells by position, that is in the order shown and not in the document's. Row gives a
// pointer, which is not null here because the position is below Count.
std::vector<std::wstring> Shown(const TPreviewRows& rows, TPreviewColumn column = kPreviewTitle) {
    std::vector<std::wstring> cells;
    for (size_t i = 0; i < rows.Count(); ++i) cells.push_back(PreviewCell(*rows.Row(i), column));
    return cells;
}

using Texts = std::vector<std::wstring>;

}  // namespace

TEST(PreviewRows, TheDocumentsOrderUntilASortAndTheRowUnderEachPosition) {
    TPreviewRows rows(NoCase);
    EXPECT_EQ(rows.Count(), 0u);
    // With no rows even position 0 is out of range, and the answer is a null pointer.
    EXPECT_EQ(rows.Row(0), nullptr);
    rows.Assign({Row(L"b", "", L"http://b/"), Row(L"a", "", L"http://a/"), Row(L"c", "", L"http://c/")});
    EXPECT_EQ(Shown(rows), (Texts{L"b", L"a", L"c"}));
    EXPECT_EQ(rows.SortColumn(), -1);
    // Three is one past the last row. Row answers with null and the two index functions with -1,
    // so callers have to check before they use the result.
    EXPECT_EQ(rows.Row(3), nullptr);
    EXPECT_EQ(rows.PositionOf(3), -1);
    EXPECT_EQ(rows.IndexAt(3), -1);

    rows.Sort(kPreviewTitle, false);
    EXPECT_EQ(Shown(rows), (Texts{L"a", L"b", L"c"}));
    // Enter opens the link of the row shown there, as the document gives it.
    EXPECT_EQ(rows.Row(0)->Link, L"doc:http://a/");
    // IndexAt goes from a shown position to the document's index and PositionOf goes back. The row
    // "a" is second in the document (index 1) and is shown first (position 0).
    EXPECT_EQ(rows.IndexAt(0), 1);
    EXPECT_EQ(rows.PositionOf(0), 1);
    EXPECT_EQ(rows.PositionOf(1), 0);
    // The two mappings must undo each other at every position, or a selection kept by document
    // index would move to another row after a sort.
    for (size_t i = 0; i < rows.Count(); ++i) EXPECT_EQ(rows.PositionOf(static_cast<size_t>(rows.IndexAt(i))), int(i));

    // New rows come in their document's order again.
    rows.Assign({Row(L"z"), Row(L"y")});
    EXPECT_EQ(Shown(rows), (Texts{L"z", L"y"}));
    EXPECT_EQ(rows.SortColumn(), -1);
}

TEST(PreviewRows, DatesSortNewestOrOldestFirstWithUndatedItemsLast) {
    TPreviewRows rows(NoCase);
    // "older" and "same as older" are the same instant in two notations, so they tie, and the two
    // undated rows test the order at the end.
    rows.Assign({Row(L"older", "2002-09-07T09:42:00Z"), Row(L"undated 1"), Row(L"newest", "Tue, 18 Dec 2018 11:26:00 GMT"),
                 Row(L"day only", "2002-09-08"), Row(L"undated 2"), Row(L"same as older", "Sat, 07 Sep 2002 09:42:00 GMT")});
    rows.Sort(kPreviewDate, true);
    // Descending order is not the ascending list turned round: the tied rows keep the document's
    // order and the undated ones stay at the end in both directions.
    EXPECT_EQ(Shown(rows), (Texts{L"newest", L"day only", L"older", L"same as older", L"undated 1", L"undated 2"}));
    rows.Sort(kPreviewDate, false);
    EXPECT_EQ(Shown(rows), (Texts{L"older", L"same as older", L"day only", L"newest", L"undated 1", L"undated 2"}));
    EXPECT_EQ(rows.SortColumn(), kPreviewDate);
    EXPECT_FALSE(rows.SortDescending());
}

TEST(PreviewRows, EachTextColumnSortsByItsOwnCellAndEqualCellsKeepTheDocumentsOrder) {
    struct Case {
        TPreviewColumn column;
        bool descending;
        Texts titles;
    };
    const Case cases[] = {
        {kPreviewTitle, false, {L"Apple 1", L"apple 2", L"Banana", L"cherry"}},
        {kPreviewTitle, true, {L"cherry", L"Banana", L"Apple 1", L"apple 2"}},
        // By the link the list shows, not by the title.
        {kPreviewLink, false, {L"cherry", L"Banana", L"Apple 1", L"apple 2"}},
        {kPreviewLink, true, {L"Apple 1", L"apple 2", L"Banana", L"cherry"}},
        {kPreviewDescription, false, {L"Banana", L"Apple 1", L"cherry", L"apple 2"}},
        {kPreviewDescription, true, {L"apple 2", L"cherry", L"Apple 1", L"Banana"}},
    };
    // Cuts each text at its first blank; without one, find gives npos and the whole text is
    // compared. "Apple 1" and "apple 2" both become the same word.
    TPreviewRows rows([](const std::wstring& a, const std::wstring& b) {
        // Titles compare by their word alone, so that the two apples tie.
        return NoCase(a.substr(0, a.find(L' ')), b.substr(0, b.find(L' ')));
    });
    rows.Assign({Row(L"Banana", "", L"http://b/", L"a yellow one"), Row(L"Apple 1", "", L"http://z/", L"green"),
                 Row(L"cherry", "", L"http://a/", L"red"), Row(L"apple 2", "", L"http://z/", L"yellow")});
    // The sorts follow one another on the same rows, so ties must go back to the document's order
    // and not to the order left by the sort before. The two apples also share one link, and "Apple
    // 1" comes first in both directions.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + (c.descending ? " descending" : " ascending"));
        rows.Sort(c.column, c.descending);
        EXPECT_EQ(Shown(rows), c.titles);
    }
    // Without a collation of the window's, by code units: upper case first.
    TPreviewRows plain;
    plain.Assign({Row(L"b"), Row(L"B"), Row(L"a")});
    plain.Sort(kPreviewTitle, false);
    EXPECT_EQ(Shown(plain), (Texts{L"B", L"a", L"b"}));
}

TEST(PreviewRows, AHeaderClickSortsDatesNewestFirstAndTextFromAToZThenTurnsRound) {
    TPreviewRows rows(NoCase);
    rows.Assign({Row(L"b", "2002-09-07"), Row(L"a"), Row(L"c", "2018-12-18")});
    // A first click on a column uses that column's own direction, a second on the same column
    // reverses it. The last step returns to the dates after the titles and must begin with the
    // newest again, not with the direction used before.
    const struct {
        TPreviewColumn click;
        Texts shown;
        bool descending;
    } steps[] = {
        {kPreviewDate, {L"c", L"b", L"a"}, true},  {kPreviewDate, {L"b", L"c", L"a"}, false},
        {kPreviewTitle, {L"a", L"b", L"c"}, false}, {kPreviewTitle, {L"c", L"b", L"a"}, true},
        {kPreviewDate, {L"c", L"b", L"a"}, true},
    };
    for (const auto& s : steps) {
        rows.ColumnClick(s.click);
        EXPECT_EQ(Shown(rows), s.shown);
        EXPECT_EQ(rows.SortColumn(), s.click);
        EXPECT_EQ(rows.SortDescending(), s.descending);
    }
    // A column that is not there changes nothing.
    rows.ColumnClick(kPreviewColumnCount);
    // Neither the column count nor -1 names a column. Both calls must leave the order and the
    // recorded sort column as they were.
    rows.Sort(static_cast<TPreviewColumn>(-1), false);
    EXPECT_EQ(Shown(rows), (Texts{L"c", L"b", L"a"}));
    EXPECT_EQ(rows.SortColumn(), kPreviewDate);
}

TEST(PreviewRows, TypingFindsTheNextTitleThatStartsWithTheTextInTheShownOrder) {
    TPreviewRows rows(NoCase);
    rows.Assign({Row(L"Charlie"), Row(L"Bravo"), Row(L"beta"), Row(L"alpha"), Row(L"B")});
    // The members are the text sought, whether the start of a title is enough, the position to
    // begin at, and whether to go on from the top after the last row.
    struct Case {
        const wchar_t* text;
        bool partial;
        size_t from;
        bool wrap;
        int found;
    };
    // The starting position is itself examined: "B" from 2 finds "beta" at 2. A start beyond the
    // last row begins again at the top even without wrapping, so 99 finds 1, while "ch" from 1
    // without wrapping finds nothing. When the whole title has to match, "b" skips "Bravo" and
    // "beta" and finds "B" at 4. An empty text matches the row it starts at.
    const Case inDocumentOrder[] = {
        {L"b", true, 0, true, 1},  {L"B", true, 2, true, 2},     {L"b", true, 5, true, 1},
        {L"b", true, 99, false, 1}, {L"ch", true, 1, false, -1}, {L"ch", true, 1, true, 0},
        {L"b", false, 0, true, 4}, {L"BRAVO", false, 0, false, 1}, {L"bravos", true, 0, true, -1},
        {L"", true, 3, false, 3},
    };
    for (const Case& c : inDocumentOrder) {
        // A Message is used because it can take wide text and numbers together, which a
        // std::string cannot be joined from.
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.from);
        EXPECT_EQ(rows.Find(c.text, c.partial, c.from, c.wrap), c.found);
    }
    rows.Sort(kPreviewTitle, false);  // alpha, B, beta, Bravo, Charlie
    // Results are shown positions: after the sort the first title with "b" is "B" at 1, though it
    // is the last row of the document.
    EXPECT_EQ(rows.Find(L"b", true, 0, true), 1);
    EXPECT_EQ(rows.Find(L"be", true, 0, true), 2);
    // With no rows there is nothing to wrap around to, and the search must end with -1.
    EXPECT_EQ(TPreviewRows().Find(L"a", true, 0, true), -1);
}
