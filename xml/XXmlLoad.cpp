// Building a document from XML text: recursive descent over the elements,
// driven token by token by the scanning core (XScan.h). A memory stream, what
// Lookfar loads, is scanned in place; any other stream is read through
// TXmlReader and its block reader. Both feed the same loader and builder.
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <typeinfo>

#include "xml/XDomInternal.h"
#include "xml/XMessages.h"
#include "xml/XScan.h"
#include "xml/XXml.h"
#include "xml/XXmlDom.h"

// How deep the loader may nest. LoadElement recurses once per open element and
// runs on the downloader thread, whose stack is the default 1 MB reserve on
// both Windows builds. The XmlStackTest measures the stack one level takes in
// the x86_64 build under Wine, for both paths (the in-place one has the
// scanner inlined into LoadElement and the larger frame: 192 bytes, and 208
// in the i686 release build by the compiler's frame size); 1024 levels must
// stay under a third of the stack, leaving the rest to the thread's other
// frames and to unwinding the error. Channel directories nest a handful of
// levels.
static_assert(MaxElementDepth > 0);

// ---------------------------------------------------------------------------
// TNodeBuilder

namespace {

// The length of the predefined entity at P (which holds "&"), with its
// character in Ch; 0 when none starts there.
size_t EntityAt(const char* P, const char* End, char& Ch) {
    const auto is = [&](std::string_view Entity, char C) {
        if (static_cast<size_t>(End - P) < Entity.size() || std::memcmp(P, Entity.data(), Entity.size()) != 0)
            return false;
        Ch = C;
        return true;
    };
    if (End - P < 4) return 0;
    switch (P[1]) {
    case 'a':
        if (is("&amp;", '&')) return 5;
        return is("&apos;", '\'') ? 6 : 0;
    case 'l': return is("&lt;", '<') ? 4 : 0;
    case 'g': return is("&gt;", '>') ? 4 : 0;
    case 'q': return is("&quot;", '"') ? 6 : 0;
    default: return 0;
    }
}

// The numeric character reference at P (which holds "&#"): its length, with
// the character's bytes in Out (room for four) and their count in Length; 0
// when it stays as written. It is decoded only where the bytes are certain:
// a character below 128 is that byte in every encoding a document may
// declare, one above only in a UTF-8 document, written as its UTF-8 bytes. A
// malformed reference (no digits, a byte that is not one, no ";", 0, a
// surrogate, past U+10FFFF) stays as written as well.
size_t CharRefAt(const char* P, const char* End, bool Utf8, char* Out, size_t& Length) {
    const char* q = P + 2;
    const bool hex = q != End && *q == 'x';
    if (hex) ++q;
    const char* const digits = q;
    uint32_t code = 0;
    for (; q != End && *q != ';'; ++q) {
        const char c = *q;
        uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else return 0;
        code = code * (hex ? 16 : 10) + d;
        // Checked at every digit, so that no run of digits can overflow.
        if (code > 0x10FFFF) return 0;
    }
    if (q == End || q == digits || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code < 0x80) {
        Out[0] = static_cast<char>(code);
        Length = 1;
    } else if (!Utf8) {
        return 0;
    } else if (code < 0x800) {
        Out[0] = static_cast<char>(0xC0 | (code >> 6));
        Out[1] = static_cast<char>(0x80 | (code & 0x3F));
        Length = 2;
    } else if (code < 0x10000) {
        Out[0] = static_cast<char>(0xE0 | (code >> 12));
        Out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        Out[2] = static_cast<char>(0x80 | (code & 0x3F));
        Length = 3;
    } else {
        Out[0] = static_cast<char>(0xF0 | (code >> 18));
        Out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        Out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        Out[3] = static_cast<char>(0x80 | (code & 0x3F));
        Length = 4;
    }
    return static_cast<size_t>(q + 1 - P);
}

// The five predefined entities and the numeric character references (see
// CharRefAt) decoded into Out (room for Raw.size() bytes: no reference is
// shorter than what it gives), from the first "&" at Amp on; returns the
// length written. One walk: references never overlap and nothing decoded is
// looked at again, so "&amp;lt;" gives "&lt;" and "&#38;lt;" gives "&lt;".
size_t Unescape(char* Out, std::string_view Raw, const char* Amp, bool Utf8) {
    const char* p = Raw.data();
    const char* const end = p + Raw.size();
    char* o = Out;
    while (Amp) {
        xmlscan::CopyBytes(o, p, static_cast<size_t>(Amp - p));
        o += Amp - p;
        size_t n = 0;
        if (end - Amp > 1 && Amp[1] == '#') {
            size_t length = 0;
            char bytes[4];
            n = CharRefAt(Amp, end, Utf8, bytes, length);
            for (size_t i = 0; i < length && n; ++i) *o++ = bytes[i];
        } else {
            char ch;
            n = EntityAt(Amp, end, ch);
            if (n) *o++ = ch;
        }
        if (!n) *o++ = '&';
        p = Amp + (n ? n : 1);
        Amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    }
    xmlscan::CopyBytes(o, p, static_cast<size_t>(end - p));
    return static_cast<size_t>(o - Out) + static_cast<size_t>(end - p);
}

// Whether the XML declaration's data (what follows "<?xml") leaves the
// document in UTF-8: it names no encoding, which is the XML default, or it
// names UTF-8.
bool DeclaresUtf8(std::string_view Data) {
    constexpr std::string_view kEncoding = "encoding";
    for (size_t at = Data.find(kEncoding); at != std::string_view::npos; at = Data.find(kEncoding, at + 1)) {
        // The pseudo-attribute itself, not the end of another name.
        if (at > 0 && !xmlscan::IsBlank(Data[at - 1])) continue;
        size_t i = at + kEncoding.size();
        while (i < Data.size() && xmlscan::IsBlank(Data[i])) ++i;
        if (i == Data.size() || Data[i] != '=') continue;
        ++i;
        while (i < Data.size() && xmlscan::IsBlank(Data[i])) ++i;
        if (i == Data.size() || (Data[i] != '"' && Data[i] != '\'')) return false;
        const size_t close = Data.find(Data[i], i + 1);
        if (close == std::string_view::npos) return false;
        std::string name(Data.substr(i + 1, close - i - 1));
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return name == "UTF-8" || name == "UTF8";
    }
    return true;
}

// The name table's hash reads every byte of the name under a key of the
// load's own (SipHash-1-3): a document cannot be written so that its names
// fall on one slot, as it could when the hash read a few fixed bytes and
// names of one length that share those bytes made every lookup walk them all.
// Most names are found by the builder's hints and never hashed.
inline uint64_t RotateLeft(uint64_t X, int B) { return (X << B) | (X >> (64 - B)); }

struct TSipState {
    uint64_t v0, v1, v2, v3;
    void Round() {
        v0 += v1; v1 = RotateLeft(v1, 13); v1 ^= v0; v0 = RotateLeft(v0, 32);
        v2 += v3; v3 = RotateLeft(v3, 16); v3 ^= v2;
        v0 += v3; v3 = RotateLeft(v3, 21); v3 ^= v0;
        v2 += v1; v1 = RotateLeft(v1, 17); v1 ^= v2; v2 = RotateLeft(v2, 32);
    }
    void Absorb(uint64_t M) {
        v3 ^= M;
        Round();
        v0 ^= M;
    }
};

uint64_t NameHash(std::string_view Text, const TNameKey& Key) {
    TSipState s{Key.k0 ^ 0x736f6d6570736575ull, Key.k1 ^ 0x646f72616e646f6dull, Key.k0 ^ 0x6c7967656e657261ull,
                Key.k1 ^ 0x7465646279746573ull};
    const char* p = Text.data();
    size_t n = Text.size();
    const uint64_t last = static_cast<uint64_t>(n) << 56;
    for (; n >= 8; p += 8, n -= 8) s.Absorb(xmlscan::Load64(p));
    uint64_t tail = 0;
    for (size_t i = 0; i < n; ++i) tail |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    s.Absorb(last | tail);
    s.v2 ^= 0xFF;
    s.Round();
    s.Round();
    s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// A key for each load, from a random seed drawn once per process and a count
// of the loads.
TNameKey NewNameKey() {
    static const uint64_t seed = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    static std::atomic<uint64_t> loads{0};
    TSipState s{seed, 0x9E3779B97F4A7C15ull, ~seed, loads.fetch_add(1, std::memory_order_relaxed)};
    s.Absorb(reinterpret_cast<uintptr_t>(&s));
    s.Round();
    s.Round();
    return TNameKey{s.v0 ^ s.v1, s.v2 ^ s.v3};
}

// No name sits further than this from its slot: a longer walk grows the
// table and draws a new key. With a random key and the table at most half
// full, a walk of 32 comes up about once in millions of loads.
constexpr size_t kMaxNameProbe = 32;

bool SameName(const std::string& Name, std::string_view Text) {
    return Name.size() == Text.size() && xmlscan::SameBytes(Name.data(), Text.data(), Text.size());
}

}  // namespace

TNodeBuilder::TNodeBuilder(TNodeArena& Arena, bool PreserveWhiteSpace)
    : arena_(Arena),
      preserveWhiteSpace_(PreserveWhiteSpace),
      table_(256, nullptr),
      hashes_(256, 0),
      key_(NewNameKey()) {}

// Names are resolved once per load: every element named "item" points to one
// name, so that the tree holds each distinct name once and a repeated
// attribute is found by its name's address.
inline TLoadedName* TNodeBuilder::Name(std::string_view Text, TLoadedName** Hint) {
    if (Hint && *Hint && SameName((*Hint)->text, Text)) return *Hint;
    TLoadedName* name = LookUp(Text);
    if (Hint) *Hint = name;
    return name;
}

// Every name sits within kMaxNameProbe slots of where its hash puts it, so a
// walk that long without it means the name is new.
TLoadedName* TNodeBuilder::LookUp(std::string_view Text) {
    const size_t mask = table_.size() - 1;
    const uint64_t hash = NameHash(Text, key_);
    size_t i = hash & mask;
    for (size_t walked = 0; table_[i] && walked < kMaxNameProbe; i = (i + 1) & mask, ++walked)
        if (hashes_[i] == hash && SameName(table_[i]->text, Text)) return table_[i];
    TLoadedName* name = arena_.NewName(Text);
    ++names_;
    if (names_ * 2 > table_.size() || !Place(table_, hashes_, name, hash)) Rehash(table_.size() * 2, name, hash);
    return name;
}

bool TNodeBuilder::Place(std::vector<TLoadedName*>& Table, std::vector<uint64_t>& Hashes, TLoadedName* Name,
                         uint64_t Hash) {
    const size_t mask = Table.size() - 1;
    size_t i = Hash & mask;
    for (size_t walked = 0; Table[i]; i = (i + 1) & mask)
        if (++walked > kMaxNameProbe) return false;
    Table[i] = Name;
    Hashes[i] = Hash;
    return true;
}

// The table at Size slots or more, holding its names and New: a table where
// some name would sit too far from its slot is made again twice as large,
// with a new key.
void TNodeBuilder::Rehash(size_t Size, TLoadedName* New, uint64_t NewHash) {
    for (bool sameKey = true;; Size *= 2, key_ = NewNameKey(), sameKey = false) {
        std::vector<TLoadedName*> grown(Size, nullptr);
        std::vector<uint64_t> hashes(Size, 0);
        bool placed = true;
        for (size_t j = 0; j < table_.size() && placed; ++j)
            if (TLoadedName* n = table_[j])
                placed = Place(grown, hashes, n, sameKey ? hashes_[j] : NameHash(n->text, key_));
        if (placed && Place(grown, hashes, New, sameKey ? NewHash : NameHash(New->text, key_))) {
            table_.swap(grown);
            hashes_.swap(hashes);
            return;
        }
    }
}

XMLSCAN_INLINE uintptr_t TNodeBuilder::InArena(std::string_view Raw, const char* Amp) {
    char* block = arena_.AllocateBytes(sizeof(uint32_t) + Raw.size());
    char* out = block + sizeof(uint32_t);
    uint32_t length;
    if (Amp) {
        length = static_cast<uint32_t>(Unescape(out, Raw, Amp, utf8_));
        arena_.Shrink(block, sizeof(uint32_t) + length);
    } else {
        xmlscan::CopyBytes(out, Raw.data(), Raw.size());
        length = static_cast<uint32_t>(Raw.size());
    }
    std::memcpy(block, &length, sizeof length);
    return reinterpret_cast<uintptr_t>(block);
}

XMLSCAN_INLINE const char* TNodeBuilder::FirstAmp(std::string_view Raw, const char* Amp) {
    if (Amp == xmlscan::kNoAmp) return nullptr;
    return Amp ? Amp : static_cast<const char*>(std::memchr(Raw.data(), '&', Raw.size()));
}

XMLSCAN_INLINE TNodeString TNodeBuilder::Bytes(std::string_view Raw, const char* Amp) {
    if (Raw.empty()) return TNodeString();
    const char* amp = FirstAmp(Raw, Amp);
    if (Raw.size() > UINT32_MAX) {
        // Past what a block's length can say: a string of its own, decoded
        // by the same walk.
        std::string text(Raw);
        if (amp) text.resize(Unescape(text.data(), Raw, amp, utf8_));
        return TNodeString(text);
    }
    return TNodeString::Adopt(InArena(Raw, amp));
}

bool TNodeBuilder::Keeps(std::string_view Raw) const {
    if (preserveWhiteSpace_) return true;
    bool lineBreak = false;
    for (char c : Raw) {
        if (!xmlscan::IsBlank(c)) return true;
        if (c == '\r' || c == '\n') lineBreak = true;
    }
    return !lineBreak;
}

// Appends a node made in Slot's memory: the list's reference is its only
// count (set here, no AddRef/Release pair), and the first node's previous link
// names the last.
XMLSCAN_INLINE void TNodeBuilder::Append(TXmlDNode* Parent, TXmlDNode* Node) {
    Node->RefCount = 1;
    Node->parent_ = Parent;
    TXmlDNode*& head = Parent->children_.first;
    if (!head) {
        head = Node;
        Node->prev_ = Node;
    } else {
        TXmlDNode* last = head->prev_;
        last->next_ = Node;
        Node->prev_ = last;
        head->prev_ = Node;
    }
    if (Parent->flags_ & TXmlDNode::kHasLists) Parent->ListsChanged(false, +1);
}

XMLSCAN_INLINE TXmlDElement* TNodeBuilder::Element(TXmlDNode* Parent, std::string_view NameText) {
    ++tag_;
    // The hint: what followed the previous sibling element, or what came
    // first in the parent (the document's children are few: no hint).
    TLoadedName** hint = nullptr;
    if (Parent->flags_ & TXmlDNode::kLoaded) {
        const TXmlDNode* last = Parent->flags_ & TXmlDNode::kCompactChild ? nullptr : Parent->children_.first;
        if (last) last = last->prev_;
        if (last && last->nodeType_ == ntElement)
            hint = &static_cast<TLoadedName*>(last->name_)->nextElement;
        else
            hint = &static_cast<TLoadedName*>(Parent->name_)->firstChild;
    }
    TLoadedName* name = Name(NameText, hint);
    tagName_ = name;
    void* at = Slot(Parent, sizeof(TXmlDElement));
    auto* e = new (at) TXmlDElement(name);
    Append(Parent, e);
    return e;
}

// The common text first, on a short path: it starts with a letter (so it is
// kept without looking further) and is its element's first child, kept in
// compact form. The rest takes OtherText.
void TNodeBuilder::Text(TXmlDNode* Parent, std::string_view Raw, const char* Amp) {
    if (Raw.empty() || xmlscan::IsBlank(Raw[0]) || Parent->children_.first || Parent->nodeType_ != ntElement ||
        Raw.size() > UINT32_MAX) {
        OtherText(Parent, Raw, Amp);
        return;
    }
    Parent->children_.text = InArena(Raw, FirstAmp(Raw, Amp));
    Parent->flags_ |= TXmlDNode::kCompactText;
}

void TNodeBuilder::OtherText(TXmlDNode* Parent, std::string_view Raw, const char* Amp) {
    if ((!Raw.empty() && !xmlscan::IsBlank(Raw[0])) || Keeps(Raw)) ChildText(Parent, Bytes(Raw, Amp), false);
}

void TNodeBuilder::CData(TXmlDNode* Parent, std::string_view Data) {
    ChildText(Parent, Bytes(Data, xmlscan::kNoAmp), true);
}

XMLSCAN_INLINE void TNodeBuilder::ChildText(TXmlDNode* Parent, TNodeString&& Text, bool IsCData) {
    if (Parent->nodeType_ == ntElement && !Parent->children_.first) {
        // The first child of an element waits in compact form: most elements
        // of a directory hold one text and nothing else.
        Parent->children_.text = Text.Take();
        Parent->flags_ |= IsCData ? TXmlDNode::kCompactCData : TXmlDNode::kCompactText;
        if (Parent->children_.text & TNodeString::kHeap) Parent->flags_ |= TXmlDNode::kHeapForms;
        return;
    }
    TXmlDName* name = arena_.KindName(IsCData ? ntCDATASection : ntText);
    void* at = Slot(Parent, sizeof(TXmlDText));
    TXmlDNode* node = IsCData ? static_cast<TXmlDNode*>(new (at) TXmlDCDATASection(name, std::move(Text)))
                              : new (at) TXmlDText(name, std::move(Text));
    Append(Parent, node);
}

void TNodeBuilder::Comment(TXmlDNode* Parent, std::string_view Data) {
    TNodeString data = Bytes(Data, xmlscan::kNoAmp);
    TXmlDName* name = arena_.KindName(ntComment);
    void* at = Slot(Parent, sizeof(TXmlDComment));
    Append(Parent, new (at) TXmlDComment(name, std::move(data)));
}

void TNodeBuilder::Instruction(TXmlDNode* Parent, std::string_view Target, std::string_view Data) {
    // The XML declaration, which can only come first, says what the
    // character references above 127 may be decoded to.
    if (Target == "xml" && Parent->nodeType_ == ntDocument && !Parent->children_.first) utf8_ = DeclaresUtf8(Data);
    TXmlDName* name = LookUp(Target);
    TNodeString data = Bytes(Data, xmlscan::kNoAmp);
    void* at = Slot(Parent, sizeof(TXmlDProcessingInstruction));
    Append(Parent, new (at) TXmlDProcessingInstruction(name, std::move(data)));
}

void TNodeBuilder::DocumentType(TXmlDNode* Parent, std::string_view NameText) {
    TXmlDName* name = LookUp(NameText);
    void* at = Slot(Parent, sizeof(TXmlDDocumentType));
    Append(Parent, new (at) TXmlDDocumentType(name));
}

// Memory for a node to be appended to Parent; a compact child of Parent
// becomes a node first, so that the new node follows it.
XMLSCAN_INLINE void* TNodeBuilder::Slot(TXmlDNode* Parent, size_t Size) {
    if (Parent->flags_ & TXmlDNode::kCompactChild) Parent->ExpandChild();
    return arena_.AllocateNode(Size);
}

// Inlined into the loader's attribute loop, a frame of its own above the
// element's (not one per nesting level): an outline of a directory has half a
// dozen attributes, and the call cost a fifth of each.
XMLSCAN_INLINE void TNodeBuilder::Attribute(std::string_view NameText, std::string_view RawValue, const char* Amp) {
    TLoadedName** hint = attributes_.empty() ? &tagName_->firstAttribute
                                             : &static_cast<TLoadedName*>(attributes_.back().name)->nextAttribute;
    TLoadedName* name = Name(NameText, hint);
    TNodeString value = Bytes(RawValue, Amp);
    if (name->stamp == tag_) {
        // Repeated in this start tag: first position, last value.
        TNodeString::Free(attributes_[name->slot].value);
        attributes_[name->slot].value = value.Take();
        return;
    }
    if (attributes_.size() == attributes_.capacity()) attributes_.reserve(attributes_.size() * 2 + 8);
    name->stamp = tag_;
    name->slot = static_cast<uint32_t>(attributes_.size());
    attributes_.push_back({name, value.Take()});
}

void TNodeBuilder::FinishAttributes(TXmlDElement* Element) {
    if (attributes_.empty()) return;
    struct TClear {
        std::vector<TPackedAttributes::TEntry>& entries;
        ~TClear() {
            for (const auto& e : entries) TNodeString::Free(e.value);
            entries.clear();
        }
    } clear{attributes_};
    if (Element->attributes_.first) {
        // Attributes after the element's content began: the tokenizer never
        // delivers them, but if it did they would be set one by one.
        for (auto& e : attributes_) {
            TNodeString value = TNodeString::Adopt(std::exchange(e.value, TNodeString::EmptyBits()));
            Element->setAttribute(e.name->text, value.View());
        }
        return;
    }
    const auto count = static_cast<uint32_t>(attributes_.size());
    auto* packed = reinterpret_cast<TPackedAttributes*>(arena_.AllocateBytes(TPackedAttributes::SizeFor(count)));
    packed->count = count;
    std::memcpy(packed->Entries(), attributes_.data(), count * sizeof(TPackedAttributes::TEntry));
    Element->attributes_.packed = packed;
    Element->flags_ |= TXmlDNode::kPackedAttributes;
    for (const auto& e : attributes_)
        if (e.value & TNodeString::kHeap) Element->flags_ |= TXmlDNode::kHeapForms;
    attributes_.clear();  // the element owns the values now
}

// ---------------------------------------------------------------------------
// The loader

namespace {

// The in-place scanner's state between tokens: names and values are
// stretches of the stream's memory.
struct TInPlaceState {
    // What the scanner records for TXmlReader's readers and the loader never
    // reads: assignments to it cost nothing.
    struct TUnread {
        template <class T>
        TUnread& operator=(T) {
            return *this;
        }
    };

