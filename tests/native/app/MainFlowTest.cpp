// The main flow's decisions: the command-line split, the URL's place in the
// first argument, and the result table.
#include <gtest/gtest.h>

#include "app/MainFlow.h"

TEST(SplitCommandLine, SplitsAtBlanksAndGroupsQuotedText) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"Lookfar.exe", {"Lookfar.exe"}},
        {"\"C:\\Program Files\\Lookfar.exe\" arg", {"C:\\Program Files\\Lookfar.exe", "arg"}},
        {"p  a\tb", {"p", "a", "b"}},
        {"p \"a b\"c d", {"p", "a bc", "d"}},          // quotes group and vanish
        {"p a\"b c\"", {"p", "ab c"}},
        {"p \"\" x", {"p", "x"}},                      // an empty pair is skipped
        {"p \"unclosed rest", {"p", "unclosed rest"}},  // runs to the end
        {"p x\\\"y", {"p", "x\\y"}},                   // no backslash escapes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

TEST(UrlFromArgument, TakesCharactersFifteenOnwardsUnchanged) {
    EXPECT_EQ(UrlFromArgument(""), "");
    EXPECT_EQ(UrlFromArgument("12345678901234"), "");  // exactly the prefix
    EXPECT_EQ(UrlFromArgument("12345678901234h"), "h");
    EXPECT_EQ(UrlFromArgument("xmlnewsfeeds:/http://127.0.0.1/a%20b "), "http://127.0.0.1/a%20b ");
}

TEST(DecideMainAction, FollowsTheResultTable) {
    struct Row {
        bool failed, parser, cancelled;
        TMainAction action;
    } rows[] = {
        {false, true, false, TMainAction::ShowBrowser},
        {false, true, true, TMainAction::ShowBrowser},  // a cancel after the parse
        {true, false, false, TMainAction::ErrorDownload},
        {true, true, false, TMainAction::ErrorDownload},
        {false, false, false, TMainAction::ErrorFormat},
        {true, false, true, TMainAction::Nothing},
        {true, true, true, TMainAction::Nothing},
        {false, false, true, TMainAction::Nothing},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "failed " << r.failed << " parser " << r.parser
                                        << " cancelled " << r.cancelled);
        EXPECT_EQ(DecideMainAction(r.failed, r.parser, r.cancelled), r.action);
    }
}
