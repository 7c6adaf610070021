// The check of many channels without a screen: the queue that lets at most
// four fetches run, the state and words each end comes to, and the order of
// the rows by their health.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/BrowserLogic.h"
#include "app/ChannelCheck.h"

namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kHour = 3600, kDay = 24 * kHour;

std::string Url(int i) { return "http://example.org/" + std::to_string(i); }

}  // namespace

TEST(CheckQueue, AtMostFourRunAndEachEndLetsTheNextStartInOrder) {
    TCheckQueue q;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(q.Add(Url(i)));
    std::vector<std::string> started;
    for (std::string u = q.Next(); !u.empty(); u = q.Next()) started.push_back(u);
    EXPECT_EQ(started, (std::vector<std::string>{Url(0), Url(1), Url(2), Url(3)}));
    EXPECT_EQ(q.RunningCount(), kMostChecksAtOnce);
    EXPECT_EQ(q.WaitingCount(), 6u);
    EXPECT_EQ(q.Next(), "") << "a fifth fetch started";
    q.Ended(Url(2));
    EXPECT_EQ(q.Next(), Url(4));
    EXPECT_EQ(q.Next(), "");
    // Everything ends in turn; the queue empties and the most never passes 4.
    size_t most = 0, ended = 0;
    std::set<std::string> running{Url(0), Url(1), Url(3), Url(4)};
    while (!q.Idle()) {
        const std::string done = *running.begin();
        running.erase(running.begin());
        q.Ended(done);
        ++ended;
        for (std::string u = q.Next(); !u.empty(); u = q.Next()) running.insert(u);
        most = std::max(most, q.RunningCount());
        ASSERT_LE(ended, 10u);
    }
    EXPECT_LE(most, kMostChecksAtOnce);
    EXPECT_EQ(ended, 9u);  // the tenth was Url(2), ended above
}

TEST(CheckQueue, AnAddressIsNeverQueuedTwiceWhileItWaitsOrRunsButMayBeCheckedAgainAfter) {
    TCheckQueue q(1);
    EXPECT_TRUE(q.Add("a"));
    EXPECT_FALSE(q.Add("a")) << "waiting";
    EXPECT_EQ(q.Next(), "a");
    EXPECT_FALSE(q.Add("a")) << "running";
    EXPECT_TRUE(q.Add("b"));
    EXPECT_EQ(q.Next(), "") << "one at once";
    q.Ended("a");
    EXPECT_TRUE(q.Add("a")) << "a new check after the end";
    EXPECT_EQ(q.Next(), "b");
    q.Ended("b");
    EXPECT_EQ(q.Next(), "a");
    q.Ended("a");
    EXPECT_TRUE(q.Idle());
}

TEST(CheckQueue, AFetchAdoptedFromAPreviewLeavesTheQueueAndCountsAsRunning) {
    TCheckQueue q(2);
    q.Add("a");
    q.Add("b");
    q.Add("c");
    EXPECT_TRUE(q.Adopt("b"));
    EXPECT_TRUE(q.Running("b"));
    EXPECT_FALSE(q.Waiting("b"));
    EXPECT_EQ(q.Next(), "a");
    EXPECT_EQ(q.Next(), "") << "b counts among the two";
    q.Ended("b");
    EXPECT_EQ(q.Next(), "c") << "b is not started again from its old place";
    q.Clear();
    EXPECT_FALSE(q.Idle()) << "the running ones still end";
    q.Ended("a");
    q.Ended("c");
    EXPECT_TRUE(q.Idle());
}

