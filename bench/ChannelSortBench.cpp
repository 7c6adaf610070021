// SortChannelRecList on 100,000 generated channels, by each column and
// direction, against std::sort with the same comparator. Prints the median of
// several runs and the ratio; every run sorts a fresh copy of the same list.
// Then the same sort on an order built to defeat its middle pivot, against
// the same keys shuffled (`channel_sort_bench [CHANNELS]`, default 160000).
#include "news/XMLNews.h"

#include "bench/SortAdversary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Also the exact size of the vector Generate returns, so it sets how many records each Fill
// copies.
constexpr int kChannels = 100000;
// Odd, so Median's element v[7 / 2] = v[3] of the sorted times is the true middle one.
constexpr int kRuns = 7;

// Titles and descriptions of a few words in mixed case, some sharing
// prefixes, with the odd underscore and byte above 127, as directories have.
std::vector<TChannelRec> Generate() {
    // The last word is split into two literals because a hex escape takes in every hex digit that
    // follows: the "c" would otherwise join \xC9.
    static const char* words[] = {"news", "Daily", "the", "World", "tech", "Linux", "sport", "_blog", "caf\xE9",
                                  "Radio", "weekly", "Science", "open", "source", "Music", "\xC9" "cole"};
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    std::uniform_int_distribution<int> number(0, 9999);
    // Holds rng by reference, so each call moves the shared generator on and phrases differ.
    auto phrase = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i) s += ' ';
            s += words[pick(rng)];
        }
        return s;
    };
    std::vector<TChannelRec> out(kChannels);
    for (TChannelRec& r : out) {
        r.Title = phrase(count(rng)) + " " + std::to_string(number(rng));
        // Four to eight words, against one to five in a title.
        r.Description = phrase(count(rng) + 3);
        r.URL = "http://example.invalid/" + std::to_string(number(rng));
    }
    return out;
}

// Copies each record into a new allocation, so sorting the list leaves `from` in its generated
// order for the next run.
void Fill(TChannelRecList& list, const std::vector<TChannelRec>& from) {
    list.Clear();
    for (const TChannelRec& r : from) list.Add(std::make_unique<TChannelRec>(r));
}

// Takes its own copy to sort; v must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Titles of zero-padded numbers sort as the numbers do.
void FillKeys(TChannelRecList& list, const std::vector<int>& keys) {
    list.Clear();
    for (const int k : keys) {
        char title[16];
        std::snprintf(title, sizeof title, "%09d", k);
        auto r = NewChannelRec();
        r->Title = title;
        list.Add(std::move(r));
    }
}

// The crafted order against the same keys shuffled: the median of three
// sorts of each, and their ratio.
void CraftedOrder(int n) {
    using clock = std::chrono::steady_clock;
    const std::vector<int> crafted = sortadversary::MiddlePivotKillerKeys(n);
    std::vector<int> shuffled = crafted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    auto time = [&](const std::vector<int>& keys) {
        std::vector<double> ms;
        TChannelRecList list;
        for (int run = 0; run < 3; ++run) {
            FillKeys(list, keys);
            const auto t0 = clock::now();
            SortChannelRecList(list, 0, false);
            ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        }
        return Median(ms);
    };
    const double s = time(shuffled), c = time(crafted);
    std::printf("\nSort of %d channels by title, median of 3 runs\n", n);
    std::printf("%-18s %14s %14s %8s\n", "order", "crafted (ms)", "shuffled (ms)", "ratio");
    std::printf("%-18s %14.2f %14.2f %8.2f\n", "middle-pivot killer", c, s, c / s);
}

int main(int argc, char** argv) {
    const int crafted = argc > 1 ? std::atoi(argv[1]) : 160000;
    using clock = std::chrono::steady_clock;
    const std::vector<TChannelRec> channels = Generate();
    struct TCase {
        const char* name;
        std::uint8_t column;
        bool descending;
        int (*cmp)(const TChannelRec&, const TChannelRec&) noexcept;
    };
    const TCase cases[] = {
        {"title asc", 0, false, CompareTitleAsc},
        {"title desc", 0, true, CompareTitleDesc},
        {"description asc", 1, false, CompareDescriptionAsc},
        {"description desc", 1, true, CompareDescriptionDesc},
    };
    std::printf("Sort of %d generated channels, median of %d runs\n", kChannels, kRuns);
    std::printf("%-18s %14s %14s %8s\n", "column", "Sort (ms)", "std::sort (ms)", "ratio");
    for (const TCase& c : cases) {
        std::vector<double> ours, theirs;
        TChannelRecList list;
        for (int run = 0; run < kRuns; ++run) {
            Fill(list, channels);
            auto t0 = clock::now();
            SortChannelRecList(list, c.column, c.descending);
            ours.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());

            Fill(list, channels);
            auto slots = list.Slots();
            t0 = clock::now();
            std::sort(slots.begin(), slots.end(),
                      [&](const TChannelRec* a, const TChannelRec* b) { return c.cmp(*a, *b) < 0; });
            theirs.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        }
        const double a = Median(ours), b = Median(theirs);
        std::printf("%-18s %14.2f %14.2f %8.2f\n", c.name, a, b, a / b);
    }
    if (crafted > 1) CraftedOrder(crafted);
    return 0;
}
