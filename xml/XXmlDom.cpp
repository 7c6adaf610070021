#include "xml/XXmlDom.h"

#include <utility>
#include <vector>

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
// deeper lists are handed to the outermost node destructor, which releases them
// one after another, so that a tree of any depth goes without exhausting the
// stack.
constexpr int kMaxTeardownNesting = 256;
thread_local int tTeardownNesting = 0;
thread_local std::vector<TXmlDNodeList*> tDeferredLists;

}  // namespace

const char* NodeTypeString(uint8_t Kind) {
    return Kind < std::size(kNodeTypeNames) ? kNodeTypeNames[Kind] : "";
}

// ---------------------------------------------------------------------------
// TXmlDNode

TXmlDNode::TXmlDNode(uint8_t Kind, std::string Name) : nodeType_(Kind), nodeName_(std::move(Name)) {}

TXmlDNode::~TXmlDNode() {
    if (tTeardownNesting >= kMaxTeardownNesting) {
        // Children first on the stack, so that the attributes go first.
        if (childNodes_) tDeferredLists.push_back(std::exchange(childNodes_, nullptr));
        if (attributes_) tDeferredLists.push_back(std::exchange(attributes_, nullptr));
        return;
    }
    ++tTeardownNesting;
    RefClear(attributes_);
    RefClear(childNodes_);
    if (tTeardownNesting == 1) {
        while (!tDeferredLists.empty()) {
            TXmlDNodeList* list = tDeferredLists.back();
            tDeferredLists.pop_back();
            Release(list);
        }
    }
    --tTeardownNesting;
}

std::string TXmlDNode::prefix() const {
    const size_t colon = nodeName_.find(':');
    return colon == std::string::npos ? std::string() : nodeName_.substr(0, colon);
}

std::string TXmlDNode::baseName() const {
    const size_t colon = nodeName_.find(':');
    return colon == std::string::npos ? nodeName_ : nodeName_.substr(colon + 1);
}

TXmlDNodeList* TXmlDNode::childNodes() const {
    if (!childNodes_) RefSet(childNodes_, new TXmlDNodeList(const_cast<TXmlDNode*>(this)));
    return childNodes_;
}

TXmlDNamedNodeMap* TXmlDNode::attributes() const {
    if (!attributes_) RefSet(attributes_, new TXmlDNamedNodeMap(const_cast<TXmlDNode*>(this)));
    return attributes_;
}

TXmlDNode* TXmlDNode::firstChild() const {
    return childNodes_ && childNodes_->length() > 0 ? childNodes_->item(0) : nullptr;
}

TXmlDNode* TXmlDNode::lastChild() const {
    return childNodes_ && childNodes_->length() > 0 ? childNodes_->item(childNodes_->length() - 1)
                                                    : nullptr;
}

bool TXmlDNode::hasChildNodes() const {
    return childNodes_ && childNodes_->length() > 0;
}

bool TXmlDNode::hasAttributes() const {
    return attributes_ && attributes_->length() > 0;
}

TXmlDNode* TXmlDNode::FindChild(std::string_view Name) const {
    for (TXmlDNode* n = firstChild(); n; n = n->next_)
        if (n->nodeName_ == Name) return n;
    return nullptr;
}

int TXmlDNode::insertChild(TXmlDNode* Node, int Position) {
    // A node moving within this list counts once; -1 then still means "after
    // the last", and a bad position is refused before the node leaves its old
    // parent, so that nothing is lost.
    const int room = (childNodes_ ? childNodes_->length() : 0) - (Node->parent_ == this ? 1 : 0);
    if (Position == -1) Position = room;
    if (!(AcceptedChildren(nodeType_) >> Node->nodeType_ & 1u)) {
        if (AcceptedChildren(nodeType_) == 0)
            throw EXmlError(xmlmsg::kNode + Quoted(nodeTypeString()) + xmlmsg::kNoChildren);
        throw EXmlError(xmlmsg::kNode + Quoted(nodeTypeString()) + xmlmsg::kNoChildOfKind +
                        Quoted(Node->nodeTypeString()));
    }
    if (Position < 0 || Position > room)
        throw EListError("List index out of bounds (" + std::to_string(Position) + ")");
    // Our own reference keeps the node alive while it is between two lists.
    TRef<TXmlDNode> hold(Node);
    if (Node->parent_) Node->parent_->removeChild(Node);
    childNodes()->insertAt(Node, Position);
    return Position;
}

