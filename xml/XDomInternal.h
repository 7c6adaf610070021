#pragma once
// Internal to xml/: the memory of a load and the builder that makes loaded
// nodes in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The attributes of a loaded element, packed: what the loader read, in the
// order setAttribute would have left them, until a reader asks for them as
// nodes.
struct alignas(8) TPackedAttributes {
    using TEntry = TXmlDPackedAttribute;
    uint32_t count;
    // count entries follow.
    TEntry* Entries() { return reinterpret_cast<TEntry*>(this + 1); }
    const TEntry* Entries() const { return reinterpret_cast<const TEntry*>(this + 1); }

    static size_t SizeFor(uint32_t Count) { return sizeof(TPackedAttributes) + Count * sizeof(TEntry); }
};
static_assert(sizeof(TPackedAttributes) % alignof(TPackedAttributes::TEntry) == 0);

// A name made by a load. The stamp and slot find a repeated attribute name in
// one step: they record the start tag (by number) and the position at which
// the name was last set. The four hints remember which name came next the
// last time this one was seen (the next sibling element, the first child
// element, the next attribute, the first attribute): a directory repeats the
// same few sequences of names, so the next name is usually found by one
// comparison instead of a table look-up.
struct TLoadedName : TXmlDName {
    uint64_t stamp = 0;
    uint32_t slot = 0;
    TLoadedName* next = nullptr;  // the load's list of names
    TLoadedName* nextElement = nullptr;
    TLoadedName* firstChild = nullptr;
    TLoadedName* nextAttribute = nullptr;
    TLoadedName* firstAttribute = nullptr;
};

// The memory of one load: nodes, their text and their names, taken from large
// blocks in order, with no bookkeeping per node. A block is aligned to its
// size and starts with a pointer to its arena, so that a node finds its arena
// from its own address. 32 KB keeps a block and its alignment within what the
// heap serves itself (larger ones would each be a mapping of their own). The arena lives while any of its nodes does (each
// counts as a user, and so does the load while it runs); a node's memory is
// not reused before the arena goes, which suits a loaded document, read and
// dropped as a whole.
class TNodeArena {
public:
    static constexpr size_t kBlockSize = size_t(1) << 15;

    TNodeArena();
    TNodeArena(const TNodeArena&) = delete;
    TNodeArena& operator=(const TNodeArena&) = delete;

    // The arena of a node made from one (kLoaded).
    static TNodeArena* Of(const void* Node) {
        return reinterpret_cast<TBlock*>(reinterpret_cast<uintptr_t>(Node) & ~(kBlockSize - 1))->arena;
    }

    // Memory for one node, which becomes a user of the arena.
    void* AllocateNode(size_t Size) {
        const size_t at = (used_ + 7) & ~size_t(7);
        if (at + Size > kBlockSize) return AllocateNodeSlow(Size);
        used_ = at + Size;
        ++users_;
        return Unpoison(block_ + at, Size);
    }
    // Memory for bytes that belong to a node (its text, packed attributes),
    // 8-aligned; large ones get a block of their own.
    char* AllocateBytes(size_t Size) {
        const size_t at = (used_ + 7) & ~size_t(7);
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

    // A node of this arena has gone (or the load is done), or Count of them.
    void Release(size_t Count = 1) noexcept {
        users_ -= Count;
        if (users_ == 0) delete this;
    }

private:
    struct TBlock {
        TNodeArena* arena;
        TBlock* next;
    };
    struct TLarge {
        TLarge* next;
    };
    ~TNodeArena();
    void* AllocateNodeSlow(size_t Size);
    char* AllocateBytesSlow(size_t Size);
    TBlock* FreshBlock();
    void NewBlock();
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
};

// Makes the nodes of one load in its arena. Every node is appended as it is
// made, with the list's reference as its only count; a text that is an
// element's first child waits in the element in compact form, and an
// element's attributes are packed once its start tag is read.
class TNodeBuilder {
public:
    TNodeBuilder(TNodeArena& Arena, bool PreserveWhiteSpace);
    TNodeBuilder(const TNodeBuilder&) = delete;
    TNodeBuilder& operator=(const TNodeBuilder&) = delete;

    TXmlDElement* Element(TXmlDNode* Parent, std::string_view Name);
    // Raw text as the tokenizer delivers it: dropped when it is indentation,
    // else decoded. Amp, here and for attribute values, is what the
    // tokenizer saw of "&" while scanning (xmlscan::TSpan::amp): the first
    // one, xmlscan::kNoAmp for none, or nullptr when it did not look.
    void Text(TXmlDNode* Parent, std::string_view Raw, const char* Amp);
    void CData(TXmlDNode* Parent, std::string_view Data);
    void Comment(TXmlDNode* Parent, std::string_view Data);
    void Instruction(TXmlDNode* Parent, std::string_view Target, std::string_view Data);
    void DocumentType(TXmlDNode* Parent, std::string_view Name);

    // One attribute of the start tag being read (setAttribute's rule: a
    // repeated name keeps its first position and takes the last value), and
    // the end of that start tag, which packs them into the element.
    void Attribute(std::string_view Name, std::string_view RawValue, const char* Amp);
    void FinishAttributes(TXmlDElement* Element);

    // Whether a text run makes a node: whitespace-only runs with a line break
    // are indentation.
    bool Keeps(std::string_view Raw) const;

private:
    // The name Text, trying the one Hint remembers first (and remembering
    // the answer there).
    TLoadedName* Name(std::string_view Text, TLoadedName** Hint);
    TLoadedName* LookUp(std::string_view Text);
    // The first "&" of Raw (nullptr: none), looked for unless Amp tells.
    static const char* FirstAmp(std::string_view Raw, const char* Amp);
    // The bytes as a TNodeString in the arena, with the five predefined
    // entities decoded from the first "&" on.
    TNodeString Bytes(std::string_view Raw, const char* Amp);
    // Raw (at most UINT32_MAX bytes, not empty) as an arena block of
    // TNodeString, decoded from its first "&" at Amp on (nullptr: none).
    uintptr_t InArena(std::string_view Raw, const char* Amp);
    // Text that is not its element's only child, or may be indentation.
    void OtherText(TXmlDNode* Parent, std::string_view Raw, const char* Amp);
    void* Slot(TXmlDNode* Parent, size_t Size);
    void Append(TXmlDNode* Parent, TXmlDNode* Node);
    void ChildText(TXmlDNode* Parent, TNodeString&& Text, bool CData);

    TNodeArena& arena_;
    bool preserveWhiteSpace_;
    // The name table: open addressing, a power of two in size.
    std::vector<TLoadedName*> table_;
    size_t names_ = 0;
    // The attributes of the current start tag.
    std::vector<TPackedAttributes::TEntry> attributes_;
    uint64_t tag_ = 0;
    TLoadedName* tagName_ = nullptr;  // of the start tag being read
};
