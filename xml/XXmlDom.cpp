// Node life and lists (links, counts, the teardown, compact forms turned
// into nodes on demand) and the node classes.
#include "xml/XXmlDom.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xml/XDomInternal.h"
#include "xml/XMessages.h"

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(TXmlDElement) == 64, "an element is 8 words");
#else
// vptr and RefCount fill TRefObject's two words here, so nodeType_ and flags_
// start a third: 9 words, 40 bytes in the arena's 8-byte slots.
static_assert(sizeof(TXmlDElement) == 36, "an element is 9 words");
#endif
static_assert(alignof(uint32_t) <= 4 && alignof(std::string) >= 2, "TNodeString tags bit 0");

namespace {

constexpr const char* kNodeTypeNames[] = {
    "element", "attribute", "text", "cdatasection", "entityreference", "entity",
    "processinginstruction", "comment", "document", "documenttype", "documentfragment",
    "notation",
};

std::string Quoted(const char* Text) {
    return std::string("\"") + Text + "\"";
}

[[noreturn]] void IndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Which kinds a parent may hold: bit k set when kind k is accepted.
unsigned AcceptedChildren(uint8_t ParentKind) {
    switch (ParentKind) {
    case ntElement:
        return 1u << ntElement | 1u << ntText | 1u << ntCDATASection |
               1u << ntProcessingInstruction | 1u << ntComment;
    case ntDocument:
        return 1u << ntElement | 1u << ntProcessingInstruction | 1u << ntComment |
               1u << ntDocumentType;
    case ntDocumentType:
        return ~0u;
    default:
        return 0;
    }
}

// Teardown recursion through nodes made on the heap (through the API, possibly
// of a class of the caller's that has its own destructor): each level nests a
// few destructor frames. Below this many levels a tree is torn down by plain
// recursion, in the documented order; the nodes of deeper levels are handed
// to the outermost node destructor, which releases them one after another, so
// that a tree of any depth goes without exhausting the stack. Loaded nodes
// need none of this: the teardown loop walks them without recursion.
constexpr int kMaxTeardownNesting = 256;
thread_local int tTeardownNesting = 0;
thread_local std::vector<TXmlDNode*> tDeferredNodes;

// List objects are rare (readers walk by firstChild and nextSibling), so they
// are not worth a field in every node: a node that has handed one out is
// flagged kHasLists and finds it here. Nodes of different trees may live on
// different threads, hence the lock.
struct TLists {
    TXmlDNodeList* children = nullptr;     // counted
    TXmlDNamedNodeMap* attributes = nullptr;  // counted
};
std::mutex gListsLock;
std::unordered_map<const TXmlDNode*, TLists>& ListTable() {
    static auto* table = new std::unordered_map<const TXmlDNode*, TLists>;  // outlives every node
    return *table;
}


size_t LoadedSize(uint8_t Kind) {
    switch (Kind) {
    case ntAttribute: return sizeof(TXmlDAttribute);
    case ntText: return sizeof(TXmlDText);
    case ntCDATASection: return sizeof(TXmlDCDATASection);
    case ntComment: return sizeof(TXmlDComment);
    case ntProcessingInstruction: return sizeof(TXmlDProcessingInstruction);
    case ntDocumentType: return sizeof(TXmlDDocumentType);
    default: return sizeof(TXmlDElement);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Text

TNodeString::TNodeString(std::string_view Text)
    : bits_(Text.empty() ? EmptyBits() : reinterpret_cast<uintptr_t>(new std::string(Text)) | kHeap) {}

const std::string& TNodeString::Str() const {
    if (!(bits_ & kHeap)) bits_ = reinterpret_cast<uintptr_t>(new std::string(View())) | kHeap;
    return *reinterpret_cast<const std::string*>(bits_ & ~kHeap);
}

void TNodeString::Assign(std::string_view Text) {
    if (bits_ & kHeap)
        reinterpret_cast<std::string*>(bits_ & ~kHeap)->assign(Text.data(), Text.size());
    else
        bits_ = reinterpret_cast<uintptr_t>(new std::string(Text)) | kHeap;
}

// ---------------------------------------------------------------------------
// Names

const char* NodeTypeString(uint8_t Kind) {
    return Kind < std::size(kNodeTypeNames) ? kNodeTypeNames[Kind] : "";
}

TXmlDName* TXmlDNode::MakeName(uint8_t Kind, std::string&& Text) {
    static TXmlDName document{-1, "#document"}, text{-1, "#text"}, comment{-1, "#comment"},
        cdata{-1, "#cdata-section"};
    switch (Kind) {
    case ntDocument: return &document;
    case ntText: return &text;
    case ntComment: return &comment;
    case ntCDATASection: return &cdata;
    default: return new TXmlDName{1, std::move(Text)};
    }
}

void TXmlDNode::DropName(TXmlDName* Name) {
    if (Name->refs >= 0 && --Name->refs == 0) delete Name;
}

// ---------------------------------------------------------------------------
// TXmlDNode: life

TXmlDNode::TXmlDNode(uint8_t Kind, std::string Name) : nodeType_(Kind), name_(MakeName(Kind, std::move(Name))) {}

TXmlDNode::~TXmlDNode() {
    if (flags_ & kHasLists) DetachLists();
    if (attributes_.first || children_.first) Teardown();
    DropName(name_);
}

void TXmlDNode::operator delete(TXmlDNode* Node, std::destroying_delete_t) {
    if (Node->flags_ & kLoaded) {
        DestroyLoaded(Node);
    } else {
        Node->~TXmlDNode();
        ::operator delete(static_cast<void*>(Node));
    }
}

void TXmlDNode::DestroyLoaded(TXmlDNode* Node) noexcept {
    TNodeArena* arena = TNodeArena::Of(Node->name_);
    const size_t size = LoadedSize(Node->nodeType_);
    Node->~TXmlDNode();
    // Poisoned, so that a use after free is still caught under ASan.
    ASAN_POISON_MEMORY_REGION(Node, size);
    (void)size;
    arena->Release();
}

void TXmlDNode::Teardown() {
    if (tTeardownNesting >= kMaxTeardownNesting) {
        // Each node keeps the reference this node held; the outermost
        // destructor drops it.
        while (TXmlDNode* n = TakeLast(kBothLists)) tDeferredNodes.push_back(n);
        return;
    }
    ++tTeardownNesting;
    DropLists(this, kBothLists);
    if (tTeardownNesting == 1) {
        while (!tDeferredNodes.empty()) {
            TXmlDNode* n = tDeferredNodes.back();
            tDeferredNodes.pop_back();
            Release(n);
        }
    }
    --tTeardownNesting;
}

TXmlDNode* TXmlDNode::TakeLast(unsigned Which) {
    TXmlDNode** head = nullptr;
    if (Which & kAttributeList) {
        if (flags_ & kPackedAttributes) {
            const TPackedAttributes* packed = attributes_.packed;
            for (uint32_t i = 0; i < packed->count; ++i) TNodeString::Free(packed->Entries()[i].value);
            attributes_.first = nullptr;
            flags_ &= ~kPackedAttributes;
        }
        if (attributes_.first) head = &attributes_.first;
    }
    if (!head && (Which & kChildList)) {
        if (flags_ & kCompactChild) {
            TNodeString::Free(children_.text);
            children_.first = nullptr;
            flags_ &= ~kCompactChild;
        }
        if (children_.first) head = &children_.first;
    }
    if (!head) return nullptr;
    TXmlDNode* first = *head;
    TXmlDNode* last = first->prev_;
    if (last == first) {
        *head = nullptr;
    } else {
        last->prev_->next_ = nullptr;
        first->prev_ = last->prev_;
    }
    last->parent_ = nullptr;
    last->prev_ = nullptr;
    last->next_ = nullptr;
    last->flags_ &= ~kInAttributes;
    return last;
}

// N's first node in Which, attributes before children (compact and packed
// forms hold none), and the node after X among Parent's lists in Which.
inline TXmlDNode* TXmlDNode::FirstItem(const TXmlDNode* N, unsigned Which) {
    if ((Which & kAttributeList) && !(N->flags_ & kPackedAttributes) && N->attributes_.first)
        return N->attributes_.first;
    if ((Which & kChildList) && !(N->flags_ & kCompactChild)) return N->children_.first;
    return nullptr;
}

inline TXmlDNode* TXmlDNode::ItemAfter(const TXmlDNode* X, unsigned Which) {
    if (X->next_) return X->next_;
    if (!(X->flags_ & kInAttributes) || !(Which & kChildList)) return nullptr;
    const TXmlDNode* parent = X->parent_;
    return parent->flags_ & kCompactChild ? nullptr : parent->children_.first;
}

// The first node whose reference is dropped when N's lists in Which are: its
// last attribute, else its last child (compact and packed forms hold none).
inline TXmlDNode* TXmlDNode::FirstDropped(const TXmlDNode* N, unsigned Which) {
    if ((Which & kAttributeList) && !(N->flags_ & kPackedAttributes) && N->attributes_.first)
        return N->attributes_.first->prev_;
    if ((Which & kChildList) && !(N->flags_ & kCompactChild) && N->children_.first) return N->children_.first->prev_;
    return nullptr;
}

// The node dropped after X, which is in one of Parent's lists in Which.
inline TXmlDNode* TXmlDNode::NextDropped(const TXmlDNode* X, const TXmlDNode* Parent, unsigned Which) {
    if (!(X->flags_ & kInAttributes)) return X == Parent->children_.first ? nullptr : X->prev_;
    if (X != Parent->attributes_.first) return X->prev_;
    return FirstDropped(Parent, Which & kChildList);
}

// Empties the lists in Which of a node whose nodes have been dropped,
// freeing what compact and packed forms hold.
void TXmlDNode::ClearSlots(unsigned Which) noexcept {
    if (Which & kAttributeList) {
        if ((flags_ & kPackedAttributes) && (flags_ & kHeapForms)) {
            const TPackedAttributes* packed = attributes_.packed;
            for (uint32_t i = 0; i < packed->count; ++i) TNodeString::Free(packed->Entries()[i].value);
        }
        attributes_.first = nullptr;
        flags_ &= ~kPackedAttributes;
    }
    if (Which & kChildList) {
        if (flags_ & kCompactChild) TNodeString::Free(children_.text);
        children_.first = nullptr;
        flags_ &= ~kCompactChild;
    }
    if (!(flags_ & (kPackedAttributes | kCompactChild))) flags_ &= ~kHeapForms;
}

// Whether a loaded node holds text on the heap (made by Str or Assign).
inline bool TXmlDNode::OwnsHeapText(const TXmlDNode* N) {
    uintptr_t bits;
    switch (N->nodeType_) {
    case ntAttribute: bits = static_cast<const TXmlDAttribute*>(N)->value_.bits_; break;
    case ntText:
    case ntCDATASection:
    case ntComment: bits = static_cast<const TXmlDCharacterData*>(N)->data_.bits_; break;
    case ntProcessingInstruction: bits = static_cast<const TXmlDProcessingInstruction*>(N)->data_.bits_; break;
    default: return false;
    }
    return bits & TNodeString::kHeap;
}

// A loaded node whose lists the teardown has dropped. Most hold nothing that
// their destructor would free (names and text are the arena's), so their
// memory simply goes back: the destructor runs only for list objects or text
// on the heap.
inline void TXmlDNode::FinishLoaded(TXmlDNode* N) noexcept {
    if (N->flags_ & (kHasLists | kHeapForms) || (N->nodeType_ != ntElement && OwnsHeapText(N))) {
        N->ClearSlots(kBothLists);
        DestroyLoaded(N);
        return;
    }
    TNodeArena* arena = TNodeArena::Of(N->name_);
    ASAN_POISON_MEMORY_REGION(N, LoadedSize(N->nodeType_));
    arena->Release();
}

// A loaded node that dies without anything to show for it: the tree's list
// holds its only reference, no list object or text of its own is on the
// heap, and it belongs to Arena.
inline bool TXmlDNode::IsPlainLoaded(const TXmlDNode* N, const TNodeArena* Arena) {
    return N->RefCount == 1 && (N->flags_ & (kLoaded | kHasLists | kHeapForms)) == kLoaded &&
           TNodeArena::Of(N->name_) == Arena && (N->nodeType_ == ntElement || !OwnsHeapText(N));
}

namespace {

// The teardown's walk over a loaded tree (see DropPlainLoadedTree): a step
// longer than this is a long one, and after one the next so many bytes of
// memory are asked for.
constexpr uintptr_t kTeardownLongStep = 256;
constexpr uintptr_t kTeardownAhead = 1024;
constexpr uintptr_t kCacheLine = 64;

}  // namespace

// The common teardown, a loaded tree that nobody else holds a part of, in
// bulk: one pass that only reads (forwards, which is the cheaper way) checks
// that every node below Owner's lists in Which is plain and counts them; then
// the lists are emptied and the arena is told at once. Order does not matter
// here, since no destructor runs. When anything is not plain, nothing has
// changed and the caller takes the ordered walk.
bool TXmlDNode::DropPlainLoadedTree(TXmlDNode* Owner, unsigned Which) {
    TXmlDNode* x = FirstItem(Owner, Which);
    if (!x || !(x->flags_ & kLoaded)) return false;
    TNodeArena* arena = TNodeArena::Of(x->name_);
    size_t count = 0;
#ifdef XML_ARENA_ASAN
    // Freed memory is poisoned, so that a use after free is still caught;
    // the nodes are gathered first, as the walk reads their links.
    std::vector<TXmlDNode*> nodes;
#endif
    // The walk follows links from node to node, each read waiting for the
    // last. Where the nodes lie close together (elements with child
    // elements, a line or two apart) the processor streams the memory in
    // ahead of the walk. Where they lie apart (an OPML outline keeps its
    // packed attributes between it and the next, 300 to 450 bytes on) it
    // did not, and each node waited on memory: the walk took four to five
    // times as long as for the other shapes with half their nodes. A loaded
    // tree lies in its blocks in the walk's own order, so after each long
    // step the lines that lie ahead are asked for. Asked for only once each
    // (as they came within reach) they won back less than half of it on the
    // machine measured; asked for again at every long step, all of it, for
    // some fifty instructions per outline. Short steps ask for nothing.
    uintptr_t last = 0;
    while (x) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(x);
        if (at - last > kTeardownLongStep) {  // a step back wraps round: long too
            for (uintptr_t line = at & ~(kCacheLine - 1); line < at + kTeardownAhead; line += kCacheLine)
                __builtin_prefetch(reinterpret_cast<const void*>(line), 0, 3);
        }
        last = at;
        if (!IsPlainLoaded(x, arena)) return false;
        ++count;
#ifdef XML_ARENA_ASAN
        nodes.push_back(x);
#endif
        if (TXmlDNode* inner = FirstItem(x, kBothLists)) {
            x = inner;
            continue;
        }
        for (;;) {
            if (TXmlDNode* after = ItemAfter(x, x->parent_ == Owner ? Which : kBothLists)) {
                x = after;
                break;
            }
            x = x->parent_;
            if (x == Owner) {
                x = nullptr;
                break;
            }
        }
    }
#ifdef XML_ARENA_ASAN
    for (TXmlDNode* n : nodes) ASAN_POISON_MEMORY_REGION(n, LoadedSize(n->nodeType_));
#endif
    Owner->ClearSlots(Which);
    arena->Release(count);
    return true;
}

// Releases the references that Owner's lists in Which hold, attributes before
// children, each list from its last node to its first. A loaded node that dies
// on the way has its own lists released by this same loop before it is
// finished, so that a loaded tree of any depth goes without recursion, and
// nothing is unlinked node by node (the walk only reads the links). Any other
// node is deleted when it dies, its destructor doing the same for its lists.
// A node that someone else still holds leaves with its links cleared.
void TXmlDNode::DropLists(TXmlDNode* Owner, unsigned Which) {
    if (Owner->flags_ & kHasLists) Owner->ForgetLists(Which);
    if (DropPlainLoadedTree(Owner, Which)) return;
    TXmlDNode* x = FirstDropped(Owner, Which);
    while (x) {
        TXmlDNode* parent = x->parent_;
        TXmlDNode* next = NextDropped(x, parent, parent == Owner ? Which : kBothLists);
        if (--x->RefCount != 0) {
            x->parent_ = nullptr;
            x->prev_ = nullptr;
            x->next_ = nullptr;
            x->flags_ &= ~kInAttributes;
        } else {
            x->RefCount = 1;
            if (!(x->flags_ & kLoaded)) {
                delete x;
            } else if (TXmlDNode* inner = FirstDropped(x, kBothLists)) {
                x = inner;  // x is finished once its own lists are
                continue;
            } else {
                FinishLoaded(x);
            }
        }
        // Out of the loaded nodes whose lists are done.
        while (!next && parent != Owner) {
            TXmlDNode* up = parent->parent_;
            next = NextDropped(parent, up, up == Owner ? Which : kBothLists);
            FinishLoaded(parent);
            parent = up;
        }
        x = next;
    }
    Owner->ClearSlots(Which);
    if (Owner->flags_ & kHasLists) Owner->ForgetLists(Which);
}

// ---------------------------------------------------------------------------
// TXmlDNode: lists

TXmlDNode*& TXmlDNode::Head(bool Attributes) const {
    if (Attributes) {
        if (flags_ & kPackedAttributes) ExpandAttributes();
        return attributes_.first;
    }
    if (flags_ & kCompactChild) ExpandChild();
    return children_.first;
}

TXmlDNode* TXmlDNode::ExpandChild() const {
    TNodeArena* arena = TNodeArena::Of(name_);
    const bool cdata = flags_ & kCompactCData;
    TXmlDName* name = arena->KindName(cdata ? ntCDATASection : ntText);
    arena->Reserve(1, sizeof(TXmlDText));
    void* at = arena->AllocateNode(sizeof(TXmlDText));
    TNodeString text = TNodeString::Adopt(children_.text);
    TXmlDNode* node = cdata ? static_cast<TXmlDNode*>(new (at) TXmlDCDATASection(name, std::move(text)))
                            : new (at) TXmlDText(name, std::move(text));
    flags_ &= ~kCompactChild;
    children_.first = nullptr;
    node->RefCount = 1;
    node->parent_ = const_cast<TXmlDNode*>(this);
    node->prev_ = node;
    children_.first = node;
    return node;
}

TXmlDNode* TXmlDNode::ExpandAttributes() const {
    TNodeArena* arena = TNodeArena::Of(name_);
    const TPackedAttributes* packed = attributes_.packed;
    arena->Reserve(packed->count, sizeof(TXmlDAttribute));
    // No failure from here on.
    flags_ &= ~kPackedAttributes;
    attributes_.first = nullptr;
    TXmlDNode* last = nullptr;
    for (uint32_t i = 0; i < packed->count; ++i) {
        void* at = arena->AllocateNode(sizeof(TXmlDAttribute));
        auto* a = new (at) TXmlDAttribute(packed->Entries()[i].name, TNodeString::Adopt(packed->Entries()[i].value));
        a->RefCount = 1;
        a->parent_ = const_cast<TXmlDNode*>(this);
        a->flags_ |= kInAttributes;
        if (last) {
            last->next_ = a;
            a->prev_ = last;
        } else {
            attributes_.first = a;
        }
        last = a;
    }
    attributes_.first->prev_ = last;
    return attributes_.first;
}

void TXmlDNode::Link(bool Attributes, TXmlDNode* Node, TXmlDNode* Before) {
    TXmlDNode*& head = Head(Attributes);
    AddRef(Node);
    Node->parent_ = this;
    if (Attributes)
        Node->flags_ |= kInAttributes;
    else
        Node->flags_ &= ~kInAttributes;
    if (!head) {
        head = Node;
        Node->prev_ = Node;
        Node->next_ = nullptr;
    } else if (!Before) {
        TXmlDNode* last = head->prev_;
        last->next_ = Node;
        Node->prev_ = last;
        Node->next_ = nullptr;
        head->prev_ = Node;
    } else {
        Node->next_ = Before;
        Node->prev_ = Before->prev_;
        if (Before == head)
            head = Node;
        else
            Before->prev_->next_ = Node;
        Before->prev_ = Node;
    }
    if (flags_ & kHasLists) ListsChanged(Attributes, +1);
}

void TXmlDNode::Unlink(bool Attributes, TXmlDNode* Node) {
    TXmlDNode*& head = Head(Attributes);
    if (Node == head) {
        head = Node->next_;
        if (head) head->prev_ = Node->prev_;
    } else {
        Node->prev_->next_ = Node->next_;
        (Node->next_ ? Node->next_ : head)->prev_ = Node->prev_;
    }
    Node->parent_ = nullptr;
    Node->prev_ = nullptr;
    Node->next_ = nullptr;
    Node->flags_ &= ~kInAttributes;
    if (flags_ & kHasLists) ListsChanged(Attributes, -1);
}

int TXmlDNode::CountOf(const TXmlDNode* First) {
    int n = 0;
    for (const TXmlDNode* p = First; p; p = p->next_) ++n;
    return n;
}

void TXmlDNode::ListsChanged(bool Attributes, int Delta) const {
    std::lock_guard<std::mutex> lock(gListsLock);
    auto found = ListTable().find(this);
    if (found == ListTable().end()) return;
    const TXmlDNodeList* list = Attributes ? static_cast<TXmlDNodeList*>(found->second.attributes) : found->second.children;
    if (list) list->Changed(Delta);
}

void TXmlDNode::ForgetLists(unsigned Which) const {
    std::lock_guard<std::mutex> lock(gListsLock);
    auto found = ListTable().find(this);
    if (found == ListTable().end()) return;
    if ((Which & kAttributeList) && found->second.attributes) found->second.attributes->Forget();
    if ((Which & kChildList) && found->second.children) found->second.children->Forget();
}

void TXmlDNode::DetachLists() {
    TLists lists;
    {
        std::lock_guard<std::mutex> lock(gListsLock);
        auto found = ListTable().find(this);
        if (found != ListTable().end()) {
            lists = found->second;
            ListTable().erase(found);
        }
    }
    flags_ &= ~kHasLists;
    // List objects that someone else still holds see an empty list.
    for (TXmlDNodeList* list : {static_cast<TXmlDNodeList*>(lists.attributes), lists.children}) {
        if (list) {
            list->owner_ = nullptr;
            list->Forget();
            Release(list);
        }
    }
}

TXmlDNodeList* TXmlDNode::childNodes() const {
    Head(false);
    std::lock_guard<std::mutex> lock(gListsLock);
    TLists& lists = ListTable()[this];
    flags_ |= kHasLists;
    if (!lists.children) RefSet(lists.children, new TXmlDNodeList(const_cast<TXmlDNode*>(this), false));
    return lists.children;
}

TXmlDNamedNodeMap* TXmlDNode::attributes() const {
    Head(true);
    std::lock_guard<std::mutex> lock(gListsLock);
    TLists& lists = ListTable()[this];
    flags_ |= kHasLists;
    if (!lists.attributes) RefSet(lists.attributes, new TXmlDNamedNodeMap(const_cast<TXmlDNode*>(this)));
    return lists.attributes;
}

std::string TXmlDNode::prefix() const {
    const std::string& name = nodeName();
    const size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

std::string TXmlDNode::baseName() const {
    const std::string& name = nodeName();
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

TXmlDNode* TXmlDNode::FindChild(std::string_view Name) const {
    if (flags_ & kCompactChild) {
        // The compact child is found only by its kind's name.
        const std::string_view own = flags_ & kCompactCData ? "#cdata-section" : "#text";
        return own == Name ? ExpandChild() : nullptr;
    }
    for (TXmlDNode* n = children_.first; n; n = n->next_)
        if (n->nodeName() == Name) return n;
    return nullptr;
}

int TXmlDNode::insertChild(TXmlDNode* Node, int Position) {
    return InsertChild(Node, Position, true);
}

void TXmlDNode::appendChild(TXmlDNode* Node) {
    InsertChild(Node, -1, false);
}

int TXmlDNode::InsertChild(TXmlDNode* Node, int Position, bool WantPosition) {
    if (!(AcceptedChildren(nodeType_) >> Node->nodeType_ & 1u)) {
        if (AcceptedChildren(nodeType_) == 0)
            throw EXmlError(xmlmsg::kNode + Quoted(nodeTypeString()) + xmlmsg::kNoChildren);
        throw EXmlError(xmlmsg::kNode + Quoted(nodeTypeString()) + xmlmsg::kNoChildOfKind +
                        Quoted(Node->nodeTypeString()));
    }
    TXmlDNode* const first = Head(false);
    // A node moving within this list counts once; -1 then still means "after
    // the last", and a bad position is refused before the node leaves its old
    // parent, so that nothing is lost. Appending, the common case, needs no
    // count and no walk.
    const bool moving = Node->parent_ == this && !(Node->flags_ & kInAttributes);
    int room = -1;
    if (Position != -1) {
        room = CountOf(first) - (moving ? 1 : 0);
        if (Position < 0 || Position > room) IndexError(Position);
    }
    // Our own reference keeps the node alive while it is between two lists.
    TRef<TXmlDNode> hold(Node);
    if (Node->parent_) Node->parent_->removeChild(Node);
    TXmlDNode* before = nullptr;
    if (Position == -1) {
        if (WantPosition) Position = CountOf(children_.first);
    } else if (Position < room) {
        before = children_.first;
        for (int i = 0; i < Position; ++i) before = before->next_;
    }
    Link(false, Node, before);
    return Position;
}

int TXmlDNode::removeChild(TXmlDNode* Node) {
    if (Node->parent_ != this || (Node->flags_ & kInAttributes)) throw EXmlError(xmlmsg::kChildNotFound);
    int index = 0;
    for (const TXmlDNode* n = children_.first; n != Node; n = n->next_) ++index;
    Unlink(false, Node);
    Release(Node);
    return index;
}

void TXmlDNode::ClearChildren() {
    DropLists(this, kChildList);
}

void TXmlDNode::ClearAttributes() {
    DropLists(this, kAttributeList);
}

// ---------------------------------------------------------------------------
// TXmlDNodeList, TXmlDNamedNodeMap

TXmlDNodeList::TXmlDNodeList(TXmlDNode* Owner, bool Attributes) : owner_(Owner), attributes_(Attributes) {}

TXmlDNodeList::~TXmlDNodeList() = default;

int TXmlDNodeList::length() const {
    if (!owner_) return 0;
    if (length_ < 0) length_ = TXmlDNode::CountOf(owner_->Head(attributes_));
    return length_;
}

TXmlDNode* TXmlDNodeList::item(int Index) const {
    const int n = length();
    if (Index < 0 || Index >= n) IndexError(Index);
    TXmlDNode* first = owner_->Head(attributes_);
    TXmlDNode* p;
    int at;
    if (Index <= n - 1 - Index) {
        p = first;
        at = 0;
    } else {
        p = first->prev_;
        at = n - 1;
    }
    if (cursorIndex_ >= 0 && std::abs(Index - cursorIndex_) < std::abs(Index - at)) {
        p = cursor_;
        at = cursorIndex_;
    }
    for (; at < Index; ++at) p = p->next_;
    for (; at > Index; --at) p = p->prev_;
    cursor_ = p;
    cursorIndex_ = Index;
    return p;
}

int TXmlDNodeList::indexOf(const TXmlDNode* Node) const {
    if (!owner_ || !Node || Node->parent_ != owner_ || bool(Node->flags_ & TXmlDNode::kInAttributes) != attributes_)
        return -1;
    if (cursorIndex_ >= 0 && cursor_ == Node) return cursorIndex_;
    int index = 0;
    for (const TXmlDNode* n = owner_->Head(attributes_); n != Node; n = n->next_) ++index;
    return index;
}

int TXmlDNodeList::insertAt(TXmlDNode* Node, int Position) {
    if (Node->parent_) throw EXmlError(xmlmsg::kTwoLists);
    const int n = length();
    if (Position == -1) Position = n;
    if (!owner_ || Position < 0 || Position > n) IndexError(Position);
    owner_->Link(attributes_, Node, Position < n ? item(Position) : nullptr);
    return Position;
}

void TXmlDNodeList::removeAt(int Position) {
    TXmlDNode* node = item(Position);
    owner_->Unlink(attributes_, node);
    Release(node);
}

void TXmlDNodeList::clear() {
    if (owner_) TXmlDNode::DropLists(owner_, attributes_ ? TXmlDNode::kAttributeList : TXmlDNode::kChildList);
}

TXmlDNode* TXmlDNamedNodeMap::getNamedItem(std::string_view Name) const {
    int index;
    return getNamedItem(Name, index);
}

TXmlDNode* TXmlDNamedNodeMap::getNamedItem(std::string_view Name, int& Index) const {
    int i = 0;
    for (TXmlDNode* n = owner() ? owner()->firstAttribute() : nullptr; n; n = n->next_, ++i) {
        if (n->nodeName() == Name) {
            Index = i;
            return n;
        }
    }
    Index = -1;
    return nullptr;
}

// ---------------------------------------------------------------------------
// TXmlDAttributeReader

TXmlDAttributeReader::TXmlDAttributeReader(const TXmlDNode& Node) {
    // Packed attributes stay packed while they are read.
    if (const TPackedAttributes* packed = TNodeAccess::Packed(&Node)) {
        packed_ = packed->Entries();
        count_ = packed->count;
    } else {
        first_ = TNodeAccess::FirstAttribute(&Node);
    }
}

std::string TXmlDAttributeReader::Value() const {
    if (packed_) return std::string(TNodeAccess::Value(packed_[index_].value));
    return at_->GetNodeValue();
}

std::string_view TXmlDAttributeReader::ValueView() const {
    if (packed_) return TNodeAccess::Value(packed_[index_].value);
    return static_cast<const TXmlDAttribute*>(at_)->valueView();  // the list holds attributes only
}


// ---------------------------------------------------------------------------
// TXmlDDocument

TXmlDDocument::TXmlDDocument() : TXmlDNode(ntDocument, "#document") {}

TXmlDElement* TXmlDDocument::documentElement() const {
    for (TXmlDNode* n = TNodeAccess::FirstChild(this); n; n = n->nextSibling())
        if (n->nodeType() == ntElement) return static_cast<TXmlDElement*>(n);
    return nullptr;
}

std::string TXmlDDocument::GetNodeName() const { return "#document"; }
std::string TXmlDDocument::GetNodeValue() const { return std::string(); }
void TXmlDDocument::SetNodeValue(const std::string&) {
    throw EXmlError(xmlmsg::kCannotSetValue + Quoted(nodeTypeString()));
}
std::string TXmlDDocument::GetText() const { return ChildrenText(this); }
void TXmlDDocument::SetText(const std::string&) {
    throw EXmlError(xmlmsg::kCannotSetText + Quoted(nodeTypeString()));
}
std::string TXmlDDocument::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDDocument::CloneNode() const {
    auto* copy = new TXmlDDocument;
    copy->preserveWhiteSpace = preserveWhiteSpace;
    return copy;
}

// ---------------------------------------------------------------------------
// TXmlDDocumentType

TXmlDDocumentType::TXmlDDocumentType(std::string Name) : TXmlDNode(ntDocumentType, std::move(Name)) {}

std::string TXmlDDocumentType::GetNodeName() const { return name(); }
std::string TXmlDDocumentType::GetNodeValue() const { return std::string(); }
void TXmlDDocumentType::SetNodeValue(const std::string&) {
    throw EXmlError(xmlmsg::kCannotSetValue + Quoted(nodeTypeString()));
}
std::string TXmlDDocumentType::GetText() const { return std::string(); }
void TXmlDDocumentType::SetText(const std::string&) {
    throw EXmlError(xmlmsg::kCannotSetText + Quoted(nodeTypeString()));
}
std::string TXmlDDocumentType::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDDocumentType::CloneNode() const { return new TXmlDDocumentType(name()); }

// ---------------------------------------------------------------------------
// TXmlDElement

TXmlDElement::TXmlDElement(std::string TagName) : TXmlDNode(ntElement, std::move(TagName)) {}

TXmlDAttribute* TXmlDElement::getAttributeNode(std::string_view Name) const {
    for (TXmlDNode* n = firstAttribute(); n; n = n->next_)
        if (n->nodeName() == Name) return n->nodeType() == ntAttribute ? static_cast<TXmlDAttribute*>(n) : nullptr;
    return nullptr;
}

std::string TXmlDElement::getAttribute(std::string_view Name) const {
    // Packed attributes are read in place.
    if (const TPackedAttributes* packed = TNodeAccess::Packed(this)) {
        for (uint32_t i = 0; i < packed->count; ++i)
            if (packed->Entries()[i].name->text == Name) return std::string(TNodeAccess::Value(packed->Entries()[i].value));
        return std::string();
    }
    TXmlDAttribute* a = getAttributeNode(Name);
    return a ? std::string(a->valueView()) : std::string();
}

void TXmlDElement::setAttribute(const std::string& Name, std::string_view Value) {
    if (TXmlDAttribute* a = getAttributeNode(Name)) {
        a->value_.Assign(Value);
        return;
    }
    TRef<TXmlDAttribute> made(new TXmlDAttribute(Name, Value));
    Link(true, made.Get(), nullptr);
}

std::string TXmlDElement::GetNodeName() const { return tagName(); }
std::string TXmlDElement::GetNodeValue() const { return std::string(); }
void TXmlDElement::SetNodeValue(const std::string&) {
    throw EXmlError(xmlmsg::kCannotSetValue + Quoted(nodeTypeString()));
}
std::string TXmlDElement::GetText() const { return ChildrenText(this); }

void TXmlDNode::AppendText(std::string& Out) const {
    if (nodeType() == ntElement || nodeType() == ntDocument)
        AppendChildrenText(this, Out);
    else
        Out += GetText();
}
void TXmlDElement::SetText(const std::string& Text) {
    TRef<TXmlDText> text(new TXmlDText(Text));
    ClearChildren();
    appendChild(text.Get());
}
std::string TXmlDElement::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDElement::CloneNode() const { return new TXmlDElement(tagName()); }

// ---------------------------------------------------------------------------
// TXmlDAttribute

TXmlDAttribute::TXmlDAttribute(std::string Name) : TXmlDNode(ntAttribute, std::move(Name)) {}
TXmlDAttribute::TXmlDAttribute(std::string Name, std::string_view Value)
    : TXmlDNode(ntAttribute, std::move(Name)), value_(Value) {}

std::string TXmlDAttribute::GetNodeName() const { return name(); }
std::string TXmlDAttribute::GetNodeValue() const { return std::string(value_.View()); }
void TXmlDAttribute::SetNodeValue(const std::string& Value) { value_.Assign(Value); }
std::string TXmlDAttribute::GetText() const { return GetNodeValue(); }
void TXmlDAttribute::SetText(const std::string& Text) { SetNodeValue(Text); }
std::string TXmlDAttribute::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDAttribute::CloneNode() const { return new TXmlDAttribute(name(), value_.View()); }

// ---------------------------------------------------------------------------
// Character data

TXmlDCharacterData::TXmlDCharacterData(uint8_t Kind, std::string Name, std::string_view Data)
    : TXmlDNode(Kind, std::move(Name)), data_(Data) {}
TXmlDCharacterData::TXmlDCharacterData(uint8_t Kind, TXmlDName* LoadedName, TNodeString&& Data) noexcept
    : TXmlDNode(Kind, LoadedName), data_(std::move(Data)) {}

std::string TXmlDCharacterData::GetNodeValue() const { return std::string(data_.View()); }
void TXmlDCharacterData::SetNodeValue(const std::string& Value) { data_.Assign(Value); }
std::string TXmlDCharacterData::GetText() const { return GetNodeValue(); }
void TXmlDCharacterData::SetText(const std::string& Text) { SetNodeValue(Text); }

TXmlDComment::TXmlDComment(std::string_view Data) : TXmlDCharacterData(ntComment, "#comment", Data) {}
std::string TXmlDComment::GetNodeName() const { return "#comment"; }
std::string TXmlDComment::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDComment::CloneNode() const { return new TXmlDComment(dataView()); }

TXmlDText::TXmlDText(std::string_view Data) : TXmlDCharacterData(ntText, "#text", Data) {}
TXmlDText::TXmlDText(uint8_t Kind, std::string Name, std::string_view Data)
    : TXmlDCharacterData(Kind, std::move(Name), Data) {}
std::string TXmlDText::GetNodeName() const { return "#text"; }
std::string TXmlDText::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDText::CloneNode() const { return new TXmlDText(dataView()); }

TXmlDCDATASection::TXmlDCDATASection(std::string_view Data)
    : TXmlDText(ntCDATASection, "#cdata-section", Data) {}
std::string TXmlDCDATASection::GetNodeName() const { return "#cdata-section"; }
std::string TXmlDCDATASection::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDCDATASection::CloneNode() const { return new TXmlDCDATASection(dataView()); }

// ---------------------------------------------------------------------------
// TXmlDProcessingInstruction

TXmlDProcessingInstruction::TXmlDProcessingInstruction(std::string Target, std::string_view Data)
    : TXmlDNode(ntProcessingInstruction, std::move(Target)), data_(Data) {}

std::string TXmlDProcessingInstruction::GetNodeName() const { return target(); }
std::string TXmlDProcessingInstruction::GetNodeValue() const { return std::string(data_.View()); }
void TXmlDProcessingInstruction::SetNodeValue(const std::string& Value) { data_.Assign(Value); }
std::string TXmlDProcessingInstruction::GetText() const { return GetNodeValue(); }
void TXmlDProcessingInstruction::SetText(const std::string& Text) { SetNodeValue(Text); }
std::string TXmlDProcessingInstruction::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDProcessingInstruction::CloneNode() const {
    return new TXmlDProcessingInstruction(target(), data_.View());
}
