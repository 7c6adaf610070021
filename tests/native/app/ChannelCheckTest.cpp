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

// The fixed present handed to HealthOf, so that ages counted back from it come out the same on
// every run.
constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kHour = 3600, kDay = 24 * kHour;

std::string Url(int i) { return "http://example.org/" + std::to_string(i); }

}  // namespace

// With no argument the queue's limit is kMostChecksAtOnce, which the four addresses started here
// show to be 4.
TEST(CheckQueue, AtMostFourRunAndEachEndLetsTheNextStartInOrder) {
    TCheckQueue q;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(q.Add(Url(i)));
    std::vector<std::string> started;
    // Next gives one address for each free place and an empty string when there is none. The loop
    // therefore ends because the places are full, not because the queue is: six addresses still
    // wait.
    for (std::string u = q.Next(); !u.empty(); u = q.Next()) started.push_back(u);
    EXPECT_EQ(started, (std::vector<std::string>{Url(0), Url(1), Url(2), Url(3)}));
    EXPECT_EQ(q.RunningCount(), kMostChecksAtOnce);
    EXPECT_EQ(q.WaitingCount(), 6u);
    EXPECT_EQ(q.Next(), "") << "a fifth fetch started";
    // The third one started ends first, to show that the free place goes to the address waiting
    // longest, Url(4), whichever fetch made room.
    q.Ended(Url(2));
    EXPECT_EQ(q.Next(), Url(4));
    EXPECT_EQ(q.Next(), "");
    // Everything ends in turn; the queue empties and the most never passes 4.
    size_t most = 0, ended = 0;
    // The test's own copy of what the queue holds as running: Url(2) has ended and Url(4) has its
    // place, with Url(5) to Url(9) still waiting.
    std::set<std::string> running{Url(0), Url(1), Url(3), Url(4)};
    while (!q.Idle()) {
        const std::string done = *running.begin();
        running.erase(running.begin());
        // The end must be reported before Next is asked again, since a full queue hands out
        // nothing.
        q.Ended(done);
        ++ended;
        // Refilling after each end keeps this set in step with the queue. Without it the set would
        // run empty while addresses still wait, and the next round would take the first element of
        // an empty set.
        for (std::string u = q.Next(); !u.empty(); u = q.Next()) running.insert(u);
        most = std::max(most, q.RunningCount());
        // Bounds the loop: a queue that never became idle would fail here instead of running on.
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
    // An address handed out by Next has left the waiting line but is still refused until Ended
    // names it.
    EXPECT_FALSE(q.Add("a")) << "running";
    EXPECT_TRUE(q.Add("b"));
    EXPECT_EQ(q.Next(), "") << "one at once";
    q.Ended("a");
    // The second "a" is accepted but goes behind "b", which was already waiting, so "b" is the
    // next to start.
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
    // Adopt moves "b" from waiting to running without Next handing it out. With a limit of two,
    // "a" takes the other place and "c" has to wait until "b" ends.
    EXPECT_TRUE(q.Adopt("b"));
    EXPECT_TRUE(q.Running("b"));
    EXPECT_FALSE(q.Waiting("b"));
    EXPECT_EQ(q.Next(), "a");
    EXPECT_EQ(q.Next(), "") << "b counts among the two";
    q.Ended("b");
    EXPECT_EQ(q.Next(), "c") << "b is not started again from its old place";
    // By now "b" has ended, "a" and "c" run and nothing waits. Clear does not forget those two, so
    // Idle stays false until both ends are reported.
    q.Clear();
    EXPECT_FALSE(q.Idle()) << "the running ones still end";
    q.Ended("a");
    q.Ended("c");
    EXPECT_TRUE(q.Idle());
}

TEST(ChannelHealth, EachEndComesToItsStateWithTheWordsOfItsCellAndItsTip) {
    // The expected texts below speak of 30 s and 32 MB, so they have to agree with these default
    // limits.
    const TFetchLimits limits;
    TPreviewContent alive;
    alive.Read = true;
    alive.Format = "RSS";
    alive.TotalItems = 2;
    // Five seconds over three days, which must still read as "3 days": ages are rounded down to
    // whole units.
    alive.Newest = {true, kNow - 3 * kDay - 5};
    TPreviewContent undated = alive;
    undated.Newest = {};
    TPreviewContent other;
    other.RootName = "opml";
    TPreviewContent malformed;
    malformed.Malformed = true;
    TPreviewContent page;
    page.HtmlPage = true;
    // Still an HTML page like the one it copies. The channel named in it is the only difference,
    // and it alone turns NotAChannel into NamesChannel.
    TPreviewContent naming = page;
    naming.PageChannels.push_back({"http://example.org/feed.atom", "Feed", "application/atom+xml"});
    const std::string asked = "http://example.org/feed", moved = "http://example.org/new";
    const auto fetched = [&](const TPreviewContent& c, const std::string& movedTo = {}) {
        TCheckEnd e;
        e.Requested = asked;
        e.Fetched = true;
        e.Outcome.MovedTo = movedTo;
        e.Outcome.FinalAddress = movedTo.empty() ? asked : movedTo;
        // Only a pointer is kept, so the contents passed in must be the named objects above, which
        // outlive the table; a temporary would be gone before HealthOf reads it.
        e.Content = &c;
        return e;
    };
    // One failure can lead to different states. HttpStatus is split by the status code, and
    // CannotOpen by the system error: 12029 comes to Refused, 12002 to NoAnswer.
    const auto failed = [&](TFetchFailure f, int status = 0, unsigned long error = 0) {
        TCheckEnd e;
        e.Requested = asked;
        e.Outcome.Failure = f;
        e.Outcome.HttpStatus = status;
        e.Outcome.SystemError = error;
        return e;
    };
    // For a time-out the stage changes only the detail: Requesting gives "No answer within 30 s.",
    // Receiving "The server fell silent for 30 s.", both in state NoAnswer.
    const auto givenUp = [&](TFetchVerdict v, TFetchStage stage) {
        TCheckEnd e;
        e.Requested = asked;
        e.GivenUp = true;
        e.Verdict = v;
        e.Stage = stage;
        return e;
    };
    TCheckEnd loop = failed(TFetchFailure::TooManyRedirects);
    loop.Outcome.RedirectLoop = true;
    TCheckEnd movedAndMissing = failed(TFetchFailure::HttpStatus, 404);
    // A permanent move followed by a 404 keeps the state NotFound; the move only opens the detail.
    // The state Moved is expected just where the new address holds a live channel.
    movedAndMissing.Outcome.MovedTo = moved;
    struct Case {
        const char* what;
        TCheckEnd end;
        TCheckState state;
        std::string cell;
        std::string detail;
    };
    const Case cases[] = {
        {"alive", fetched(alive), TCheckState::Alive, "3 days", "Alive: RSS channel, newest item 3 days old."},
        {"alive, no dates", fetched(undated), TCheckState::Alive, "Alive", "Alive: RSS channel."},
        {"moved", fetched(alive, moved), TCheckState::Moved, "Moved to " + moved,
         "Moved permanently to " + moved + "; alive: RSS channel, newest item 3 days old."},
        {"another document", fetched(other), TCheckState::NotAChannel, "Not a channel",
         "Not a channel: a document whose root element is <opml>."},
        {"not XML", fetched(malformed), TCheckState::NotAChannel, "Not a channel",
         "Not a channel: not well-formed XML."},
        {"a page", fetched(page), TCheckState::NotAChannel, "HTML page", "Not a channel: an HTML page."},
        {"a page naming its channel", fetched(naming), TCheckState::NamesChannel, "HTML page, names a channel",
         "The page names its channel: http://example.org/feed.atom."},
        {"moved to a page", fetched(page, moved), TCheckState::NotAChannel, "HTML page",
         "Moved permanently to " + moved + "; not a channel: an HTML page."},
        {"404", failed(TFetchFailure::HttpStatus, 404), TCheckState::NotFound, "Not found", "Not found (404)."},
        {"moved, then 404", movedAndMissing, TCheckState::NotFound, "Not found",
         "Moved permanently to " + moved + "; not found (404)."},
        {"410", failed(TFetchFailure::HttpStatus, 410), TCheckState::Gone, "Gone",
         "Gone: the channel has ended (410)."},
        {"403", failed(TFetchFailure::HttpStatus, 403), TCheckState::Refused, "Refused", "The server refused (403)."},
        {"503", failed(TFetchFailure::HttpStatus, 503), TCheckState::Failed, "Server error", "Server error (503)."},
        {"nobody listens", failed(TFetchFailure::CannotOpen, 0, 12029), TCheckState::Refused, "Refused connection",
         "The connection was refused."},
        {"WinInet's own time-out", failed(TFetchFailure::CannotOpen, 0, 12002), TCheckState::NoAnswer, "No answer",
         "No answer within 30 s."},
        {"no answer", givenUp(TFetchVerdict::TimedOut, TFetchStage::Requesting), TCheckState::NoAnswer, "No answer",
         "No answer within 30 s."},
        {"the body stopped", givenUp(TFetchVerdict::TimedOut, TFetchStage::Receiving), TCheckState::NoAnswer,
         "No answer", "The server fell silent for 30 s."},
        {"redirect loop", loop, TCheckState::Failed, "Redirect loop", "A redirect loop."},
        {"endless body", failed(TFetchFailure::TooLarge), TCheckState::Failed, "Too large",
         "Too large: more than 32 MB."},
        {"cut short", failed(TFetchFailure::Truncated), TCheckState::Failed, "Failed",
         "The connection ended before the whole channel had arrived."},
        {"stopped", givenUp(TFetchVerdict::Stopped, TFetchStage::Receiving), TCheckState::Failed, "Cancelled",
         "Cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TChannelHealth h = HealthOf(c.end, limits, kNow);
        EXPECT_EQ(h.State, c.state);
        EXPECT_EQ(h.Cell, c.cell);
        EXPECT_EQ(h.Detail, c.detail);
    }
    // A check that has not ended has no TCheckEnd, so its words come from the state alone.
    EXPECT_EQ(PendingHealth(TCheckState::Checking).Cell, "Checking...");
    EXPECT_EQ(PendingHealth(TCheckState::Queued).Cell, "Waiting");
}

TEST(ChannelHealth, TheAgeOfTheNewestItemInWords) {
    struct Case {
        int64_t age;
        const char* cell;
    };
    // The rows sit on both sides of the changes of unit: 47 hours stay hours and 48 become "2
    // days"; 59 days stay days and 60 become "2 months". 400 days are still "13 months", not a
    // year.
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
        // A negative age puts the date after kNow, which gives "dated in the future".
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
    // Keyed by URL, not by row, so each health stays with its record when a sort moves the rows.
    std::map<std::string, TChannelHealth> health;
    void Add(const std::string& title, const TChannelHealth* h) {
        auto rec = std::make_unique<TChannelRec>();
        rec->Title = title;
        rec->URL = "http://example.org/" + title;
        // A null health leaves no entry, and Lookup then returns null for that URL: the channel
        // was never checked. This has to come before the record is moved into the list, which
        // leaves rec empty.
        if (h) health[rec->URL] = *h;
        list.Add(std::move(rec));
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list[i].Title);
        return out;
    }
    THealthOf Lookup() const {
        // The function holds this directory's address and returns pointers into its map, so it
        // must not be used after the directory is gone.
        return [this](const std::string& url) {
            const auto it = health.find(url);
            return it == health.end() ? nullptr : &it->second;
        };
    }
};

// A negative newest, the default, leaves the channel undated; zero or more is taken as a date.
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
    // Live channels come by date, one hour old before 90 days, the undated one after them. The two
    // NotFound rows tie and go by title without regard to case: by bytes "Missing b" would come
    // before "missing a", and it was also added first.
    const std::vector<std::string> ascending{"fresh", "old",    "undated", "page",     "missing a",
                                             "Missing b", "gone", "silent", "checking", "unchecked"};
    EXPECT_EQ(d.Titles(), ascending);
    SortChannelsByHealth(d.list, d.Lookup(), true);
    // Descending is the exact mirror, ties included, so the unchecked row comes first.
    EXPECT_EQ(d.Titles(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    // Without any health every row ties, ordered by name.
    SortChannelsByHealth(d.list, {}, false);
    // An empty lookup function is accepted too; "checking" is the first of the ten titles in the
    // alphabet.
    EXPECT_EQ(d.Titles().front(), "checking");
}

TEST(BrowserSort, AColumnAddedLaterKeepsTheSortAndShowsNoImageUntilClicked) {
    TBrowserSort s;
    // The first click moves the sort from column 0 to column 1, still ascending; the second turns
    // it descending, a state that differs from the initial one in both parts.
    s.ColumnClick(1);
    s.ColumnClick(1);
    s.AddColumn();
    EXPECT_EQ(s.ColumnCount(), 3u);
    EXPECT_EQ(s.SortColumn(), 1);
    EXPECT_TRUE(s.SortDescending());
    EXPECT_EQ(s.HeaderImage(2), kSortImageNone);
    s.ColumnClick(2);
    // Moving to another column keeps the direction, so the new column starts out descending.
    EXPECT_EQ(s.HeaderImage(2), kSortImageDescending);
    EXPECT_EQ(s.HeaderImage(1), kSortImageNone);
}

TEST(ChannelHealth, ACheckThatTookTooLongAsAWholeSaysSo) {
    TCheckEnd end;
    end.GivenUp = true;
    // A time set here replaces the words of an ordinary time-out, while the state stays NoAnswer.
    // It is in milliseconds and shown in seconds: 120000 reads as 120.
    end.TookTooLongMs = 120000;
    const TChannelHealth h = HealthOf(end, {}, kNow);
    EXPECT_EQ(h.State, TCheckState::NoAnswer);
    EXPECT_EQ(h.Cell, "Too slow");
    EXPECT_EQ(h.Detail, "The server sent the channel too slowly: not all of it came within 120 seconds.");
}
