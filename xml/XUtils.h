#pragma once
// The XML toolkit's memory discipline (reference-counted objects and the lists
// that hold them), its entity escaping, and the block reader over a stream.
#include <concepts>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStream;

// The toolkit's plain exception type: a message (Windows-1251 bytes) and, for
// errors found while reading a document, where they were found.
class EXmlError : public std::runtime_error {
public:
    explicit EXmlError(const std::string& Message, int64_t Offset_ = -1)
        : std::runtime_error(Message), Offset(Offset_) {}

    // Byte offset in the input, counted from where reading started: the byte
    // at which the error was found, the start of a construct refused as a
    // whole (a mismatched end tag, an empty name, a node its parent may not
    // hold), or the input's length when it ended too early. -1 for errors that
    // come from no input (a DOM operation, a list index).
    int64_t Offset;
};

// An index outside a list's bounds.
class EListError : public EXmlError {
public:
    using EXmlError::EXmlError;
};

// Root of everything a TXList can own: it only promises a virtual destructor,
// so that a list can destroy what it holds without knowing its class.
class TXObject {
public:
    TXObject() = default;
    TXObject(const TXObject&) = delete;
    TXObject& operator=(const TXObject&) = delete;
    virtual ~TXObject() = default;
};

// An object whose life is governed by a count of references kept inside it. A
// new object has RefCount 0: construction is not a reference.
class TRefObject : public TXObject {
public:
    // Called by RefDispose before it drops its reference; nothing overrides it
    // in the toolkit.
    virtual void Dispose() {}

    int32_t RefCount = 0;
};

// The six reference functions. A reference variable holds a TRefObject (or
// nullptr) and owns one count of it.
void AddRef(TRefObject* Obj);   // Obj must not be nullptr
void Release(TRefObject* Obj);  // destroys Obj when its count reaches 0

// Var := Obj and counts Obj; Var's old content is not released (use on empty
// variables only).
template <class T, class U>
    requires std::convertible_to<U*, T*>
void RefSet(T*& Var, U* Obj) {
    Var = Obj;
    if (Obj) AddRef(Obj);
}

// Releases the old content, then holds and counts Obj; nothing when Var already
// holds Obj.
template <class T, class U>
    requires std::convertible_to<U*, T*>
void RefAssign(T*& Var, U* Obj) {
    if (Var == Obj) return;
    T* old = Var;
    Release(old);
    Var = Obj;
    if (Obj) AddRef(Obj);
}

// Releases Var's object and empties Var.
template <class T>
void RefClear(T*& Var) {
    if (!Var) return;
    T* old = Var;
    Var = nullptr;
    Release(old);
}

// Calls Dispose under a reference of its own, then drops Var's reference. When
// Dispose throws, the extra reference is dropped, Var keeps its reference and
// the error propagates.
template <class T>
void RefDispose(T*& Var) {
    if (!Var) return;
    T* obj = Var;
    AddRef(obj);
    try {
        obj->Dispose();
    } catch (...) {
        Release(obj);
        throw;
    }
    Release(obj);
    Var = nullptr;
    Release(obj);
}

