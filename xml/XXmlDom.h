#pragma once
// The document object model: reference-counted nodes in lists that hold one
// counted reference per node. Counted references run downwards only (a node
// holds its two lists, a list holds its nodes); parent and sibling links are
// plain pointers, so a tree has no cycles and goes when its root's last
// reference goes. Code that only walks a tree uses plain pointers, valid while
// the tree is held.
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
// an "XML: " error. See XXmlDom.cpp for how it was chosen.
constexpr int MaxElementDepth = 1024;

class TXmlDNode;
class TXmlDNodeList;
class TXmlDNamedNodeMap;
class TXmlDElement;
class TXmlDAttribute;

class TXmlDNode : public TRefObject {
public:
    ~TXmlDNode() override;

    uint8_t nodeType() const { return nodeType_; }
    const char* nodeTypeString() const { return NodeTypeString(nodeType_); }
    // The name GetNodeName gave when the node was made; it never changes.
    const std::string& nodeName() const { return nodeName_; }
    // nodeName split at its first ":" (prefix empty when there is none).
    std::string prefix() const;
    std::string baseName() const;

    // The node's own lists; never nullptr.
    TXmlDNodeList* childNodes() const;
    TXmlDNamedNodeMap* attributes() const;

    TXmlDNode* parentNode() const { return parent_; }
    TXmlDNode* previousSibling() const { return prev_; }
    TXmlDNode* nextSibling() const { return next_; }
    TXmlDNode* firstChild() const;
    TXmlDNode* lastChild() const;
    bool hasChildNodes() const;
    bool hasAttributes() const;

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
    uint8_t nodeType_;
    std::string nodeName_;
    // Counted; made on first use, so that the many leaves of a large document
    // do not each carry two empty lists.
    mutable TXmlDNodeList* childNodes_ = nullptr;
    mutable TXmlDNamedNodeMap* attributes_ = nullptr;
    TXmlDNode* parent_ = nullptr;
    TXmlDNode* prev_ = nullptr;
    TXmlDNode* next_ = nullptr;
};

// An ordered list of nodes that holds one counted reference to each and keeps
// their parent and sibling links.
class TXmlDNodeList : public TRefObject {
public:
    explicit TXmlDNodeList(TXmlDNode* Owner);
    ~TXmlDNodeList() override;

    TXmlDNode* owner() const { return owner_; }
    int length() const { return items_.Count(); }
    // The node at Index; EListError outside 0..length-1.
    TXmlDNode* item(int Index) const;
    int indexOf(const TXmlDNode* Node) const;
    // Puts a node that is in no list at Position (-1: at the end); returns the
    // position used.
    int insertAt(TXmlDNode* Node, int Position);
    void removeAt(int Position);
    void clear();

private:
    TXmlDNode* owner_;
    TRefObjectList items_;
};

// The attribute map: a node list with lookup by name.
class TXmlDNamedNodeMap : public TXmlDNodeList {
public:
    using TXmlDNodeList::TXmlDNodeList;
    // First item whose nodeName equals Name exactly, or nullptr.
    TXmlDNode* getNamedItem(std::string_view Name) const;
    // The same, also handing back the position (-1 when nothing matched).
    TXmlDNode* getNamedItem(std::string_view Name, int& Index) const;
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
    void setAttribute(const std::string& Name, const std::string& Value);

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
    const std::string& name() const { return nodeName(); }
    const std::string& value() const { return value_; }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    std::string value_;
};

class TXmlDCharacterData : public TXmlDNode {
public:
    const std::string& data() const { return data_; }

    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;

protected:
    TXmlDCharacterData(uint8_t Kind, std::string Name, std::string Data);

private:
    std::string data_;
};

class TXmlDComment : public TXmlDCharacterData {
public:
    explicit TXmlDComment(std::string Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;
};

class TXmlDText : public TXmlDCharacterData {
public:
    explicit TXmlDText(std::string Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

protected:
    TXmlDText(uint8_t Kind, std::string Name, std::string Data);
};

class TXmlDCDATASection : public TXmlDText {
public:
    explicit TXmlDCDATASection(std::string Data);

    std::string GetNodeName() const override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;
};

class TXmlDProcessingInstruction : public TXmlDNode {
public:
    TXmlDProcessingInstruction(std::string Target, std::string Data);
    const std::string& target() const { return nodeName(); }
    const std::string& data() const { return data_; }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    std::string GetXml() const override;
    TXmlDNode* CloneNode() const override;

private:
    std::string data_;
};
