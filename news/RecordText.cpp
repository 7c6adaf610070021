/*
 * Copies field texts into heap memory, a NUL after each. Assign gives a text its own block; Keep
 * packs texts side by side in shared blocks and returns views that own nothing. Both first pass
 * the length through TextSize, which throws before anything changes.
 */
#include "news/RecordText.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

std::uint32_t TextSize(std::size_t n) {
    if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("record text too long");
    return static_cast<std::uint32_t>(n);
}

}  // namespace

TRecText& TRecText::Assign(std::string_view s) {
    const std::uint32_t size = TextSize(s.size());
    char* copy = new char[size + std::size_t{1}];
    std::memcpy(copy, s.data(), size);
    copy[size] = '\0';
    // Released only after the copy, since s may view this text's own bytes and a failed allocation
    // must leave the old text intact.
    Release();
    data_ = copy;
    size_ = size;
    owned_ = true;
    return *this;
}

TRecText& TRecText::operator+=(std::string_view s) {
    std::string joined(View());
    joined += s;
    return Assign(joined);
}

TRecText TTextStore::Keep(std::string_view s) {
    const std::uint32_t size = TextSize(s.size());
    if (size == 0) return TRecText();
    const std::size_t need = size + std::size_t{1};
    if (need > left_) {
        // With 100 bytes left, a 200-byte text needs 201 and opens a new block; those 100 stay
        // unused until Clear.
        const std::size_t block = need > next_ ? need : next_;
        blocks_.reserve(blocks_.size() + 1);  // so that the push cannot leak the block
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
        at_ = blocks_.back().get();
        left_ = block;
        capacity_ += block;
        if (next_ < (std::size_t{1} << 20)) next_ *= 2;
    }
    char* copy = at_;
    std::memcpy(copy, s.data(), size);
    copy[size] = '\0';
    at_ += need;
    left_ -= need;
    return TRecText(copy, size);
}

void TTextStore::Clear() noexcept {
    blocks_.clear();
    at_ = nullptr;
    left_ = 0;
    next_ = 4096;
    capacity_ = 0;
}
