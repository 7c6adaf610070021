#pragma once
// Internal to xml/: the memory of a load. Nodes, their text and the names
// of one load come from its arena; the blocks of loads that are gone wait in
// a cache for the next load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xml/XXmlDom.h"

// Under ASan the arena marks memory it has not handed out (or that went back
// to it) as poisoned, so that reads of freed nodes are still caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XML_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define XML_ARENA_ASAN 1
#endif
#ifdef XML_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

// A name made by a load. Every node of a load has one (its texts and
// comments the load's own "#text", "#comment", ...), and the name knows its
// arena: that is how a node finds the memory it came from. The stamp and slot
// find a repeated attribute name in one step: they record the start tag (by
// number) and the position at which the name was last set. The four hints
// remember which name came next the last time this one was seen (the next
// sibling element, the first child element, the next attribute, the first
// attribute): a directory repeats the same few sequences of names, so the
// next name is usually found by one comparison instead of a table look-up.
struct TLoadedName : TXmlDName {
    TNodeArena* arena = nullptr;
    uint64_t stamp = 0;
    uint32_t slot = 0;
    TLoadedName* next = nullptr;  // the load's list of names
    TLoadedName* nextElement = nullptr;
    TLoadedName* firstChild = nullptr;
    TLoadedName* nextAttribute = nullptr;
    TLoadedName* firstAttribute = nullptr;
};

// The memory of one load: nodes, their text and their names, taken from
// blocks in order, with no bookkeeping per node. A block is an ordinary heap
// allocation of 32 KB: the heap serves that size from its own pool and lays
// such blocks end to end, so a loaded tree is as large on the heap as it is
// resident (a block aligned to its size, as blocks once were, left a gap of
// its size beside it). The arena lives while any of its nodes does (each
// counts as a user, and so does the load while it runs); a node's memory is
// not reused before the arena goes, which suits a loaded document, read and
// dropped as a whole.
class TNodeArena {
public:
    static constexpr size_t kBlockSize = size_t(1) << 15;

    TNodeArena();
    TNodeArena(const TNodeArena&) = delete;
    TNodeArena& operator=(const TNodeArena&) = delete;

    // The arena of a node made by a load (kLoaded), from its name.
    static TNodeArena* Of(const TXmlDName* LoadedName) { return static_cast<const TLoadedName*>(LoadedName)->arena; }

    // Memory for one node, which becomes a user of the arena.
    void* AllocateNode(size_t Size) {
        const size_t at = Aligned(used_);
        if (at + Size > kBlockSize) return AllocateNodeSlow(Size);
        used_ = at + Size;
        ++users_;
        return Unpoison(block_ + at, Size);
    }
    // Memory for bytes that belong to a node (its text, packed attributes),
    // 8-aligned; large ones get a block of their own.
    char* AllocateBytes(size_t Size) {
        const size_t at = Aligned(used_);
        if (at + Size > kBlockSize) return AllocateBytesSlow(Size);
        used_ = at + Size;
        return static_cast<char*>(Unpoison(block_ + at, Size));
    }
    // Gives back the end of the last AllocateBytes, of which only Used bytes
    // were needed.
    void Shrink(char* Last, size_t Used) {
        if (Last >= block_ && Last < block_ + kBlockSize) used_ = static_cast<size_t>(Last - block_) + Used;
    }
    // Makes sure that the next Count nodes of Size bytes each can be had
    // without failing, so that a change of several nodes is all or nothing.
    void Reserve(size_t Count, size_t Size);

    TLoadedName* NewName(std::string_view Text);
    // The name of this load's nodes of a kind with a fixed name (text, CDATA
    // section, comment).
    TLoadedName* KindName(uint8_t Kind) {
        TLoadedName* name = kindNames_[KindSlot(Kind)];
        return name ? name : NewKindName(Kind);
    }

    // A node of this arena has gone (or the load is done), or Count of them.
    void Release(size_t Count = 1) noexcept {
        users_ -= Count;
        if (users_ == 0) delete this;
    }

    // What AllocateNode and AllocateBytes promise.
    static constexpr size_t kAlignment = 8;

private:
    // The headers of a block and of a large text: what follows them is
    // aligned as promised only when they are, also where a pointer is 4 bytes.
    struct alignas(kAlignment) TBlock {
        TBlock* next;
    };
    struct alignas(kAlignment) TLarge {
        TLarge* next;
    };
    static_assert(sizeof(TBlock) % kAlignment == 0 && sizeof(TLarge) % kAlignment == 0,
                  "an arena block's header must keep the memory after it aligned");
    ~TNodeArena();
    void* AllocateNodeSlow(size_t Size);
    char* AllocateBytesSlow(size_t Size);
    TBlock* FreshBlock();
    void NewBlock();
    static int KindSlot(uint8_t Kind) { return Kind == ntText ? 0 : Kind == ntCDATASection ? 1 : 2; }
    TLoadedName* NewKindName(uint8_t Kind);
    static constexpr size_t Aligned(size_t Size) { return (Size + kAlignment - 1) & ~(kAlignment - 1); }
    static void* Unpoison(char* P, size_t Size) {
        ASAN_UNPOISON_MEMORY_REGION(P, Size);
        return P;
    }

    char* block_ = nullptr;
    size_t used_ = kBlockSize;  // in block_
    size_t users_ = 1;          // the load
    TBlock* blocks_ = nullptr;  // all blocks, newest first
    TBlock* spare_ = nullptr;   // reserved, not yet used
    TLarge* large_ = nullptr;
    TLoadedName* names_ = nullptr;
    TLoadedName* kindNames_[3] = {};
};
