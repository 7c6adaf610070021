#include "xml/XXmlDom.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif
#include <vector>

#include "xml/XDomInternal.h"
#include "xml/XMessages.h"

namespace {

constexpr const char* kNodeTypeNames[] = {
    "element", "attribute", "text", "cdatasection", "entityreference", "entity",
    "processinginstruction", "comment", "document", "documenttype", "documentfragment",
    "notation",
};

std::string Quoted(const char* Text) {
    return std::string("\"") + Text + "\"";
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

// Teardown recursion: each tree level nests a few destructor frames. Below this
// many levels a tree is torn down by plain recursion, in the documented order;
// the nodes of deeper levels are handed to the outermost node destructor, which
// releases them one after another, so that a tree of any depth goes without
// exhausting the stack.
constexpr int kMaxTeardownNesting = 256;
thread_local int tTeardownNesting = 0;
thread_local std::vector<TXmlDNode*> tDeferredNodes;

thread_local TNameSharing* tNameSharing = nullptr;
thread_local TNodeArena* tNodeArena = nullptr;

// Every node carries its origin in front of it: the arena, or nullptr for the
// heap. Nodes need no more than pointer alignment.
constexpr size_t kNodeHeader = sizeof(void*);
static_assert(alignof(TXmlDText) <= kNodeHeader && alignof(TXmlDDocument) <= kNodeHeader);

}  // namespace

// ---------------------------------------------------------------------------
// Node memory

void* TNodeArena::Allocate(size_t Size) {
    Size = (Size + kNodeHeader - 1) & ~(kNodeHeader - 1);
    if (left_ < Size) {
        while (blockSize_ < Size) blockSize_ *= 2;
        blocks_.reserve(blocks_.size() + 1);
        char* block = static_cast<char*>(::operator new(blockSize_));
        blocks_.emplace_back(block, blockSize_);
        next_ = block;
        left_ = blockSize_;
        ASAN_POISON_MEMORY_REGION(block, blockSize_);
        if (blockSize_ < (size_t(1) << 20)) blockSize_ *= 2;
    }
    char* p = next_;
    next_ += Size;
    left_ -= Size;
    ++users_;
    ASAN_UNPOISON_MEMORY_REGION(p, Size);
    return p;
}

void* TNodeArena::AllocateBytes(size_t Size) {
    void* p = Allocate(Size);
    --users_;  // bytes of a node, which counts already
    return p;
}

void TNodeArena::Release() {
    if (--users_ == 0) delete this;
}

TNodeArena::~TNodeArena() {
    for (auto& [block, size] : blocks_) {
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        ::operator delete(block);
    }
}

TNodeArenaScope::TNodeArenaScope() : arena_(new TNodeArena), outer_(tNodeArena) {
    tNodeArena = arena_;
}

TNodeArenaScope::~TNodeArenaScope() {
    tNodeArena = outer_;
    arena_->Release();
}

void* TXmlDNode::operator new(size_t Size) {
    TNodeArena* arena = tNodeArena;
    char* p = static_cast<char*>(arena ? arena->Allocate(Size + kNodeHeader) : ::operator new(Size + kNodeHeader));
    *reinterpret_cast<TNodeArena**>(p) = arena;
    return p + kNodeHeader;
}

void TXmlDNode::operator delete(void* Ptr, size_t Size) {
    if (!Ptr) return;
    char* p = static_cast<char*>(Ptr) - kNodeHeader;
    if (TNodeArena* arena = *reinterpret_cast<TNodeArena**>(p)) {
        // Poisoned, so that a use after free is still caught under ASan.
        ASAN_POISON_MEMORY_REGION(p, Size + kNodeHeader);
        arena->Release();
    } else {
        ::operator delete(p);
    }
}

const char* NodeTypeString(uint8_t Kind) {
    return Kind < std::size(kNodeTypeNames) ? kNodeTypeNames[Kind] : "";
}

TNodeString::TNodeString(std::string_view Text) : len_(Text.size()) {
    if (Text.empty()) return;
    if (TNodeArena* arena = tNodeArena) {
        // The node that holds this text was made from the same arena and keeps
        // it alive.
        char* p = static_cast<char*>(arena->AllocateBytes(Text.size()));
        std::memcpy(p, Text.data(), Text.size());
        ptr_ = p;
    } else {
        str_ = new std::string(Text);
        ptr_ = str_->data();
    }
}

const std::string& TNodeString::Str() const {
    if (!str_) str_ = new std::string(ptr_, len_);
    return *str_;
}

void TNodeString::Assign(std::string_view Text) {
    if (str_)
        str_->assign(Text.data(), Text.size());
    else
        str_ = new std::string(Text);
    ptr_ = str_->data();
    len_ = str_->size();
}

// ---------------------------------------------------------------------------
// Names

TNameSharing::TNameSharing() : outer_(tNameSharing) {
    tNameSharing = this;
}

TNameSharing::~TNameSharing() {
    tNameSharing = outer_;
    for (auto& entry : names_) TXmlDNode::DropName(entry.second);
}

TXmlDNode::TName* TXmlDNode::MakeName(uint8_t Kind, std::string&& Text) {
    static TName document{-1, "#document"}, text{-1, "#text"}, comment{-1, "#comment"},
        cdata{-1, "#cdata-section"};
    switch (Kind) {
    case ntDocument: return &document;
    case ntText: return &text;
    case ntComment: return &comment;
    case ntCDATASection: return &cdata;
    default: break;
    }
    if (TNameSharing* sharing = tNameSharing) {
        auto found = sharing->names_.find(Text);
        if (found != sharing->names_.end()) {
            ++found->second->refs;
            return found->second;
        }
        auto* name = new TName{2, std::move(Text)};  // the table's and the node's
        sharing->names_.emplace(name->text, name);
        return name;
    }
    return new TName{1, std::move(Text)};
}

void TXmlDNode::DropName(TName* Name) {
    if (Name->refs >= 0 && --Name->refs == 0) delete Name;
}

// ---------------------------------------------------------------------------
// TXmlDNode

TXmlDNode::TXmlDNode(uint8_t Kind, std::string Name)
    : nodeType_(Kind), name_(MakeName(Kind, std::move(Name))) {}

TXmlDNode::~TXmlDNode() {
    if (extra_) {
        // List objects that someone else still holds see an empty list.
        TXmlDNodeList* lists[] = {std::exchange(extra_->attributeMap, nullptr),
                                  std::exchange(extra_->childNodes, nullptr)};
        for (TXmlDNodeList* list : lists) {
            if (list) {
                list->owner_ = nullptr;
                Release(list);
            }
        }
    }
    Teardown();
    delete extra_;
    DropName(name_);
}

void TXmlDNode::Teardown() {
    if (tTeardownNesting >= kMaxTeardownNesting) {
        // Each node keeps the reference this node held; the outermost
        // destructor drops it.
        for (bool attributes : {false, true}) {
            if (attributes && !extra_) break;
            TChain& chain = ChainOf(attributes);
            while (TXmlDNode* n = chain.last) {
                Unlink(attributes, n);
                tDeferredNodes.push_back(n);
            }
        }
        return;
    }
    ++tTeardownNesting;
    if (extra_) ClearChain(true);
    ClearChain(false);
    if (tTeardownNesting == 1) {
        while (!tDeferredNodes.empty()) {
            TXmlDNode* n = tDeferredNodes.back();
            tDeferredNodes.pop_back();
            Release(n);
        }
    }
    --tTeardownNesting;
}

TXmlDNode::TExtra& TXmlDNode::Extra() const {
    if (!extra_) extra_ = new TExtra;
    return *extra_;
}

TXmlDNode::TChain& TXmlDNode::ChainOf(bool Attributes) const {
    return Attributes ? Extra().attributes : const_cast<TChain&>(children_);
}

void TXmlDNode::Link(bool Attributes, TXmlDNode* Node, TXmlDNode* Before) {
    TChain& chain = ChainOf(Attributes);
    AddRef(Node);
    Node->parent_ = this;
    Node->inAttributes_ = Attributes;
    Node->next_ = Before;
    Node->prev_ = Before ? Before->prev_ : chain.last;
    if (Node->prev_)
        Node->prev_->next_ = Node;
    else
        chain.first = Node;
    if (Before)
        Before->prev_ = Node;
    else
        chain.last = Node;
    if (extra_) {
        if (TXmlDNodeList* list = Attributes ? extra_->attributeMap : extra_->childNodes) list->Changed(+1);
    }
}

void TXmlDNode::Unlink(bool Attributes, TXmlDNode* Node) {
    TChain& chain = ChainOf(Attributes);
    if (Node->prev_)
        Node->prev_->next_ = Node->next_;
    else
        chain.first = Node->next_;
    if (Node->next_)
        Node->next_->prev_ = Node->prev_;
    else
        chain.last = Node->prev_;
    Node->parent_ = nullptr;
    Node->prev_ = nullptr;
    Node->next_ = nullptr;
    Node->inAttributes_ = false;
    if (extra_) {
        if (TXmlDNodeList* list = Attributes ? extra_->attributeMap : extra_->childNodes) list->Changed(-1);
    }
}

void TXmlDNode::ClearChain(bool Attributes) {
    // From the last node to the first; a node that someone else still holds
    // leaves with its links cleared.
    TChain& chain = ChainOf(Attributes);
    while (TXmlDNode* n = chain.last) {
        Unlink(Attributes, n);
        Release(n);
    }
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

TXmlDNodeList* TXmlDNode::childNodes() const {
    TExtra& extra = Extra();
    if (!extra.childNodes) RefSet(extra.childNodes, new TXmlDNodeList(const_cast<TXmlDNode*>(this), false));
    return extra.childNodes;
}

TXmlDNamedNodeMap* TXmlDNode::attributes() const {
    TExtra& extra = Extra();
    if (!extra.attributeMap) RefSet(extra.attributeMap, new TXmlDNamedNodeMap(const_cast<TXmlDNode*>(this)));
    return extra.attributeMap;
}

TXmlDNode* TXmlDNode::FindChild(std::string_view Name) const {
    for (TXmlDNode* n = children_.first; n; n = n->next_)
        if (n->nodeName() == Name) return n;
    return nullptr;
}

int TXmlDNode::CountOf(const TChain& Chain) {
    int n = 0;
    for (const TXmlDNode* p = Chain.first; p; p = p->next_) ++n;
    return n;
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
    // A node moving within this list counts once; -1 then still means "after
    // the last", and a bad position is refused before the node leaves its old
    // parent, so that nothing is lost. Appending, the common case, needs no
    // count and no walk.
    const bool moving = Node->parent_ == this && !Node->inAttributes_;
    int room = -1;
    if (Position != -1) {
        room = CountOf(children_) - (moving ? 1 : 0);
        if (Position < 0 || Position > room)
            throw EListError("List index out of bounds (" + std::to_string(Position) + ")");
    }
    // Our own reference keeps the node alive while it is between two lists.
    TRef<TXmlDNode> hold(Node);
    if (Node->parent_) Node->parent_->removeChild(Node);
    TXmlDNode* before = nullptr;
    if (Position == -1) {
        if (WantPosition) Position = CountOf(children_);
    } else if (Position < room) {
        before = children_.first;
        for (int i = 0; i < Position; ++i) before = before->next_;
    }
    Link(false, Node, before);
    return Position;
}

int TXmlDNode::removeChild(TXmlDNode* Node) {
    if (Node->parent_ != this || Node->inAttributes_) throw EXmlError(xmlmsg::kChildNotFound);
    int index = 0;
    for (TXmlDNode* n = Node->prev_; n; n = n->prev_) ++index;
    Unlink(false, Node);
    Release(Node);
    return index;
}

void TXmlDNode::ClearChildren() {
    ClearChain(false);
}

void TXmlDNode::ClearAttributes() {
    if (extra_) ClearChain(true);
}

// ---------------------------------------------------------------------------
// TXmlDNodeList, TXmlDNamedNodeMap

TXmlDNodeList::TXmlDNodeList(TXmlDNode* Owner, bool Attributes) : owner_(Owner), attributes_(Attributes) {}

TXmlDNodeList::~TXmlDNodeList() = default;

int TXmlDNodeList::length() const {
    if (length_ < 0) length_ = owner_ ? TXmlDNode::CountOf(owner_->ChainOf(attributes_)) : 0;
    return length_;
}

TXmlDNode* TXmlDNodeList::item(int Index) const {
    const int n = length();
    if (Index < 0 || Index >= n) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    const TXmlDNode::TChain& chain = owner_->ChainOf(attributes_);
    TXmlDNode* p;
    int at;
    if (Index <= n - 1 - Index) {
        p = chain.first;
        at = 0;
    } else {
        p = chain.last;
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
    if (!owner_ || !Node || Node->parent_ != owner_ || Node->inAttributes_ != attributes_) return -1;
    if (cursorIndex_ >= 0 && cursor_ == Node) return cursorIndex_;
    int index = 0;
    for (const TXmlDNode* n = Node->prev_; n; n = n->prev_) ++index;
    return index;
}

int TXmlDNodeList::insertAt(TXmlDNode* Node, int Position) {
    if (Node->parent_) throw EXmlError(xmlmsg::kTwoLists);
    const int n = length();
    if (Position == -1) Position = n;
    if (!owner_ || Position < 0 || Position > n)
        throw EListError("List index out of bounds (" + std::to_string(Position) + ")");
    owner_->Link(attributes_, Node, Position < n ? item(Position) : nullptr);
    return Position;
}

void TXmlDNodeList::removeAt(int Position) {
    TXmlDNode* node = item(Position);
    owner_->Unlink(attributes_, node);
    Release(node);
}

void TXmlDNodeList::clear() {
    if (owner_) owner_->ClearChain(attributes_);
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
// Walks without recursion: a tree built through the API can be of any depth.

namespace {

// The text of Root's subtree: every text and CDATA node below it, in document
// order, through elements only.
std::string ChildrenText(const TXmlDNode* Root) {
    std::string out;
    const TXmlDNode* n = Root->firstChild();
    while (n) {
        const uint8_t kind = n->nodeType();
        if (kind == ntText || kind == ntCDATASection) {
            out += static_cast<const TXmlDCharacterData*>(n)->dataView();
        } else if (kind == ntElement && n->firstChild()) {
            n = n->firstChild();
            continue;
        }
        while (!n->nextSibling()) {
            n = n->parentNode();
            if (n == Root || !n) return out;
        }
        n = n->nextSibling();
    }
    return out;
}

bool WritesChildren(uint8_t Kind) {
    return Kind == ntElement || Kind == ntDocument || Kind == ntDocumentType;
}

void WriteOpen(std::string& Out, const TXmlDNode* N) {
    switch (N->nodeType()) {
    case ntElement: {
        Out += '<';
        Out += N->nodeName();
        for (const TXmlDNode* a = N->firstAttribute(); a; a = a->nextSibling()) {
            Out += ' ';
            if (a->nodeType() == ntAttribute) {
                Out += a->nodeName();
                Out += "=\"";
                XmlEscapeTo(Out, static_cast<const TXmlDAttribute*>(a)->valueView());
                Out += '"';
            } else {
                Out += a->GetXml();
            }
        }
        Out += N->hasChildNodes() ? ">" : "/>";
        break;
    }
    case ntDocument:
        break;
    case ntDocumentType:
        Out += "<!DOCTYPE ";
        Out += N->nodeName();
        Out += " [";
        break;
    case ntAttribute:
        Out += N->nodeName();
        Out += "=\"";
        XmlEscapeTo(Out, static_cast<const TXmlDAttribute*>(N)->valueView());
        Out += '"';
        break;
    case ntText:
        XmlEscapeTo(Out, static_cast<const TXmlDCharacterData*>(N)->dataView());
        break;
    case ntCDATASection:
        Out += "<![CDATA[";
        Out += static_cast<const TXmlDCharacterData*>(N)->dataView();
        Out += "]]>";
        break;
    case ntComment:
        Out += "<!--";
        Out += static_cast<const TXmlDCharacterData*>(N)->dataView();
        Out += "-->";
        break;
    case ntProcessingInstruction:
        Out += "<?";
        Out += N->nodeName();
        Out += ' ';
        Out += static_cast<const TXmlDProcessingInstruction*>(N)->dataView();
        Out += "?>";
        break;
    default:
        break;
    }
}

void WriteClose(std::string& Out, const TXmlDNode* N) {
    if (N->nodeType() == ntElement && N->hasChildNodes()) {
        Out += "</";
        Out += N->nodeName();
        Out += '>';
    } else if (N->nodeType() == ntDocumentType) {
        Out += "]>";
    }
}

std::string WriteXml(const TXmlDNode* Root) {
    std::string out;
    WriteOpen(out, Root);
    if (WritesChildren(Root->nodeType())) {
        const TXmlDNode* n = Root->firstChild();
        while (n) {
            WriteOpen(out, n);
            if (WritesChildren(n->nodeType()) && n->firstChild()) {
                n = n->firstChild();
                continue;
            }
            WriteClose(out, n);
            while (!n->nextSibling()) {
                n = n->parentNode();
                if (n == Root || !n) break;
                WriteClose(out, n);
            }
            if (n == Root || !n) break;
            n = n->nextSibling();
        }
    }
    WriteClose(out, Root);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// TXmlDDocument

TXmlDDocument::TXmlDDocument() : TXmlDNode(ntDocument, "#document") {}

TXmlDElement* TXmlDDocument::documentElement() const {
    for (TXmlDNode* n = firstChild(); n; n = n->nextSibling())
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
TXmlDNode* TXmlDAttribute::CloneNode() const {
    auto* copy = new TXmlDAttribute(name());
    copy->value_.Assign(value_.View());
    return copy;
}

// ---------------------------------------------------------------------------
// Character data

TXmlDCharacterData::TXmlDCharacterData(uint8_t Kind, std::string Name, std::string_view Data)
    : TXmlDNode(Kind, std::move(Name)), data_(Data) {}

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