void TXmlDNode::appendChild(TXmlDNode* Node) {
    insertChild(Node, -1);
}

int TXmlDNode::removeChild(TXmlDNode* Node) {
    const int i = childNodes_ ? childNodes_->indexOf(Node) : -1;
    if (i < 0) throw EXmlError(xmlmsg::kChildNotFound);
    childNodes_->removeAt(i);
    return i;
}

void TXmlDNode::ClearChildren() {
    if (childNodes_) childNodes_->clear();
}

void TXmlDNode::ClearAttributes() {
    if (attributes_) attributes_->clear();
}

// ---------------------------------------------------------------------------
// TXmlDNodeList, TXmlDNamedNodeMap

TXmlDNodeList::TXmlDNodeList(TXmlDNode* Owner) : owner_(Owner) {}

TXmlDNodeList::~TXmlDNodeList() {
    clear();
}

TXmlDNode* TXmlDNodeList::item(int Index) const {
    return static_cast<TXmlDNode*>(items_.Items(Index));
}

int TXmlDNodeList::indexOf(const TXmlDNode* Node) const {
    return items_.IndexOf(Node);
}

int TXmlDNodeList::insertAt(TXmlDNode* Node, int Position) {
    if (Node->parent_) throw EXmlError(xmlmsg::kTwoLists);
    if (Position == -1) Position = length();
    items_.Insert(Position, Node);
    Node->parent_ = owner_;
    Node->prev_ = nullptr;
    Node->next_ = nullptr;
    if (Position > 0) {
        TXmlDNode* before = item(Position - 1);
        before->next_ = Node;
        Node->prev_ = before;
    }
    if (Position < length() - 1) {
        TXmlDNode* after = item(Position + 1);
        after->prev_ = Node;
        Node->next_ = after;
    }
    return Position;
}

void TXmlDNodeList::removeAt(int Position) {
    TRef<TXmlDNode> node(item(Position));
    items_.ExtractAt(Position);
    node->parent_ = nullptr;
    node->prev_ = nullptr;
    node->next_ = nullptr;
    TXmlDNode* before = Position >= 1 ? item(Position - 1) : nullptr;
    TXmlDNode* after = Position < length() ? item(Position) : nullptr;
    if (before) before->next_ = after;
    if (after) after->prev_ = before;
}

void TXmlDNodeList::clear() {
    // A node that outlives the clear (someone else holds it) must not keep links
    // into a list it is no longer in.
    for (int i = 0; i < length(); ++i) {
        TXmlDNode* n = item(i);
        n->parent_ = nullptr;
        n->prev_ = nullptr;
        n->next_ = nullptr;
    }
    items_.Clear();
}

TXmlDNode* TXmlDNamedNodeMap::getNamedItem(std::string_view Name) const {
    int index;
    return getNamedItem(Name, index);
}

