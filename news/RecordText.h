#pragma once
// The text of a record's field, and the store a record list keeps its
// records' texts in.
//
// A large directory gives a hundred thousand records of three texts each,
// nine in ten longer than a std::string holds in itself: one heap block per
// field was a good part of the time and most of the memory a parse cost. A
// record a parser fills therefore holds views of the texts its list's store
// keeps, a few large blocks for all of them; a record filled by assignment
// (a test's, a benchmark's) owns a copy of its text. Either reads alike.
// A text reads as a std::string_view for nothing; as a std::string (a
// function that takes `const std::string&`) it is copied, so what runs once
// per record, a sort's comparison above all, takes std::string_view.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRecText {
public:
    using const_iterator = const char*;

    TRecText() noexcept = default;
    explicit TRecText(std::string_view s) { Assign(s); }
    // A copy owns its text, so that it may outlive the store of the original.
    TRecText(const TRecText& o) { Assign(o.View()); }
    // A moved text keeps what it was: a view of its store stays one.
    TRecText(TRecText&& o) noexcept : data_(o.data_), size_(o.size_), owned_(o.owned_) { o.Forget(); }
    ~TRecText() { Release(); }

    TRecText& operator=(const TRecText& o) {
        if (this != &o) Assign(o.View());
        return *this;
    }
    TRecText& operator=(TRecText&& o) noexcept {
        if (this != &o) {
            Release();
            data_ = o.data_;
            size_ = o.size_;
            owned_ = o.owned_;
            o.Forget();
        }
        return *this;
    }
    TRecText& operator=(const std::string& s) { return Assign(s); }
    TRecText& operator=(std::string_view s) { return Assign(s); }
    TRecText& operator=(const char* s) { return Assign(s); }
    TRecText& operator+=(std::string_view s);

    // A copy of S owned by this text.
    TRecText& Assign(std::string_view s);
    void clear() noexcept {
        Release();
        Forget();
    }

    const char* data() const noexcept { return data_; }
    // Every text ends in a NUL, stored or owned.
    const char* c_str() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t length() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* begin() const noexcept { return data_; }
    const char* end() const noexcept { return data_ + size_; }
    char operator[](std::size_t i) const noexcept { return data_[i]; }
    std::string_view View() const noexcept { return {data_, size_}; }
    std::string str() const { return std::string(data_, size_); }

    operator std::string_view() const noexcept { return View(); }
    operator std::string() const { return str(); }

    friend bool operator==(const TRecText& a, const TRecText& b) noexcept { return a.View() == b.View(); }
    friend bool operator==(const TRecText& a, std::string_view b) noexcept { return a.View() == b; }
    friend auto operator<=>(const TRecText& a, const TRecText& b) noexcept { return a.View() <=> b.View(); }
    friend auto operator<=>(const TRecText& a, std::string_view b) noexcept { return a.View() <=> b; }

    friend std::string operator+(const TRecText& a, const TRecText& b) { return a.str().append(b.View()); }
    friend std::string operator+(const TRecText& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(std::string a, const TRecText& b) { return a.append(b.View()); }

private:
    friend class TTextStore;
    // A view of bytes that someone else keeps, NUL after them.
    TRecText(const char* data, std::uint32_t size) noexcept : data_(data), size_(size) {}
    void Release() noexcept {
        if (owned_) delete[] data_;
    }
    void Forget() noexcept {
        data_ = "";
        size_ = 0;
        owned_ = false;
    }

    const char* data_ = "";
    std::uint32_t size_ = 0;
    bool owned_ = false;
};

// Bytes kept until Clear, in blocks that grow from 4 KB to 1 MB (a text
// longer than a block gets one of its own), for the texts of many records.
class TTextStore {
public:
    TTextStore() = default;
    TTextStore(const TTextStore&) = delete;
    TTextStore& operator=(const TTextStore&) = delete;

    // A view of a copy of S, valid until Clear.
    TRecText Keep(std::string_view s);
    void Clear() noexcept;
    // The bytes the blocks hold, used or not.
    std::size_t Capacity() const noexcept { return capacity_; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    std::size_t left_ = 0;
    std::size_t next_ = 4096;
    std::size_t capacity_ = 0;
};
