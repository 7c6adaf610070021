#pragma once
// Internal to xml/: name sharing while a document is loaded.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xml/XXmlDom.h"

// While one lives on a thread, nodes made on that thread with equal names share
// one copy of the name. The loader keeps one for the time of a load.
class TNameSharing {
public:
    TNameSharing();
    TNameSharing(const TNameSharing&) = delete;
    TNameSharing& operator=(const TNameSharing&) = delete;
    ~TNameSharing();

private:
    friend class TXmlDNode;
    // Keys view the names' own text; the table holds one reference to each.
    std::unordered_map<std::string_view, TXmlDNode::TName*> names_;
    TNameSharing* outer_;
};

// Memory for the nodes of one load: taken in large blocks and handed out in
// order, with no per-node bookkeeping of the heap. Each node counts as one
// user of the arena; the arena goes when its last node and its scope are gone.
// A node's memory is not reused before that, which suits a loaded document:
// it is read and dropped as a whole.
class TNodeArena {
public:
    // Memory for one node, which becomes a user of the arena.
    void* Allocate(size_t Size);
    // Memory for the bytes of a node already made from this arena.
    void* AllocateBytes(size_t Size);
    void Release();

private:
    friend class TNodeArenaScope;
    TNodeArena() = default;
    ~TNodeArena();
    std::vector<std::pair<char*, size_t>> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t blockSize_ = 16384;
    size_t users_ = 1;  // the scope
};

// While one lives on a thread, nodes made on that thread come from its arena.
class TNodeArenaScope {
public:
    TNodeArenaScope();
    TNodeArenaScope(const TNodeArenaScope&) = delete;
    TNodeArenaScope& operator=(const TNodeArenaScope&) = delete;
    ~TNodeArenaScope();

private:
    TNodeArena* arena_;
    TNodeArena* outer_;
};
