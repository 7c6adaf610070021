// SortChannelRecList on 100,000 generated channels, by each column and
// direction, against std::sort with the same comparator. Prints the median of
// several runs and the ratio; every run sorts a fresh copy of the same list.
#include "news/XMLNews.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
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

int main() {
    using clock = std::chrono::steady_clock;
    const std::vector<TChannelRec> channels = Generate();
    struct TCase {
        const char* name;
        std::uint8_t column;
        bool descending;
        // Negative when the first record goes before the second, for the column and direction of
        // the same row.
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
            // The clock starts after Fill, so copying the records is not timed.
            auto t0 = clock::now();
            SortChannelRecList(list, c.column, c.descending);
            ours.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());

            // The list is sorted by now; without a refill std::sort would be timed on ordered
            // input.
            Fill(list, channels);
            auto slots = list.Slots();
            t0 = clock::now();
            // Exchanges pointers, not whole records.
            std::sort(slots.begin(), slots.end(),
                      [&](const TChannelRec* a, const TChannelRec* b) { return c.cmp(*a, *b) < 0; });
            theirs.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        }
        const double a = Median(ours), b = Median(theirs);
        // A ratio above 1 means SortChannelRecList was slower: 30 ms against 20 ms prints 1.50.
        std::printf("%-18s %14.2f %14.2f %8.2f\n", c.name, a, b, a / b);
    }
    return 0;
}