TEST(ChannelHealth, EachEndComesToItsStateWithTheWordsOfItsCellAndItsTip) {
    const TFetchLimits limits;
    TPreviewContent alive;
    alive.Read = true;
    alive.Format = "RSS";
    alive.TotalItems = 2;
    alive.Newest = {true, kNow - 3 * kDay - 5};
    TPreviewContent undated = alive;
    undated.Newest = {};
    TPreviewContent page;
    page.Failure = "This is not a channel format this program reads: the document's root element is <html>.";
    const auto status = [](int s) {
        TFetchOutcome o;
        o.Failure = TFetchFailure::HttpStatus;
        o.HttpStatus = s;
        return o;
    };
    const auto failure = [](TFetchFailure f, unsigned long error = 0) {
        TFetchOutcome o;
        o.Failure = f;
        o.SystemError = error;
        return o;
    };
    struct Case {
        const char* what;
        TCheckEnd end;
        TCheckState state;
        std::string cell;
        std::string detailStart;
    };
    const Case cases[] = {
        {"alive", {false, {}, {}, true, {}, &alive}, TCheckState::Alive, "3 days",
         "RSS channel, 2 items, newest item 3 days old"},
        {"alive, no dates", {false, {}, {}, true, {}, &undated}, TCheckState::Alive, "Alive", "RSS channel, 2 items, "},
        {"a page", {false, {}, {}, true, {}, &page}, TCheckState::NotAChannel, "Not a channel",
         "This is not a channel format"},
        {"404", {false, {}, {}, false, status(404), nullptr}, TCheckState::NotFound, "Not found (404)",
         "The server answered with status 404 (Not Found)."},
        {"410", {false, {}, {}, false, status(410), nullptr}, TCheckState::Gone, "Gone (410)",
         "The server answered with status 410 (Gone)."},
        {"403", {false, {}, {}, false, status(403), nullptr}, TCheckState::Refused, "Refused (403)", "The server"},
        {"401", {false, {}, {}, false, status(401), nullptr}, TCheckState::Refused, "Refused (401)", "The server"},
        {"503", {false, {}, {}, false, status(503), nullptr}, TCheckState::Failed, "Server error (503)",
         "The server answered with status 503"},
        {"204", {false, {}, {}, false, status(204), nullptr}, TCheckState::Failed, "Status (204)", "The server"},
        {"nobody listens", {false, {}, {}, false, failure(TFetchFailure::CannotOpen, 12029), nullptr},
         TCheckState::Refused, "Connection refused", "Could not connect to the server."},
        {"WinInet's own time-out", {false, {}, {}, false, failure(TFetchFailure::CannotOpen, 12002), nullptr},
         TCheckState::NoAnswer, "No answer", "The server did not answer in time."},
        {"no answer", {true, TFetchVerdict::TimedOut, TFetchStage::Requesting, false, {}, nullptr},
         TCheckState::NoAnswer, "No answer", "The server did not answer within 30 seconds."},
        {"the body stopped", {true, TFetchVerdict::TimedOut, TFetchStage::Receiving, false, {}, nullptr},
         TCheckState::NoAnswer, "No answer", "The server sent nothing more for 30 seconds."},
        {"redirect loop", {false, {}, {}, false, failure(TFetchFailure::TooManyRedirects), nullptr},
         TCheckState::Failed, "Too many redirects", "The server redirected more than 10 times."},
        {"endless body", {false, {}, {}, false, failure(TFetchFailure::TooLarge), nullptr}, TCheckState::Failed,
         "Too large", "The channel is larger than"},
        {"cut short", {false, {}, {}, false, failure(TFetchFailure::Truncated), nullptr}, TCheckState::Failed,
         "Cut short", "The connection ended before the whole channel had arrived."},
        {"empty", {false, {}, {}, false, failure(TFetchFailure::Empty), nullptr}, TCheckState::Failed, "Empty",
         "The server sent an empty answer."},
        {"stopped", {true, TFetchVerdict::Stopped, TFetchStage::Receiving, false, {}, nullptr}, TCheckState::Failed,
         "Stopped", "Cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TChannelHealth h = HealthOf(c.end, limits, kNow);
        EXPECT_EQ(h.State, c.state);
        EXPECT_EQ(h.Cell, c.cell);
        EXPECT_EQ(h.Detail.substr(0, c.detailStart.size()), c.detailStart) << h.Detail;
    }
    EXPECT_EQ(PendingHealth(TCheckState::Checking).Cell, "Checking...");
    EXPECT_EQ(PendingHealth(TCheckState::Queued).Cell, "Waiting");
}

TEST(ChannelHealth, TheAgeOfTheNewestItemInWords) {
    struct Case {
        int64_t age;
        const char* cell;
    };
    const Case cases[] = {
        {-2 * kHour, "dated in the future"}, {0, "less than an hour"},        {59 * 60, "less than an hour"},
        {kHour, "1 hour"},                   {5 * kHour + 59, "5 hours"},     {47 * kHour, "47 hours"},
        {2 * kDay, "2 days"},                {3 * kDay + kHour, "3 days"},    {59 * kDay, "59 days"},
        {60 * kDay, "2 months"},             {400 * kDay, "13 months"},       {730 * kDay, "2 years"},
    };
    TPreviewContent c;
    c.Read = true;
    c.Format = "RSS";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cell);
        c.Newest = {true, kNow - k.age};
        TCheckEnd end;
        end.Fetched = true;
        end.Content = &c;
        EXPECT_EQ(HealthOf(end, {}, kNow).Cell, k.cell);
    }
}

