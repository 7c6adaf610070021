#pragma once
// The document object model: reference-counted nodes in lists that hold one
// counted reference per node. Counted references run downwards only (a node
// holds its two lists, a list holds its nodes); parent and sibling links are
// plain pointers, so a tree has no cycles and goes when its root's last
// reference goes. Code that only walks a tree uses plain pointers, valid while
// the tree is held.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "xml/XStream.h"
#include "xml/XUtils.h"

// Node kinds, numbered as nodeType reports them.
enum TXmlDNodeType : uint8_t {
    ntElement = 0,
    ntAttribute = 1,
    ntText = 2,
    ntCDATASection = 3,
    ntEntityReference = 4,
    ntEntity = 5,
    ntProcessingInstruction = 6,
    ntComment = 7,
    ntDocument = 8,
    ntDocumentType = 9,
    ntDocumentFragment = 10,
    ntNotation = 11,
};

// Lower-case name of a kind ("element", "documenttype", ...); "" for a number
// outside the table.
const char* NodeTypeString(uint8_t Kind);

// Deepest element nesting LoadFromStream accepts; deeper input is refused with
// an "XML: " error. Chosen against the downloader thread's 1 MB stack (see
// XXmlLoad.cpp).
constexpr int MaxElementDepth = 1024;

class TXmlDNode;
class TXmlDNodeList;
class TXmlDNamedNodeMap;
class TXmlDElement;
class TXmlDAttribute;
class TNodeBuilder;
class TNodeArena;
struct TPackedAttributes;

// A node's name, shared by the nodes that carry it. refs < 0 marks names that
// are not counted: the fixed ones ("#text", ...) and those a load made, which
// live as long as that load's nodes.
struct TXmlDName {
    int32_t refs;
    std::string text;
};

// One attribute of a loaded element, packed: its name and its value (the bits
// of a TNodeString).
struct TXmlDPackedAttribute {
    TXmlDName* name;
    uintptr_t value;
};

// The text a node holds (character data, an attribute value, instruction
// data), in one word: either a block of a load's memory (a 32-bit length, then
// the bytes) or, for text made or changed through the API, a std::string on
// the heap. A std::string of loaded text is made only when one is asked for by
// reference.
class TNodeString {
public:
    TNodeString() noexcept : bits_(EmptyBits()) {}
    explicit TNodeString(std::string_view Text);
    TNodeString(TNodeString&& Other) noexcept : bits_(Other.Take()) {}
    TNodeString(const TNodeString&) = delete;
    TNodeString& operator=(const TNodeString&) = delete;
    ~TNodeString() { Free(bits_); }

    std::string_view View() const noexcept {
        if (bits_ & kHeap) return *reinterpret_cast<const std::string*>(bits_ & ~kHeap);
        const auto* block = reinterpret_cast<const uint32_t*>(bits_);
        return {reinterpret_cast<const char*>(block + 1), *block};
    }
    const std::string& Str() const;
    void Assign(std::string_view Text);

private:
    friend class TXmlDNode;
    friend class TXmlDElement;
    friend class TNodeBuilder;
    friend struct TNodeAccess;
    static constexpr uintptr_t kHeap = 1;  // blocks are 4-aligned, strings 8
    // The empty text: a block of length 0 that is nobody's.
    alignas(8) static inline const uint32_t kEmptyBlock[1] = {0};
    static uintptr_t EmptyBits() noexcept { return reinterpret_cast<uintptr_t>(kEmptyBlock); }
    static void Free(uintptr_t Bits) noexcept {
        if (Bits & kHeap) delete reinterpret_cast<std::string*>(Bits & ~kHeap);
    }
    static TNodeString Adopt(uintptr_t Bits) noexcept {
        TNodeString s;
        s.bits_ = Bits;
        return s;
    }
    uintptr_t Take() noexcept { return std::exchange(bits_, EmptyBits()); }

    mutable uintptr_t bits_;
};

// Every node is 8 words at most on x86_64 (an element exactly: the virtual
// table, the count with kind and flags, the name, three links and the heads
// of its two lists); a loaded element with a single text child or with
// attributes keeps them in compact form in those heads until a reader asks
// for them as nodes (see the flags). Siblings form a list whose first node's
// previous link points to the last, so that appending needs no tail pointer.
class TXmlDNode : public TRefObject {
public:
    ~TXmlDNode() override;

    // Nodes made by a load live in its memory and are given back to it; the
    // others come from the heap.
    static void operator delete(TXmlDNode* Node, std::destroying_delete_t);

    uint8_t nodeType() const { return nodeType_; }
    const char* nodeTypeString() const { return NodeTypeString(nodeType_); }
    // The name GetNodeName gave when the node was made; it never changes.
    const std::string& nodeName() const { return name_->text; }
    // nodeName split at its first ":" (prefix empty when there is none).
    std::string prefix() const;
    std::string baseName() const;