    // The reader's flag for having met the end: in place, the scan is
    // finished exactly when its source is at the end, which the scanner
    // tests as well, so the flag is never set.
    struct TAtEndOnly : TUnread {
        using TUnread::operator=;
        explicit operator bool() const { return false; }
    };

    bool DropIndentation = false;
    xmlscan::TSpan Name, Value;
    TUnread FirstPiece, LastPiece, TokenKind;
    TAtEndOnly Finished;
    uint8_t Pending = 0;
    std::vector<xmlscan::TSpan> OpenElements;
    int64_t TokenStart = 0;
};

class TInPlaceTokens {
public:
    TInPlaceTokens(const char* Begin, const char* End, bool DropIndentation) : source_(Begin, End) {
        state_.DropIndentation = DropIndentation;
        source_.SkipByteOrderMark();
    }
    XMLSCAN_INLINE TXmlTokenKind Next() {
        return xmlscan::TScanner<xmlscan::TMemorySource, TInPlaceState>::Read(source_, state_, nullptr);
    }
    std::string_view Name() const { return state_.Name.View(); }
    std::string_view Value() const { return state_.Value.View(); }
    const char* ValueAmp() const { return state_.Value.amp; }
    size_t Depth() const { return state_.OpenElements.size(); }
    int64_t TokenStart() const { return state_.TokenStart; }

private:
    xmlscan::TMemorySource source_;
    TInPlaceState state_;
};

class TReaderTokens {
public:
    explicit TReaderTokens(TXmlReader& Reader) : r_(Reader) {}
    TXmlTokenKind Next() { return r_.ReadToken(); }
    std::string_view Name() const { return r_.Name; }
    std::string_view Value() const { return r_.Value; }
    const char* ValueAmp() const { return nullptr; }  // not known: the builder looks
    size_t Depth() const { return r_.OpenElements.size(); }
    int64_t TokenStart() const { return r_.TokenStart; }

private:
    TXmlReader& r_;
};

template <class Tokens>
class TLoader {
public:
    TLoader(TXmlDDocument& Doc, Tokens& T, TNodeBuilder& B) : doc_(Doc), t_(T), b_(B) {}

