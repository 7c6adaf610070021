#include "xml/XLoadMemory.h"

#include <mutex>
#include <new>
#include <utility>

// Blocks and large texts come from operator new, whose memory must be aligned
// at least as the arena promises.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= TNodeArena::kAlignment, "operator new aligns too little");

namespace {

// Blocks of loads that are gone, kept for the next load, up to a few
// megabytes: the heap would otherwise give a load's memory back to the system
// as soon as it is freed (it comes back in large runs) and the next load would
// fault every page of it in again. One cache for the process, locked: loads
// and drops may happen on any thread, and a block is taken or given once per
// 32 KB.
bool gBlockCacheGone = false;  // trivial, so still there after

class TBlockCache {
public:
    static constexpr size_t kMaxBlocks = (size_t(4) << 20) / TNodeArena::kBlockSize;

    TBlockCache() = default;
    TBlockCache(const TBlockCache&) = delete;
    TBlockCache& operator=(const TBlockCache&) = delete;
    // A document dropped later in the program's end frees its blocks itself.
    ~TBlockCache() {
        gBlockCacheGone = true;
        while (void* b = Take()) Free(b);
    }

    std::mutex lock;

    void* Take() {
        if (!first_) return nullptr;
        void* b = first_;
        ASAN_UNPOISON_MEMORY_REGION(b, sizeof(void*));
        first_ = *static_cast<void**>(b);
        --count_;
        return b;
    }
    void Give(void* Block) {
        if (count_ == kMaxBlocks) {
            Free(Block);
            return;
        }
        *static_cast<void**>(Block) = first_;
        ASAN_POISON_MEMORY_REGION(Block, TNodeArena::kBlockSize);
        first_ = Block;
        ++count_;
    }
    static void Free(void* Block) {
        ASAN_UNPOISON_MEMORY_REGION(Block, TNodeArena::kBlockSize);
        ::operator delete(Block);
    }

private:
    void* first_ = nullptr;
    size_t count_ = 0;
};

TBlockCache gBlockCache;

void* TakeBlock() {
    if (gBlockCacheGone) return nullptr;
    std::lock_guard<std::mutex> hold(gBlockCache.lock);
    return gBlockCache.Take();
}

void GiveBlock(void* Block) {
    if (gBlockCacheGone) {
        TBlockCache::Free(Block);
        return;
    }
    std::lock_guard<std::mutex> hold(gBlockCache.lock);
    gBlockCache.Give(Block);
}

}  // namespace

TNodeArena::TNodeArena() = default;

TNodeArena::~TNodeArena() {
    for (TLoadedName* n = names_; n;) {
        TLoadedName* next = n->next;
        n->~TLoadedName();
        n = next;
    }
    for (TBlock* b : {blocks_, spare_}) {
        while (b) {
            TBlock* next = b->next;
            GiveBlock(b);
            b = next;
        }
    }
    while (large_) {
        TLarge* next = large_->next;
        ::operator delete(static_cast<void*>(large_));
        large_ = next;
    }
}

TNodeArena::TBlock* TNodeArena::FreshBlock() {
    void* memory = TakeBlock();
    if (!memory) memory = ::operator new(kBlockSize);
    ASAN_UNPOISON_MEMORY_REGION(memory, sizeof(TBlock));
    auto* b = static_cast<TBlock*>(memory);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(b) + sizeof(TBlock), kBlockSize - sizeof(TBlock));
    return b;
}

void TNodeArena::NewBlock() {
    TBlock* b = spare_;
    if (b)
        spare_ = b->next;
    else
        b = FreshBlock();
    b->next = blocks_;
    blocks_ = b;
    block_ = reinterpret_cast<char*>(b);
    used_ = sizeof(TBlock);
}

void* TNodeArena::AllocateNodeSlow(size_t Size) {
    NewBlock();
    return AllocateNode(Size);
}

char* TNodeArena::AllocateBytesSlow(size_t Size) {
    // Large texts get a heap block of their own rather than leave most of a
    // block unused.
    if (Size > kBlockSize / 4) {
        auto* large = static_cast<TLarge*>(::operator new(sizeof(TLarge) + Size));
        large->next = large_;
        large_ = large;
        return reinterpret_cast<char*>(large + 1);
    }
    NewBlock();
    return AllocateBytes(Size);
}

void TNodeArena::Reserve(size_t Count, size_t Size) {
    const size_t perBlock = (kBlockSize - sizeof(TBlock)) / Aligned(Size);
    size_t room = (kBlockSize - Aligned(used_)) / Aligned(Size);
    if (used_ > kBlockSize) room = 0;
    for (TBlock* b = spare_; b; b = b->next) room += perBlock;
    while (room < Count) {
        TBlock* b = FreshBlock();
        b->next = spare_;
        spare_ = b;
        room += perBlock;
    }
}

TLoadedName* TNodeArena::NewName(std::string_view Text) {
    std::string text(Text);
    void* at = AllocateBytes(sizeof(TLoadedName));
    auto* name = new (at) TLoadedName;
    name->refs = -1;
    name->arena = this;
    name->text = std::move(text);
    name->next = names_;
    names_ = name;
    return name;
}

TLoadedName* TNodeArena::NewKindName(uint8_t Kind) {
    static constexpr const char* kNames[] = {"#text", "#cdata-section", "#comment"};
    TLoadedName* name = NewName(kNames[KindSlot(Kind)]);
    kindNames_[KindSlot(Kind)] = name;
    return name;
}
