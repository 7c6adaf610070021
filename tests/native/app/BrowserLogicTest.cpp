// The browser window's screenless logic: sort state with its header images,
// status texts, the subscribe dialog's OK rule, the help topic path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BrowserLogic.h"

namespace {

// Gathers the image of each header in column order, so one comparison covers the whole header row.
// A triangle left behind on the old column then fails the test just as a missing one on the new
// column does.
std::vector<int> Images(const TBrowserSort& s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.ColumnCount(); ++i) out.push_back(s.HeaderImage(i));
    return out;
}

// Short names keep the expected rows readable: {N, D} means no triangle on column 0 and the
// descending one on column 1.
constexpr int N = kSortImageNone, A = kSortImageAscending, D = kSortImageDescending;

}  // namespace

TEST(BrowserSort, StartsByNameAscendingWithNameShowingTheUpTriangle) {
    TBrowserSort s;
    EXPECT_EQ(s.SortColumn(), 0);
    EXPECT_FALSE(s.SortDescending());
    EXPECT_EQ(Images(s), (std::vector<int>{A, N}));
}

// Each row: the column clicked and the state after it, starting from the
// state the row before left.
TEST(BrowserSort, HeaderClicksMoveTheStateAndTheImage) {
    struct Step {
        uint8_t click;
        uint8_t column;
        bool descending;
        std::vector<int> images;
    };
    // Row order matters, because both directions are carried across a switch of column: the second
    // row takes descending to column 1, and the fourth, seventh and eighth take ascending along. A
    // switch that reset the direction to a fixed value would fail at one of them.
    const Step steps[] = {
        {0, 0, true, {D, N}},   // first click on the initial column turns it descending
        {1, 1, true, {N, D}},   // switching keeps the direction, image moves
        {1, 1, false, {N, A}},  // same column flips
        {0, 0, false, {A, N}},  // back to Name, still ascending
        {0, 0, true, {D, N}},
        {0, 0, false, {A, N}},
        {1, 1, false, {N, A}},
        {0, 0, false, {A, N}},
    };
    // One object serves all the steps. With a fresh one for each row, the second would switch from
    // the initial ascending state and not end descending.
    TBrowserSort s;
    int i = 0;
    for (const Step& st : steps) {
        // The same column is clicked in several rows, so the step number, counted from 0, is what
        // identifies the failing one.
        SCOPED_TRACE("click " + std::to_string(i++) + " on column " + std::to_string(st.click));
        s.ColumnClick(st.click);
        EXPECT_EQ(s.SortColumn(), st.column);
        EXPECT_EQ(s.SortDescending(), st.descending);
        EXPECT_EQ(Images(s), st.images);
    }
}

TEST(BrowserSort, AColumnBeyondTheHeadersStillChangesTheStateButNoImage) {
    // The window has two columns; a wider index must not write outside them.
    TBrowserSort s;
    // Column 5 differs from the initial column 0, so this counts as a switch and the direction
    // stays ascending. The expected {N, N} also pins the column count at two.
    s.ColumnClick(5);
    EXPECT_EQ(s.SortColumn(), 5);
    EXPECT_FALSE(s.SortDescending());
    EXPECT_EQ(Images(s), (std::vector<int>{N, N}));
}

TEST(BrowserStatus, PanelsAndSubscribeState) {
    const std::string format = "%d channels";
    const std::string hint = "Choose the news channel and double click on a row to subscribe";
    const std::string url = "http://news.example.org/harbour.xml";
    struct Case {
        std::size_t count;
        // Null means that no row is selected, which differs from a pointer to an empty URL.
        const std::string* selected;
        bool enabled;
        std::string first, second;
    };
    const Case cases[] = {
        {0, nullptr, false, "0 channels", hint},
        {1, nullptr, false, "1 channels", hint},  // no singular form
        {12, nullptr, false, "12 channels", hint},
        {12, &url, true, "12 channels", url},
        {100000, &url, true, "100000 channels", url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + (c.selected ? " selected" : " none selected"));
        const TBrowserStatus s = BrowserStatus(c.count, c.selected, format, hint);
        EXPECT_EQ(s.SubscribeEnabled, c.enabled);
        EXPECT_EQ(s.ChannelsText, c.first);
        EXPECT_EQ(s.SelectionText, c.second);
    }
}