    // The node's own lists; never nullptr.
    TXmlDNodeList* childNodes() const;
    TXmlDNamedNodeMap* attributes() const;

    TXmlDNode* parentNode() const { return parent_; }
    TXmlDNode* previousSibling() const {
        if (!parent_) return nullptr;
        const TXmlDNode* first = flags_ & kInAttributes ? parent_->attributes_.first : parent_->children_.first;
        return first == this ? nullptr : prev_;
    }
    TXmlDNode* nextSibling() const { return next_; }
    TXmlDNode* firstChild() const { return flags_ & kCompactChild ? ExpandChild() : children_.first; }
    TXmlDNode* lastChild() const {
        TXmlDNode* first = firstChild();
        return first ? first->prev_ : nullptr;
    }
    bool hasChildNodes() const { return children_.first != nullptr; }
    bool hasAttributes() const { return attributes_.first != nullptr; }
    // The first attribute; the others follow by nextSibling.
    TXmlDNode* firstAttribute() const {
        return flags_ & kPackedAttributes ? ExpandAttributes() : attributes_.first;
    }

    // First child whose nodeName equals Name exactly, or nullptr.
    TXmlDNode* FindChild(std::string_view Name) const;

    // Puts Node among the children at Position (-1: after the last), moving it
    // from its old parent; returns the position used. Refuses kinds the parent
    // may not hold.
    int insertChild(TXmlDNode* Node, int Position);
    void appendChild(TXmlDNode* Node);
    // Takes Node out of the children; returns the position it had.
    int removeChild(TXmlDNode* Node);
    void ClearChildren();
    void ClearAttributes();

    virtual std::string GetNodeName() const = 0;
    virtual std::string GetNodeValue() const = 0;
    virtual void SetNodeValue(const std::string& Value) = 0;
    virtual std::string GetText() const = 0;
    // GetText's text appended to Out, without a string of its own in between
    // for an element or a document: a walk that copies many texts into a
    // buffer of its own reads them where they are.
    void AppendText(std::string& Out) const;
    virtual void SetText(const std::string& Text) = 0;
    virtual std::string GetXml() const = 0;
    // A shallow copy with count 0, no parent, no children and no attributes.
    virtual TXmlDNode* CloneNode() const = 0;

protected:
    TXmlDNode(uint8_t Kind, std::string Name);
    // A node of a load: its name belongs to the load.
    TXmlDNode(uint8_t Kind, TXmlDName* LoadedName) noexcept
        : nodeType_(Kind), flags_(kLoaded), name_(LoadedName) {}
    // The fixed name of kinds that have one ("#text", ...), else a new name.
    static TXmlDName* MakeName(uint8_t Kind, std::string&& Text);

private:
    friend class TXmlDNodeList;
    friend class TXmlDNamedNodeMap;
    friend class TXmlDElement;
    friend class TNodeBuilder;
    friend class TXmlDAttributeReader;
    friend struct TNodeAccess;

    enum : uint8_t {
        kLoaded = 1,            // made by a load, in its memory
        kInAttributes = 2,      // in its parent's attribute list
        kCompactText = 4,       // children_ holds the only child, a text, as a TNodeString
        kCompactCData = 8,      // ... a CDATA section
        kPackedAttributes = 16, // attributes_ holds the attributes packed
        kHasLists = 32,         // list objects were handed out (see ListTable)
        kHeapForms = 64,        // a compact or packed text is on the heap (TNodeString)
        kCompactChild = kCompactText | kCompactCData,
    };
    enum : unsigned { kAttributeList = 1, kChildList = 2, kBothLists = 3 };

    static void DropName(TXmlDName* Name);
    static int CountOf(const TXmlDNode* First);
    // Turns a compact child or packed attributes into nodes (both leave the
    // node as it was when they fail).
    TXmlDNode* ExpandChild() const;
    TXmlDNode* ExpandAttributes() const;
    // The head of one of the lists, expanded.
    TXmlDNode*& Head(bool Attributes) const;
    int InsertChild(TXmlDNode* Node, int Position, bool WantPosition);
    // Puts Node (in no list) before Before (nullptr: at the end) and counts it.
    void Link(bool Attributes, TXmlDNode* Node, TXmlDNode* Before);
    // Takes Node out of the list; its links are cleared and the list's
    // reference is handed to the caller.
    void Unlink(bool Attributes, TXmlDNode* Node);
    // The last node of the lists in Which (attributes first), taken out with
    // the list's reference; a compact child or packed attributes are dropped.
    TXmlDNode* TakeLast(unsigned Which);
    static void DropLists(TXmlDNode* Owner, unsigned Which);
    static TXmlDNode* FirstItem(const TXmlDNode* N, unsigned Which);
    static TXmlDNode* ItemAfter(const TXmlDNode* X, unsigned Which);
    static bool IsPlainLoaded(const TXmlDNode* N, const TNodeArena* Arena);
    static bool DropPlainLoadedTree(TXmlDNode* Owner, unsigned Which);
    static TXmlDNode* FirstDropped(const TXmlDNode* N, unsigned Which);
    static TXmlDNode* NextDropped(const TXmlDNode* X, const TXmlDNode* Parent, unsigned Which);
    void ClearSlots(unsigned Which) noexcept;
    static bool OwnsHeapText(const TXmlDNode* N);
    static void FinishLoaded(TXmlDNode* N) noexcept;
    static void DestroyLoaded(TXmlDNode* Node) noexcept;
    void Teardown();
    // Keeps the cached length of handed-out list objects right.
    void ListsChanged(bool Attributes, int Delta) const;
    void ForgetLists(unsigned Which) const;
    void DetachLists();

