// Serialisation and the text walks. Both go without recursion (a tree built
// through the API can be of any depth) and read compact children and packed
// attributes as they are.
#include <string>
#include <string_view>

#include "xml/XDomInternal.h"
#include "xml/XUtils.h"

namespace {

bool IsTextKind(uint8_t Kind) {
    return Kind == ntText || Kind == ntCDATASection;
}

// The kinds WriteXml descends into. An attribute is not among them because WriteOpen already
// writes its whole value, so visiting nodes below it would add to finished output.
bool WritesChildren(uint8_t Kind) {
    return Kind == ntElement || Kind == ntDocument || Kind == ntDocumentType;
}

void WriteAttribute(std::string& Out, std::string_view Name, std::string_view Value) {
    Out += Name;
    Out += "=\"";
    XmlEscapeTo(Out, Value);
    Out += '"';
}

// A compact child has no node of its own, so the walk in WriteXml cannot reach it and its text has
// to go out together with its element's start tag. CDATA is copied as it is, plain text is
// escaped.
void WriteCompact(std::string& Out, const TXmlDNode* N) {
    if (TNodeAccess::CompactCData(N)) {
        Out += "<![CDATA[";
        Out += TNodeAccess::CompactText(N);
        Out += "]]>";
    } else {
        XmlEscapeTo(Out, TNodeAccess::CompactText(N));
    }
}

// Writes what comes before a node's children; for kinds without children that is the whole node.
// WriteClose adds the rest once the children are out.
void WriteOpen(std::string& Out, const TXmlDNode* N) {
    switch (N->nodeType()) {
    case ntElement: {
        Out += '<';
        Out += N->nodeName();
        if (const TPackedAttributes* packed = TNodeAccess::Packed(N)) {
            for (uint32_t i = 0; i < packed->count; ++i) {
                Out += ' ';
                WriteAttribute(Out, packed->Entries()[i].name->text, TNodeAccess::Value(packed->Entries()[i].value));
            }
        }
        for (const TXmlDNode* a = TNodeAccess::FirstAttribute(N); a; a = a->nextSibling()) {
            Out += ' ';
            if (a->nodeType() == ntAttribute)
                WriteAttribute(Out, a->nodeName(), static_cast<const TXmlDAttribute*>(a)->valueView());
            else
                Out += a->GetXml();
        }
        // WriteClose repeats this test, so the two must agree: an element ended here with "/>"
        // gets no end tag later.
        Out += N->hasChildNodes() ? ">" : "/>";
        if (TNodeAccess::CompactChild(N)) WriteCompact(Out, N);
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
        WriteAttribute(Out, N->nodeName(), static_cast<const TXmlDAttribute*>(N)->valueView());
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
        // Written with or without children, to match the " [" from WriteOpen: a childless
        // declaration named a comes out as "<!DOCTYPE a []>".
        Out += "]>";
    }
}

}  // namespace

// The text of Root's subtree: every text and CDATA node below it, in document
// order, through elements only.
void AppendChildrenText(const TXmlDNode* Root, std::string& out) {
    if (TNodeAccess::CompactChild(Root)) {
        out += TNodeAccess::CompactText(Root);
        return;
    }
    const TXmlDNode* n = TNodeAccess::FirstChild(Root);
    while (n) {
        const uint8_t kind = n->nodeType();
        if (IsTextKind(kind)) {
            out += static_cast<const TXmlDCharacterData*>(n)->dataView();
        } else if (kind == ntElement && TNodeAccess::CompactChild(n)) {
            out += TNodeAccess::CompactText(n);
        } else if (kind == ntElement && TNodeAccess::FirstChild(n)) {
            n = TNodeAccess::FirstChild(n);
            continue;
        }
        // Climbs from a last child to the nearest ancestor with a next sibling. Root is tested
        // before its own sibling is looked at, which keeps the walk inside the subtree.
        while (!n->nextSibling()) {
            n = n->parentNode();
            if (n == Root || !n) return;
        }
        n = n->nextSibling();
    }
}

std::string ChildrenText(const TXmlDNode* Root) {
    if (TNodeAccess::CompactChild(Root)) return std::string(TNodeAccess::CompactText(Root));
    std::string out;
    AppendChildrenText(Root, out);
    return out;
}

// Follows child, sibling and parent links instead of recursing. For an element a holding b with
// text x and an empty c, the steps give "<a>", "<b>x", "</b>", "<c/>" and last "</a>".
std::string WriteXml(const TXmlDNode* Root) {
    std::string out;
    WriteOpen(out, Root);
    if (WritesChildren(Root->nodeType())) {
        const TXmlDNode* n = TNodeAccess::FirstChild(Root);
        while (n) {
            WriteOpen(out, n);
            if (WritesChildren(n->nodeType()) && TNodeAccess::FirstChild(n)) {
                n = TNodeAccess::FirstChild(n);
                continue;
            }
            WriteClose(out, n);
            while (!n->nextSibling()) {
                n = n->parentNode();
                // Leaves before closing Root, whose end is written once, after the walk. The same
                // test below then ends the outer loop, so Root's siblings are never written.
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

