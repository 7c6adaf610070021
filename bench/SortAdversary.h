#pragma once
// An order of distinct keys that makes a quicksort with the middle element as
// pivot (Hoare partition, the smaller part first) take quadratic time, built
// by McIlroy's adversary: the keys are decided only as the sort compares
// them, each time so that the pivot comes out as bad as it can. The sort is
// replayed here over indices; sorting the keys it gives, in the same places,
// makes the same comparisons.
#include <cstddef>
#include <utility>
#include <vector>

namespace sortadversary {

// keys[i] is the key of the element at position i: 0 to n - 1, each once.
inline std::vector<int> MiddlePivotKillerKeys(int n) {
    const int gas = n;  // undecided: above every decided key
    std::vector<int> keys(static_cast<std::size_t>(n), gas);
    std::vector<int> slots(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) slots[static_cast<std::size_t>(i)] = i;
    int decided = 0;
    int candidate = -1;
    auto key = [&](int x) -> int& { return keys[static_cast<std::size_t>(x)]; };
    auto cmp = [&](int x, int y) {
        if (key(x) == gas && key(y) == gas) key(x == candidate ? x : y) = decided++;
        if (key(x) == gas) candidate = x;
        else if (key(y) == gas) candidate = y;
        return key(x) - key(y);
    };
    auto at = [&](std::ptrdiff_t i) -> int& { return slots[static_cast<std::size_t>(i)]; };
    auto sort = [&](auto& self, std::ptrdiff_t lo, std::ptrdiff_t hi) -> void {
        while (lo < hi) {
            std::ptrdiff_t i = lo, j = hi;
            const int pivot = at(lo + (hi - lo) / 2);
            do {
                while (cmp(at(i), pivot) < 0) ++i;
                while (cmp(at(j), pivot) > 0) --j;
                if (i <= j) std::swap(at(i++), at(j--));
            } while (i <= j);
            if (j - lo < hi - i) {
                if (lo < j) self(self, lo, j);
                lo = i;
            } else {
                if (i < hi) self(self, i, hi);
                hi = j;
            }
        }
    };
    sort(sort, 0, n - 1);
    for (int& k : keys)
        if (k == gas) k = decided++;
    return keys;
}

}  // namespace sortadversary