    // vptr and RefCount come first; nodeType_ and flags_ fill the rest of
    // TRefObject's last word.
    uint8_t nodeType_;
    mutable uint8_t flags_ = 0;
    TXmlDName* name_;
    TXmlDNode* parent_ = nullptr;
    TXmlDNode* next_ = nullptr;
    TXmlDNode* prev_ = nullptr;  // the first node's is the last node
    mutable union {
        TXmlDNode* first;
        TPackedAttributes* packed;
    } attributes_{nullptr};
    mutable union {
        TXmlDNode* first;
        uintptr_t text;  // TNodeString bits
    } children_{nullptr};
};

// One of a node's two lists (children or attributes), as a list object: it
// reads and changes the node's own chain of nodes. Sequential access by item
// is constant time per step.
class TXmlDNodeList : public TRefObject {
public:
    ~TXmlDNodeList() override;

    // The node whose list this is; nullptr once that node is gone.
    TXmlDNode* owner() const { return owner_; }
    int length() const;
    // The node at Index; EListError outside 0..length-1.
    TXmlDNode* item(int Index) const;
    int indexOf(const TXmlDNode* Node) const;
    // Puts a node that is in no list at Position (-1: at the end); returns the
    // position used.
    int insertAt(TXmlDNode* Node, int Position);
    void removeAt(int Position);
    void clear();

protected:
    TXmlDNodeList(TXmlDNode* Owner, bool Attributes);

private:
    friend class TXmlDNode;
    TXmlDNode* owner_;
    bool attributes_;
    // Last position looked up, to make walks by index linear (forgotten when
    // the chain changes), and the length once counted.
    mutable int cursorIndex_ = -1;
    mutable TXmlDNode* cursor_ = nullptr;
    mutable int length_ = -1;
    void Changed(int Delta) const {
        cursorIndex_ = -1;
        if (length_ >= 0) length_ += Delta;
    }
    void Forget() const {
        cursorIndex_ = -1;
        length_ = -1;
    }
};

// Reads a node's attributes in order, as attributes()->item(0 to length-1)
// would give them, but without making nodes of the attributes that a load
// keeps packed: a reader that only wants names and values (the channel
// parsers, say) leaves a loaded tree as compact as it came.
//
//   for (TXmlDAttributeReader a(*node); a.Next();) use(a.Name(), a.Value());
class TXmlDAttributeReader {
public:
    explicit TXmlDAttributeReader(const TXmlDNode& Node);
    // Moves to the first attribute, then to each next one; false after the
    // last.
    bool Next() {
        if (packed_) return ++index_ < count_;
        at_ = at_ ? at_->nextSibling() : first_;
        first_ = nullptr;
        return at_ != nullptr;
    }
    // The current attribute's nodeName.
    std::string_view Name() const { return packed_ ? packed_[index_].name->text : at_->nodeName(); }
    // The current attribute's GetNodeValue.
    std::string Value() const;
    // The same, read where it lies: valid while the node's attributes stay
    // as they are.
    std::string_view ValueView() const;

private:
    const TXmlDPackedAttribute* packed_ = nullptr;  // the packed attributes
    uint32_t count_ = 0;
    int64_t index_ = -1;
    const TXmlDNode* first_ = nullptr;  // or the attribute nodes
    const TXmlDNode* at_ = nullptr;
};

// The attribute map: a node list with lookup by name.
class TXmlDNamedNodeMap : public TXmlDNodeList {
public:
    // First item whose nodeName equals Name exactly, or nullptr.
    TXmlDNode* getNamedItem(std::string_view Name) const;
    // The same, also handing back the position (-1 when nothing matched).
    TXmlDNode* getNamedItem(std::string_view Name, int& Index) const;

private:
    friend class TXmlDNode;
    explicit TXmlDNamedNodeMap(TXmlDNode* Owner) : TXmlDNodeList(Owner, true) {}
};

