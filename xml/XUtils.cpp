#include "xml/XUtils.h"

#include <algorithm>
#include <cstring>

#include "xml/XStream.h"

void AddRef(TRefObject* Obj) {
    ++Obj->RefCount;
}

void Release(TRefObject* Obj) {
    if (!Obj) return;
    if (--Obj->RefCount == 0) {
        // Back to 1 before the destructor runs: an AddRef/Release pair made on
        // the object while it is being destroyed must not destroy it again.
        Obj->RefCount = 1;
        delete Obj;
    }
}

// ---------------------------------------------------------------------------

namespace {

[[noreturn]] void IndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace

TXList::~TXList() {
    TXList::Clear();
}

TXObject* TXList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return items_[static_cast<size_t>(Index)];
}

int TXList::IndexOf(const TXObject* Item) const {
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TXList::Insert(int Index, TXObject* Item) {
    if (Index < 0 || Index > Count()) IndexError(Index);
    items_.insert(items_.begin() + Index, Item);
    if (Item) Inserted(Item);
}

TXObject* TXList::ExtractAt(int Index) {
    TXObject* item = Items(Index);
    items_.erase(items_.begin() + Index);
    if (item) Removed(item);
    return item;
}

void TXList::Clear() {
    // The count is read anew for every item: a hook may change the list.
    while (!items_.empty()) {
        TXObject* item = items_.back();
        items_.pop_back();
        if (item) {
            Removed(item);
            DisposeItem(item);
        }
    }
    std::vector<TXObject*>().swap(items_);
}

void TXList::Inserted(TXObject*) {}

void TXList::Removed(TXObject*) {}

void TXList::DisposeItem(TXObject* Item) {
    delete Item;
}

TRefObjectList::~TRefObjectList() {
    Clear();
}

void TRefObjectList::Inserted(TXObject* Item) {
    AddRef(static_cast<TRefObject*>(Item));
}

void TRefObjectList::Removed(TXObject* Item) {
    Release(static_cast<TRefObject*>(Item));
}

void TRefObjectList::DisposeItem(TXObject*) {}

// ---------------------------------------------------------------------------

void XmlEscapeTo(std::string& Out, std::string_view Text) {
    // The five passes in one walk: each markup byte maps to its entity, and the
    // entities put in are never looked at again, which is what running the
    // ampersand pass first guarantees.
    size_t from = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char* entity;
        switch (Text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default: continue;
        }
        Out.append(Text, from, i - from);
        Out += entity;
        from = i + 1;
    }
    Out.append(Text, from);
}

std::string XmlEscape(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    XmlEscapeTo(out, Text);
    return out;
}

std::string XmlUnescape(std::string_view Text) {
    // One walk instead of five passes gives the same result: every entity
    // starts with "&" and holds no other "&", so matches never overlap, and no
    // decoded character can form part of a later entity. Decoding "&amp;" once
    // and never looking at its result again is what makes "&amp;lt;" come out
    // as "&lt;".
    std::string out;
    out.reserve(Text.size());
    size_t from = 0;
    for (size_t amp = Text.find('&'); amp != std::string_view::npos; amp = Text.find('&', amp + 1)) {
        static constexpr struct {
            std::string_view Entity;
            char Ch;
        } kEntities[] = {{"&apos;", '\''}, {"&quot;", '"'}, {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}};
        for (const auto& e : kEntities) {
            if (Text.compare(amp, e.Entity.size(), e.Entity) == 0) {
                out.append(Text, from, amp - from);
                out += e.Ch;
                from = amp + e.Entity.size();
                amp = from - 1;
                break;
            }
        }
    }
    out.append(Text, from);
    return out;
}

// ---------------------------------------------------------------------------

TTextReader::TTextReader(TStream* Stream_, uint16_t BufferSize_)
    : Stream(Stream_), Buffer(new char[BufferSize_ ? BufferSize_ : 1]()), BufferSize(BufferSize_) {
    BufferEnd = Buffer.get() + 1;
    Current = Buffer.get();
    Advance();
}

TTextReader::~TTextReader() = default;

void TTextReader::Advance() {
    ++Current;
    if (Current == BufferEnd) Refill();
}

void TTextReader::Refill() {
    const int64_t left = Stream->Size() - Stream->Position();
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(BufferSize, left));
    BufferEnd = Buffer.get() + n;
    Stream->ReadBuffer(Buffer.get(), static_cast<size_t>(n));
    Current = Buffer.get();
}

char TTextReader::ReadChar() {
    if (Eof()) return 0;
    const char c = *Current;
    Advance();
    return OemText ? OemToAnsiChar(c) : c;
}

char OemToAnsiChar(char Ch) {
    const auto b = static_cast<unsigned char>(Ch);
    if (b < 0x80) return Ch;
    // Code page 866 letters and signs that have a place in 1251; the box
    // drawing and the few signs that have none become their nearest ASCII look.
    static constexpr unsigned char kHigh[128] = {
        // 0x80-0x9F: capital A to YA
        0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
        0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
        // 0xA0-0xAF: small a to pe
        0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
        // 0xB0-0xDF: shades and box drawing
        '#', '#', '#', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+',
        '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '-', '+', '+',
        '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#',
        // 0xE0-0xEF: small er to ya
        0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
        // 0xF0-0xFF: YO, yo, Ukrainian and Belarusian letters, signs
        0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2, 0xB0, 0x95, 0xB7, 'v', 0xB9, 0xA4, '#', 0xA0,
    };
    return static_cast<char>(kHigh[b - 0x80]);
}
