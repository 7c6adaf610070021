#pragma once
// What the benchmarks count as memory in use under Windows: the busy blocks
// of every heap of the process, walked one by one, so that what a heap kept
// free from an earlier run does not count.
#include <windows.h>

inline double HeapBusyBytes() {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    double total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += static_cast<double>(entry.cbData);
        HeapUnlock(heaps[i]);
    }
    return total;
}