    void Run() {
        for (;;) {
            const TXmlTokenKind k = t_.Next();
            switch (k) {
            case tkEndOfInput:
                return;
            case tkProcessingInstruction:
            case tkDocumentType:
            case tkComment:
                NodeStep(&doc_, k);
                break;
            case tkStartTag:
                LoadElement(&doc_);
                break;
            default:
                throw EXmlError(xmlmsg::kBadConstruct, t_.TokenStart());
            }
        }
    }

private:
    // One element, from its start tag (the current token) to its end tag or
    // the end of the input; after the end of the input every further token
    // is the end again, so the callers end too. Each level of nesting is one
    // frame of this function (the in-place scanner is inlined into it; see
    // the stack tests for what a level takes).
    void LoadElement(TXmlDNode* Parent) {
        if (t_.Depth() > static_cast<size_t>(MaxElementDepth)) TooDeep();
        TXmlDElement* e = b_.Element(Parent, t_.Name());
        // One place reads the next token (the in-place scanner is inlined
        // there, once): the attributes hand back the token after them, which
        // is then taken as it is.
        TXmlTokenKind k = tkEndOfInput;
        bool read = true;
        for (;;) {
            if (read) k = t_.Next();
            read = true;
            switch (k) {
            case tkText:
                b_.Text(e, t_.Value(), t_.ValueAmp());
                break;
            case tkStartTag:
                LoadElement(e);
                break;
            case tkEndTag:
                // The tokenizer matched this end tag against the innermost open
                // element, which is e (its start tag and this function are in
                // step): the names are equal, and comparing them again could
                // never find them different.
                return;
            case tkEndOfInput:
                return;
            case tkAttribute:
                k = Attributes(e);
                read = false;
                break;
            default:
                NodeStep(e, k);
                break;
            }
        }
    }