namespace {

// A directory of records named after their state, and their health by URL.
struct TDirectory {
    TChannelRecList list;
    std::map<std::string, TChannelHealth> health;
    void Add(const std::string& title, const TChannelHealth* h) {
        auto rec = std::make_unique<TChannelRec>();
        rec->Title = title;
        rec->URL = "http://example.org/" + title;
        if (h) health[rec->URL] = *h;
        list.Add(std::move(rec));
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list[i].Title);
        return out;
    }
    THealthOf Lookup() const {
        return [this](const std::string& url) {
            const auto it = health.find(url);
            return it == health.end() ? nullptr : &it->second;
        };
    }
};

TChannelHealth Of(TCheckState s, int64_t newest = -1) {
    TChannelHealth h;
    h.State = s;
    if (newest >= 0) h.Newest = {true, newest};
    return h;
}

}  // namespace

TEST(ChannelHealth, TheStatusSortPutsLiveChannelsFirstNewestFirstAndUncheckedLast) {
    TDirectory d;
    const TChannelHealth old = Of(TCheckState::Alive, kNow - 90 * kDay), fresh = Of(TCheckState::Alive, kNow - kHour);
    const TChannelHealth undated = Of(TCheckState::Alive), gone = Of(TCheckState::Gone);
    const TChannelHealth missing = Of(TCheckState::NotFound), silent = Of(TCheckState::NoAnswer);
    const TChannelHealth checking = Of(TCheckState::Checking), page = Of(TCheckState::NotAChannel);
    d.Add("unchecked", nullptr);
    d.Add("silent", &silent);
    d.Add("old", &old);
    d.Add("gone", &gone);
    d.Add("Missing b", &missing);
    d.Add("checking", &checking);
    d.Add("fresh", &fresh);
    d.Add("missing a", &missing);
    d.Add("undated", &undated);
    d.Add("page", &page);
    SortChannelsByHealth(d.list, d.Lookup(), false);
    const std::vector<std::string> ascending{"fresh", "old",    "undated", "page",     "missing a",
                                             "Missing b", "gone", "silent", "checking", "unchecked"};
    EXPECT_EQ(d.Titles(), ascending);
    SortChannelsByHealth(d.list, d.Lookup(), true);
    EXPECT_EQ(d.Titles(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    // Without any health every row ties, ordered by name.
    SortChannelsByHealth(d.list, {}, false);
    EXPECT_EQ(d.Titles().front(), "checking");
}

TEST(BrowserSort, AColumnAddedLaterKeepsTheSortAndShowsNoImageUntilClicked) {
    TBrowserSort s;
    s.ColumnClick(1);
    s.ColumnClick(1);
    s.AddColumn();
    EXPECT_EQ(s.ColumnCount(), 3u);
    EXPECT_EQ(s.SortColumn(), 1);
    EXPECT_TRUE(s.SortDescending());
    EXPECT_EQ(s.HeaderImage(2), kSortImageNone);
    s.ColumnClick(2);
    EXPECT_EQ(s.HeaderImage(2), kSortImageDescending);
    EXPECT_EQ(s.HeaderImage(1), kSortImageNone);
}

TEST(ChannelHealth, ACheckThatTookTooLongAsAWholeSaysSo) {
    TCheckEnd end;
    end.GivenUp = true;
    end.TookTooLongMs = 120000;
    const TChannelHealth h = HealthOf(end, {}, kNow);
    EXPECT_EQ(h.State, TCheckState::NoAnswer);
    EXPECT_EQ(h.Cell, "Too slow");
    EXPECT_EQ(h.Detail, "The server sent the channel too slowly: not all of it came within 120 seconds.");
}