class TXmlDDocument : public TXmlDNode {
public:
    TXmlDDocument();

    // The first child that is an element, or nullptr.
    TXmlDElement* documentElement() const;
    // Replaces the content by the tree read from Stream, from its current
    // position to its end; a UTF-8 byte order mark at that position is
    // skipped, and every byte is one character. Raises EXmlReader or
    // EXmlError on malformed input; what was built up to the error stays in
    // the document.
    void LoadFromStream(TStream& Stream);

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

    // Keep whitespace-only text with line breaks when loading.
    bool preserveWhiteSpace = false;
};

class TXmlDDocumentType : public TXmlDNode {
public:
    explicit TXmlDDocumentType(std::string Name);
    const std::string& name() const { return nodeName(); }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    friend class TNodeBuilder;
    explicit TXmlDDocumentType(TXmlDName* LoadedName) noexcept : TXmlDNode(ntDocumentType, LoadedName) {}
};

class TXmlDElement : public TXmlDNode {
public:
    explicit TXmlDElement(std::string TagName);
    const std::string& tagName() const { return nodeName(); }

    TXmlDAttribute* getAttributeNode(std::string_view Name) const;
    // The attribute's value, or "" when there is none.
    std::string getAttribute(std::string_view Name) const;
    // Replaces the value of an existing attribute in place, or appends one.
    void setAttribute(const std::string& Name, std::string_view Value);

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    // Replaces the children by one text node holding Text.
    void SetText(const std::string& Text) override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    friend class TNodeBuilder;
    explicit TXmlDElement(TXmlDName* LoadedName) noexcept : TXmlDNode(ntElement, LoadedName) {}
};

class TXmlDAttribute : public TXmlDNode {
public:
    explicit TXmlDAttribute(std::string Name);
    TXmlDAttribute(std::string Name, std::string_view Value);
    const std::string& name() const { return nodeName(); }
    const std::string& value() const { return value_.Str(); }
    std::string_view valueView() const { return value_.View(); }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    friend class TXmlDNode;
    friend class TXmlDElement;
    friend struct TNodeAccess;
    TXmlDAttribute(TXmlDName* LoadedName, TNodeString&& Value) noexcept
        : TXmlDNode(ntAttribute, LoadedName), value_(std::move(Value)) {}
    TNodeString value_;
};

class TXmlDCharacterData : public TXmlDNode {
public:
    const std::string& data() const { return data_.Str(); }
    std::string_view dataView() const { return data_.View(); }

    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;

protected:
    TXmlDCharacterData(uint8_t Kind, std::string Name, std::string_view Data);
    TXmlDCharacterData(uint8_t Kind, TXmlDName* LoadedName, TNodeString&& Data) noexcept;

private:
    friend class TXmlDNode;
    TNodeString data_;
};

class TXmlDComment : public TXmlDCharacterData {
public:
    explicit TXmlDComment(std::string_view Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    friend class TNodeBuilder;
    TXmlDComment(TXmlDName* LoadedName, TNodeString&& Data) noexcept
        : TXmlDCharacterData(ntComment, LoadedName, std::move(Data)) {}
};

class TXmlDText : public TXmlDCharacterData {
public:
    explicit TXmlDText(std::string_view Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

protected:
    TXmlDText(uint8_t Kind, std::string Name, std::string_view Data);
    TXmlDText(uint8_t Kind, TXmlDName* LoadedName, TNodeString&& Data) noexcept
        : TXmlDCharacterData(Kind, LoadedName, std::move(Data)) {}

private:
    friend class TXmlDNode;
    friend class TNodeBuilder;
    TXmlDText(TXmlDName* LoadedName, TNodeString&& Data) noexcept : TXmlDText(ntText, LoadedName, std::move(Data)) {}
};

class TXmlDCDATASection : public TXmlDText {
public:
    explicit TXmlDCDATASection(std::string_view Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    friend class TXmlDNode;
    friend class TNodeBuilder;
    TXmlDCDATASection(TXmlDName* LoadedName, TNodeString&& Data) noexcept
        : TXmlDText(ntCDATASection, LoadedName, std::move(Data)) {}
};

class TXmlDProcessingInstruction : public TXmlDNode {
public:
    TXmlDProcessingInstruction(std::string Target, std::string_view Data);
    const std::string& target() const { return nodeName(); }
    const std::string& data() const { return data_.Str(); }
    std::string_view dataView() const { return data_.View(); }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    friend class TXmlDNode;
    friend class TNodeBuilder;
    TXmlDProcessingInstruction(TXmlDName* LoadedName, TNodeString&& Data) noexcept
        : TXmlDNode(ntProcessingInstruction, LoadedName), data_(std::move(Data)) {}
    TNodeString data_;
};
