#pragma once
// The document object model: reference-counted nodes in lists that hold one
// counted reference per node. Counted references run downwards only (a node
// holds its two lists, a list holds its nodes); parent and sibling links are
// plain pointers, so a tree has no cycles and goes when its root's last
// reference goes. Code that only walks a tree uses plain pointers, valid while
// the tree is held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
class TNameSharing;

// The text a node holds (character data, an attribute value, instruction
// data). While a document loads, the bytes go to the load's arena with the
// node; a std::string of them is made only when one is asked for by reference.
class TNodeString {
public:
    TNodeString() = default;
    explicit TNodeString(std::string_view Text);
    TNodeString(const TNodeString&) = delete;
    TNodeString& operator=(const TNodeString&) = delete;
    ~TNodeString() { delete str_; }

    std::string_view View() const { return {ptr_, len_}; }
    const std::string& Str() const;
    void Assign(std::string_view Text);

private:
    const char* ptr_ = "";
    size_t len_ = 0;
    mutable std::string* str_ = nullptr;
};

class TXmlDNode : public TRefObject {
public:
    ~TXmlDNode() override;

    // Nodes made while a document loads come from that load's arena, the
    // others from the heap; delete returns each to where it came from.
    static void* operator new(size_t Size);
    static void operator delete(void* Ptr, size_t Size);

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
    TXmlDNode* previousSibling() const { return prev_; }
    TXmlDNode* nextSibling() const { return next_; }
    TXmlDNode* firstChild() const { return children_.first; }
    TXmlDNode* lastChild() const { return children_.last; }
    bool hasChildNodes() const { return children_.first != nullptr; }
    bool hasAttributes() const { return extra_ && extra_->attributes.first; }
    // The first attribute; the others follow by nextSibling.
    TXmlDNode* firstAttribute() const { return extra_ ? extra_->attributes.first : nullptr; }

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
    virtual void SetText(const std::string& Text) = 0;
    virtual std::string GetXml() const = 0;
    // A shallow copy with count 0, no parent, no children and no attributes.
    virtual TXmlDNode* CloneNode() const = 0;

protected:
    TXmlDNode(uint8_t Kind, std::string Name);

private:
    friend class TXmlDNodeList;
    friend class TXmlDNamedNodeMap;
    friend class TXmlDElement;
    friend class TNameSharing;
    // Node names are shared: every element of a loaded document named "item"
    // points to one name. refs < 0 marks the fixed names ("#text", ...).
    struct TName {
        int32_t refs;
        std::string text;
    };
    static TName* MakeName(uint8_t Kind, std::string&& Text);
    static void DropName(TName* Name);
    // The nodes of one of the node's two lists, chained through their sibling
    // links. The node holds one counted reference to each of them. No count is
    // kept (it would cost every node a field); list objects count and cache.
    struct TChain {
        TXmlDNode* first = nullptr;
        TXmlDNode* last = nullptr;
    };
    static int CountOf(const TChain& Chain);
    int InsertChild(TXmlDNode* Node, int Position, bool WantPosition);
    // What few nodes need: attributes and the list objects handed out.
    struct TExtra {
        TChain attributes;
        TXmlDNodeList* childNodes = nullptr;         // counted
        TXmlDNamedNodeMap* attributeMap = nullptr;   // counted
    };
    TExtra& Extra() const;
    TChain& ChainOf(bool Attributes) const;
    // Puts Node (in no list) before Before (nullptr: at the end) and counts it.
    void Link(bool Attributes, TXmlDNode* Node, TXmlDNode* Before);
    // Takes Node out of the list; its links are cleared and the list's
    // reference is handed to the caller.
    void Unlink(bool Attributes, TXmlDNode* Node);
    void ClearChain(bool Attributes);
    void Teardown();

    uint8_t nodeType_;
    bool inAttributes_ = false;  // which of its parent's lists the node is in
    TName* name_;
    TXmlDNode* parent_ = nullptr;
    TXmlDNode* prev_ = nullptr;
    TXmlDNode* next_ = nullptr;
    TChain children_;
    mutable TExtra* extra_ = nullptr;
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
    // position to its end. Raises EXmlReader or EXmlError on malformed input;
    // what was built up to the error stays in the document.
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
    friend class TXmlDElement;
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

private:
    TNodeString data_;
};

class TXmlDComment : public TXmlDCharacterData {
public:
    explicit TXmlDComment(std::string_view Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;
};

class TXmlDText : public TXmlDCharacterData {
public:
    explicit TXmlDText(std::string_view Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

protected:
    TXmlDText(uint8_t Kind, std::string Name, std::string_view Data);
};

class TXmlDCDATASection : public TXmlDText {
public:
    explicit TXmlDCDATASection(std::string_view Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;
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
    TNodeString data_;
};
