#pragma once
// Internal to xml/: how a loaded tree is kept compact, and who makes and
// reads each compact form.
//
// The forms
//   TNodeString (XXmlDom.h)     a node's text in one word: a block of the
//                               load's memory (32-bit length, then the bytes)
//                               or, once changed through the API, a
//                               std::string on the heap (bit 0 set).
//   compact child (XXmlDom.h)   an element's only child, a text or CDATA,
//                               kept as TNodeString bits in children_
//                               (flags kCompactText, kCompactCData).
//   TPackedAttributes (here)    an element's attributes as name and value
//                               pairs in attributes_ (kPackedAttributes).
//   kHeapForms (XXmlDom.h)      a compact child or packed value is on the
//                               heap and must be freed with the node.
//   TLoadedName (XLoadMemory.h) a name shared by the nodes of one load (its
//                               texts and comments too), which knows the
//                               load's arena, with the builder's look-up
//                               hints.
//   TSpan::amp (XScan.h)        the first "&" the scan saw in a text or
//                               quoted value, so that entities are decoded
//                               without looking for them again.
//
// The files
//   XLoadMemory.h, .cpp   the memory of a load: the arena (a node finds its
//                         arena through its name), its names, the cache of
//                         blocks between loads.
//   XXmlLoad.cpp          TNodeBuilder and the loader: the only code that
//                         makes compact forms.
//   XXmlDom.cpp           node life and lists: turns compact forms into
//                         nodes when a reader asks for nodes
//                         (ExpandChild, ExpandAttributes) and frees them
//                         (ClearSlots, the teardown); the node classes.
//   XXmlWrite.cpp         serialisation and the text walks: read compact
//                         forms in place through TNodeAccess, never expand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XLoadMemory.h"
#include "xml/XXmlDom.h"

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

// Reads what a node holds without turning compact forms into nodes: the
// walks that only read (text, serialisation, attribute values) use it.
struct TNodeAccess {
    static bool CompactChild(const TXmlDNode* N) { return N->flags_ & TXmlDNode::kCompactChild; }
    static bool CompactCData(const TXmlDNode* N) { return N->flags_ & TXmlDNode::kCompactCData; }
    static std::string_view CompactText(const TXmlDNode* N) {
        // A view of the element's slot without taking the text out of it.
        TNodeString s = TNodeString::Adopt(N->children_.text);
        const std::string_view v = s.View();
        s.Take();
        return v;
    }
    static TXmlDNode* FirstChild(const TXmlDNode* N) { return CompactChild(N) ? nullptr : N->children_.first; }
    static const TPackedAttributes* Packed(const TXmlDNode* N) {
        return N->flags_ & TXmlDNode::kPackedAttributes ? N->attributes_.packed : nullptr;
    }
    static TXmlDNode* FirstAttribute(const TXmlDNode* N) { return Packed(N) ? nullptr : N->attributes_.first; }
    static std::string_view Value(uintptr_t Bits) {
        TNodeString s = TNodeString::Adopt(Bits);
        const std::string_view v = s.View();
        s.Take();
        return v;
    }
};

// GetXml of any node, and GetText of an element or a document: walks without
// recursion over the subtree, reading compact forms as they are.
std::string WriteXml(const TXmlDNode* Root);
std::string ChildrenText(const TXmlDNode* Root);
void AppendChildrenText(const TXmlDNode* Root, std::string& out);

// The key of one load's name table.
struct TNameKey {
    uint64_t k0, k1;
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
    // Puts Name, of that hash, in Table near its slot; false when that is
    // too far.
    static bool Place(std::vector<TLoadedName*>& Table, std::vector<uint64_t>& Hashes, TLoadedName* Name,
                      uint64_t Hash);
    void Rehash(size_t Size, TLoadedName* New, uint64_t NewHash);
    // The first "&" of Raw (nullptr: none), looked for unless Amp tells.
    static const char* FirstAmp(std::string_view Raw, const char* Amp);
    // The bytes as a TNodeString in the arena, with the five predefined
    // entities and the numeric character references decoded from the first
    // "&" on.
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
    // The name table: open addressing, a power of two in size, hashed under
    // a key of this load's own.
    std::vector<TLoadedName*> table_;
    std::vector<uint64_t> hashes_;  // of table_'s names, under key_
    size_t names_ = 0;
    TNameKey key_;
    // The attributes of the current start tag.
    std::vector<TPackedAttributes::TEntry> attributes_;
    uint64_t tag_ = 0;
    TLoadedName* tagName_ = nullptr;  // of the start tag being read
    // Whether the document is in UTF-8 (no declaration, or one that says so):
    // references above 127 are then decoded.
    bool utf8_ = true;
};