TXmlDNode* TXmlDNamedNodeMap::getNamedItem(std::string_view Name, int& Index) const {
    for (int i = 0; i < length(); ++i) {
        TXmlDNode* n = item(i);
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
            out += static_cast<const TXmlDCharacterData*>(n)->data();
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
        if (N->hasAttributes()) {
            const TXmlDNamedNodeMap* attrs = N->attributes();
            for (int i = 0; i < attrs->length(); ++i) {
                const TXmlDNode* a = attrs->item(i);
                Out += ' ';
                if (a->nodeType() == ntAttribute) {
                    Out += a->nodeName();
                    Out += "=\"";
                    XmlEscapeTo(Out, static_cast<const TXmlDAttribute*>(a)->value());
                    Out += '"';
                } else {
                    Out += a->GetXml();
                }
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
        XmlEscapeTo(Out, static_cast<const TXmlDAttribute*>(N)->value());
        Out += '"';
        break;
    case ntText:
        XmlEscapeTo(Out, static_cast<const TXmlDCharacterData*>(N)->data());
        break;
    case ntCDATASection:
        Out += "<![CDATA[";
        Out += static_cast<const TXmlDCharacterData*>(N)->data();
        Out += "]]>";
        break;
    case ntComment:
        Out += "<!--";
        Out += static_cast<const TXmlDCharacterData*>(N)->data();
        Out += "-->";
        break;
    case ntProcessingInstruction:
        Out += "<?";
        Out += N->nodeName();
        Out += ' ';
        Out += static_cast<const TXmlDProcessingInstruction*>(N)->data();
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
    TXmlDNode* n = attributes()->getNamedItem(Name);
    return n && n->nodeType() == ntAttribute ? static_cast<TXmlDAttribute*>(n) : nullptr;
}

std::string TXmlDElement::getAttribute(std::string_view Name) const {
    TXmlDAttribute* a = getAttributeNode(Name);
    return a ? a->value() : std::string();
}

void TXmlDElement::setAttribute(const std::string& Name, const std::string& Value) {
    TXmlDAttribute* a = getAttributeNode(Name);
    if (!a) {
        TRef<TXmlDAttribute> made(new TXmlDAttribute(Name));
        attributes()->insertAt(made.Get(), -1);
        a = made.Get();
    }
    a->SetNodeValue(Value);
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

std::string TXmlDAttribute::GetNodeName() const { return name(); }
std::string TXmlDAttribute::GetNodeValue() const { return value_; }
void TXmlDAttribute::SetNodeValue(const std::string& Value) { value_ = Value; }
std::string TXmlDAttribute::GetText() const { return GetNodeValue(); }
void TXmlDAttribute::SetText(const std::string& Text) { SetNodeValue(Text); }
std::string TXmlDAttribute::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDAttribute::CloneNode() const {
    auto* copy = new TXmlDAttribute(name());
    copy->value_ = value_;
    return copy;
}

// ---------------------------------------------------------------------------
// Character data

TXmlDCharacterData::TXmlDCharacterData(uint8_t Kind, std::string Name, std::string Data)
    : TXmlDNode(Kind, std::move(Name)), data_(std::move(Data)) {}

std::string TXmlDCharacterData::GetNodeValue() const { return data_; }
void TXmlDCharacterData::SetNodeValue(const std::string& Value) { data_ = Value; }
std::string TXmlDCharacterData::GetText() const { return GetNodeValue(); }
void TXmlDCharacterData::SetText(const std::string& Text) { SetNodeValue(Text); }

TXmlDComment::TXmlDComment(std::string Data) : TXmlDCharacterData(ntComment, "#comment", std::move(Data)) {}
std::string TXmlDComment::GetNodeName() const { return "#comment"; }
std::string TXmlDComment::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDComment::CloneNode() const { return new TXmlDComment(data()); }

TXmlDText::TXmlDText(std::string Data) : TXmlDCharacterData(ntText, "#text", std::move(Data)) {}
TXmlDText::TXmlDText(uint8_t Kind, std::string Name, std::string Data)
    : TXmlDCharacterData(Kind, std::move(Name), std::move(Data)) {}
std::string TXmlDText::GetNodeName() const { return "#text"; }
std::string TXmlDText::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDText::CloneNode() const { return new TXmlDText(data()); }

TXmlDCDATASection::TXmlDCDATASection(std::string Data)
    : TXmlDText(ntCDATASection, "#cdata-section", std::move(Data)) {}
std::string TXmlDCDATASection::GetNodeName() const { return "#cdata-section"; }
std::string TXmlDCDATASection::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDCDATASection::CloneNode() const { return new TXmlDCDATASection(data()); }

// ---------------------------------------------------------------------------
// TXmlDProcessingInstruction

TXmlDProcessingInstruction::TXmlDProcessingInstruction(std::string Target, std::string Data)
    : TXmlDNode(ntProcessingInstruction, std::move(Target)), data_(std::move(Data)) {}

std::string TXmlDProcessingInstruction::GetNodeName() const { return target(); }
std::string TXmlDProcessingInstruction::GetNodeValue() const { return data_; }
void TXmlDProcessingInstruction::SetNodeValue(const std::string& Value) { data_ = Value; }
std::string TXmlDProcessingInstruction::GetText() const { return GetNodeValue(); }
void TXmlDProcessingInstruction::SetText(const std::string& Text) { SetNodeValue(Text); }
std::string TXmlDProcessingInstruction::GetXml() const { return WriteXml(this); }
TXmlDNode* TXmlDProcessingInstruction::CloneNode() const {
    return new TXmlDProcessingInstruction(target(), data_);
}