    [[noreturn]] XMLSCAN_RARE void TooDeep() {
        throw EXmlError(xmlmsg::kTooDeep + std::to_string(MaxElementDepth) + ")", t_.TokenStart());
    }

    // The attribute tokens that follow a start tag (the first is current);
    // they reach the element together when the tag is done, also when an
    // error cuts it short. Returns the token after them.
    TXmlTokenKind Attributes(TXmlDElement* E) {
        TXmlTokenKind k;
        try {
            do {
                b_.Attribute(t_.Name(), t_.Value(), t_.ValueAmp());
                k = t_.Next();
            } while (k == tkAttribute);
        } catch (...) {
            b_.FinishAttributes(E);
            throw;
        }
        b_.FinishAttributes(E);
        return k;
    }

    // A node made from the current token, appended to Parent.
    void NodeStep(TXmlDNode* Parent, TXmlTokenKind Kind) {
        switch (Kind) {
        case tkProcessingInstruction:
            b_.Instruction(Parent, t_.Name(), t_.Value());
            break;
        case tkDocumentType:
            // The one kind the loader meets that its parent may refuse: the
            // allowed-children rule's own message, at the declaration.
            if (Parent->nodeType() != ntDocument)
                throw EXmlError(std::string(xmlmsg::kNode) + "\"" + Parent->nodeTypeString() + "\"" +
                                    xmlmsg::kNoChildOfKind + "\"documenttype\"",
                                t_.TokenStart());
            // The rest of the declaration (external ids, internal subset) is
            // not kept.
            b_.DocumentType(Parent, t_.Name());
            break;
        case tkComment:
            b_.Comment(Parent, t_.Value());
            break;
        default:
            b_.CData(Parent, t_.Value());
            break;
        }
    }