TEST(BrowserStatus, ASelectedRowWithAnEmptyURLStillEnablesSubscribe) {
    const std::string empty;
    // Whether a row is selected hangs on the pointer, not on the text behind it, so the second
    // panel shows the empty URL and does not fall back to the hint.
    const TBrowserStatus s = BrowserStatus(3, &empty, "%d channels", "hint");
    EXPECT_TRUE(s.SubscribeEnabled);
    EXPECT_EQ(s.SelectionText, "");
}

TEST(FormatCount, OnlyTheFirstNumberConversionIsFilled) {
    struct Case {
        const char* format;
        long long value;
        const char* expected;
    };
    // A doubled percent sign becomes a single one and does not use up the value: "100%% of %d"
    // with 3 gives "100% of 3". Once the number is placed, a later %d stays as literal text.
    const Case cases[] = {
        {"%d channels", 7, "7 channels"},
        {"channels: %d", -1, "channels: -1"},
        {"100%% of %d", 3, "100% of 3"},
        {"%d and %d", 2, "2 and %d"},
        {"%s %x %", 9, "%s %x %"},  // unknown conversions are copied, never read
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatCount(c.format, c.value), c.expected);
    }
}

TEST(AddFeedsOK, EnabledExactlyWhenBothBoxesHoldACharacter) {
    struct Case {
        const char* title;
        const char* url;
        bool enabled;
    };
    // Each box is tested only for being empty, without trimming or a check of the URL's form, so a
    // lone "h" is enough.
    const Case cases[] = {
        {"", "", false},
        {"", "http://x/", false},
        {"Harbour", "", false},
        {" ", "http://x/", true},  // blanks count
        {"Harbour", " ", true},
        {"H", "h", true},
    };
    for (const Case& c : cases) {
        // The quotes make an empty box and one holding a blank distinguishable in a failure
        // message.
        SCOPED_TRACE(std::string("'") + c.title + "' '" + c.url + "'");
        EXPECT_EQ(AddFeedsOKEnabled(c.title, c.url), c.enabled);
    }
}

TEST(HelpTopicPath, DirectoryOfTheSidebarDllAndTheFixedTopic) {
    struct Case {
        const char* sidebarPath;
        const char* expected;
    };
    // Everything up to and including the last separator is kept and the rest replaced, so
    // "D:Tallyhost.dll" keeps "D:" and gains no backslash. Without a separator the result has no
    // directory, and a variable such as %ProgramFiles% passes through unexpanded.
    const Case cases[] = {
        {"C:\\Tools\\Tallyhost.dll", "C:\\Tools\\Tallyhost.chm::/HOWTObrowsefeeds.htm"},
        {"", "Tallyhost.chm::/HOWTObrowsefeeds.htm"},
        {"Tallyhost.dll", "Tallyhost.chm::/HOWTObrowsefeeds.htm"},
        {"D:Tallyhost.dll", "D:Tallyhost.chm::/HOWTObrowsefeeds.htm"},
        {"C:\\Program Files\\Vellomark\\", "C:\\Program Files\\Vellomark\\Tallyhost.chm::/HOWTObrowsefeeds.htm"},
        {"%ProgramFiles%\\Tallyrail\\Tallyhost.dll",
         "%ProgramFiles%\\Tallyrail\\Tallyhost.chm::/HOWTObrowsefeeds.htm"},
        // A forward slash is no separator here; only '\' and ':' are.
        {"C:/tools/Tallyhost.dll", "C:Tallyhost.chm::/HOWTObrowsefeeds.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sidebarPath);
        EXPECT_EQ(HelpTopicPath(c.sidebarPath), c.expected);
    }
}
