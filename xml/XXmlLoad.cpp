// Building a document from XML text: recursive descent over the elements,
// driven token by token by TXmlReader.
#include <string>
#include <unordered_map>

#include "xml/XDomInternal.h"
#include "xml/XMessages.h"
#include "xml/XXml.h"
#include "xml/XXmlDom.h"

// How deep the loader may nest. LoadElement recurses once per open element and
// runs on the downloader thread, whose stack is the default 1 MB reserve on
// both Windows builds. One level of the recursion is one LoadElement frame:
// 272 bytes in the x86_64 build (273 measured under Wine by the XmlStackTest),
// 176 bytes in the i686 release build (compiler's frame size). 1024 levels
// therefore take about 280 KB and 180 KB, under a third of the stack; the rest
// is left to the thread's other frames and to unwinding the error. Channel
// directories nest a handful of levels.
static_assert(MaxElementDepth > 0);

namespace {

class TLoader {
public:
    TLoader(TXmlDDocument& Doc, TXmlReader& Reader) : doc_(Doc), r_(Reader) {}

    void Run() {
        TXmlTokenKind k = r_.ReadToken();
        while (k != tkEndOfInput) {
            switch (k) {
            case tkProcessingInstruction:
            case tkDocumentType:
            case tkComment:
                k = NodeStep(&doc_, k);
                break;
            case tkStartTag:
                k = LoadElement(&doc_);
                break;
            default:
                throw EXmlError(xmlmsg::kBadConstruct);
            }
        }
    }

private:
    // Appends a node made from the current token to Parent and reads on.
    TXmlTokenKind NodeStep(TXmlDNode* Parent, TXmlTokenKind Kind) {
        TRef<TXmlDNode> node;
        switch (Kind) {
        case tkProcessingInstruction:
            node.Reset(new TXmlDProcessingInstruction(r_.Name, r_.Value));
            break;
        case tkDocumentType:
            // The rest of the declaration (external ids, internal subset) is
            // not kept.
            node.Reset(new TXmlDDocumentType(r_.Name));
            break;
        case tkComment:
            node.Reset(new TXmlDComment(r_.Value));
            break;
        default:
            node.Reset(new TXmlDCDATASection(r_.Value));
            break;
        }
        Parent->appendChild(node.Get());
        return r_.ReadToken();
    }

    // Whitespace-only text with a line break is indentation and makes no node.
    TXmlTokenKind TextStep(TXmlDNode* Parent) {
        const std::string& v = r_.Value;
        // Text with anything but whitespace comes first: it decides at its
        // first byte, where indentation has to be read to its end anyway.
        if (HasNonBlank(v) || doc_.preserveWhiteSpace || v.find_first_of("\r\n") == std::string::npos) {
            TRef<TXmlDNode> node(new TXmlDText(Decoded(v)));
            Parent->appendChild(node.Get());
        }
        return r_.ReadToken();
    }

    // The five predefined entities decoded; the text itself when it has none.
    std::string_view Decoded(const std::string& V) {
        if (V.find('&') == std::string::npos) return V;
        decoded_ = XmlUnescape(V);
        return decoded_;
    }

    static bool HasNonBlank(const std::string& V) {
        for (char c : V)
            if (static_cast<unsigned char>(c) > 32) return true;
        return false;
    }

    // setAttribute: a repeated name keeps its first position and takes the last
    // value. Names are looked up in an index once a start tag has many
    // attributes, so that a hostile tag with a great many of them costs linear
    // time, not quadratic.
    void AttributeStep(TXmlDElement* E, int Seen) {
        constexpr int kIndexFrom = 16;
        if (Seen < kIndexFrom) {
            E->setAttribute(r_.Name, Decoded(r_.Value));
            return;
        }
        if (Seen == kIndexFrom) {
            index_.clear();
            for (TXmlDNode* a = E->firstAttribute(); a; a = a->nextSibling())
                index_.emplace(a->nodeName(), static_cast<TXmlDAttribute*>(a));
        }
        auto found = index_.find(r_.Name);
        if (found != index_.end()) {
            found->second->SetNodeValue(XmlUnescape(r_.Value));
            return;
        }
        TRef<TXmlDAttribute> a(new TXmlDAttribute(r_.Name, Decoded(r_.Value)));
        E->attributes()->insertAt(a.Get(), -1);
        index_.emplace(r_.Name, a.Get());
    }

    TXmlTokenKind LoadElement(TXmlDNode* Parent) {
        if (r_.Depth() > MaxElementDepth)
            throw EXmlError(xmlmsg::kTooDeep + std::to_string(MaxElementDepth) + ")");
        TRef<TXmlDElement> e(new TXmlDElement(r_.Name));
        Parent->appendChild(e.Get());
        int attributes = 0;
        TXmlTokenKind k = r_.ReadToken();
        while (k != tkEndOfInput) {
            switch (k) {
            case tkProcessingInstruction:
            case tkDocumentType:
            case tkComment:
            case tkCDataSection:
                k = NodeStep(e.Get(), k);
                break;
            case tkText:
                k = TextStep(e.Get());
                break;
            case tkAttribute:
                AttributeStep(e.Get(), attributes++);
                k = r_.ReadToken();
                break;
            case tkStartTag:
                k = LoadElement(e.Get());
                break;
            case tkEndTag:
                if (r_.Name != e->tagName()) throw EXmlError(xmlmsg::kTagsDiffer);
                return r_.ReadToken();
            case tkEndOfInput:
                break;
            }
        }
        return k;
    }

    TXmlDDocument& doc_;
    TXmlReader& r_;
    std::unordered_map<std::string, TXmlDAttribute*> index_;
    std::string decoded_;
};

}  // namespace

void TXmlDDocument::LoadFromStream(TStream& Stream) {
    ClearChildren();
    ClearAttributes();
    TXmlReader reader;
    reader.Open(&Stream, false);
    TNodeArenaScope arena;
    TNameSharing sharing;
    TLoader(*this, reader).Run();
}