    TXmlDDocument& doc_;
    Tokens& t_;
    TNodeBuilder& b_;
};

}  // namespace

void TXmlDDocument::LoadFromStream(TStream& Stream) {
    ClearChildren();
    ClearAttributes();
    // The load holds its arena while it runs; the nodes hold it afterwards.
    struct THold {
        TNodeArena* arena;
        ~THold() { arena->Release(); }
    } hold{new TNodeArena};
    TNodeBuilder builder(*hold.arena, preserveWhiteSpace);
    if (typeid(Stream) == typeid(TMemoryStream)) {
        // The program's case: the bytes are in memory already and are read
        // where they are. The stream is left at its end, where reading it
        // through would have left it.
        auto& memory = static_cast<TMemoryStream&>(Stream);
        const int64_t size = memory.Size();
        const int64_t position = std::min(memory.Position(), size);
        const char* begin = memory.Memory() + position;
        const char* end = memory.Memory() + size;
        memory.Seek(size);
        TInPlaceTokens tokens(begin, end, !preserveWhiteSpace);
        TLoader<TInPlaceTokens>(*this, tokens, builder).Run();
    } else {
        TXmlReader reader;
        reader.Open(&Stream, false);
        TReaderTokens tokens(reader);
        TLoader<TReaderTokens>(*this, tokens, builder).Run();
    }
}