// RAII reference variable: holds one counted reference and drops it on every
// path. Copying counts another reference.
template <class T>
class TRef {
public:
    TRef() noexcept = default;
    // Takes a counted reference to Obj (a fresh object's first one).
    explicit TRef(T* Obj) noexcept { RefSet(p_, Obj); }
    TRef(const TRef& Other) noexcept { RefSet(p_, Other.p_); }
    TRef(TRef&& Other) noexcept : p_(std::exchange(Other.p_, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    TRef(const TRef<U>& Other) noexcept { RefSet(p_, Other.Get()); }
    template <class U>
        requires std::convertible_to<U*, T*>
    TRef(TRef<U>&& Other) noexcept : p_(Other.Detach()) {}
    TRef& operator=(const TRef& Other) {
        TRef(Other).Swap(*this);
        return *this;
    }
    TRef& operator=(TRef&& Other) noexcept {
        TRef(std::move(Other)).Swap(*this);
        return *this;
    }
    ~TRef() { RefClear(p_); }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Drops the old reference and holds (and counts) Obj.
    void Reset(T* Obj = nullptr) { TRef(Obj).Swap(*this); }
    // Tears the object down the way RefDispose does.
    void Dispose() { RefDispose(p_); }
    // Gives the counted reference to the caller, who must release it.
    T* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Swap(TRef& Other) noexcept { std::swap(p_, Other.p_); }

private:
    T* p_ = nullptr;
};

// new T(args...) held by a TRef.
template <class T, class... A>
TRef<T> MakeRef(A&&... Args) {
    return TRef<T>(new T(std::forward<A>(Args)...));
}

// A list of objects with hooks called when an item enters it, leaves it, and is
// discarded by Clear. Items enter and leave only through Insert, ExtractAt and
// Clear. A plain TXList owns its items: Clear destroys them, ExtractAt hands
// one back alive.
//
// A class that overrides the hooks must call Clear in its own destructor: by the
// time ~TXList runs, the derived hooks are gone.
class TXList : public TXObject {
public:
    TXList() = default;
    ~TXList() override;

    int Count() const { return static_cast<int>(items_.size()); }
    // Item at Index; EListError outside 0..Count-1.
    TXObject* Items(int Index) const;
    // Position of that very object, or -1.
    int IndexOf(const TXObject* Item) const;

    // Inserts at Index (0..Count, else EListError), then Inserted(Item).
    void Insert(int Index, TXObject* Item);
    // Takes the item out, calls Removed, and returns the item. Whether it is
    // still alive depends on the hook: a plain TXList's Removed does nothing,
    // so the caller receives a live item that it now owns; a TRefObjectList's
    // Removed drops the list's reference, which destroys the item when nobody
    // else holds one, and the returned pointer is then only good for comparing.
    TXObject* ExtractAt(int Index);
    // Discards every item from the last to the first: Removed, then DisposeItem.
    virtual void Clear();

protected:
    // Called only for items that are not nullptr.
    virtual void Inserted(TXObject* Item);
    virtual void Removed(TXObject* Item);
    virtual void DisposeItem(TXObject* Item);

private:
    std::vector<TXObject*> items_;
};

// The list that holds one counted reference to each of its items (all of them
// TRefObjects); Clear releases them, the last first.
class TRefObjectList : public TXList {
public:
    TRefObjectList() = default;
    ~TRefObjectList() override;

protected:
    void Inserted(TXObject* Item) override;
    void Removed(TXObject* Item) override;
    void DisposeItem(TXObject* Item) override;
};

// Replaces "&", "<", ">", '"' and "'" by their predefined entities.
std::string XmlEscape(std::string_view Text);
// Appends XmlEscape(Text) to Out.
void XmlEscapeTo(std::string& Out, std::string_view Text);
// Decodes exactly one level of the five predefined entities; every other
// reference is left as it is.
std::string XmlUnescape(std::string_view Text);

// Reads a stream through a fixed-size block buffer, one byte at a time. The
// tokenizer reads the fields directly on its fast paths.
class TTextReader {
public:
    // Reads the first block at once, from the stream's current position.
    TTextReader(TStream* Stream, uint16_t BufferSize);
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;
    ~TTextReader();

    // Moves Current one byte on, refilling the block when it runs out.
    void Advance();
    bool Eof() const { return Current == BufferEnd; }
    // The next byte (converted from the OEM code page when OemText is set), or
    // 0 at the end.
    char ReadChar();
    // Refills the block when Current has reached BufferEnd.
    void Refill();

    TStream* Stream;  // not owned
    std::unique_ptr<char[]> Buffer;
    uint16_t BufferSize;
    char* BufferEnd;
    char* Current;
    bool OemText = false;
};

// The OEM-to-ANSI conversion of one byte (code page 866 to 1251) behind
// TTextReader's OemText option.
char OemToAnsiChar(char Ch);
