#include "xml/XStream.h"

#include <algorithm>
#include <cstring>

namespace {

// The end of Count bytes from Position as a size_t, when the stream can hold
// it. The sum is checked as a 64-bit number before it is converted: on the
// 32-bit build a conversion first turns 4 GB + 1 into 1, and a write would
// land near the start of the stream.
constexpr bool EndInMemory(int64_t Position, size_t Count, size_t& End) {
    constexpr uint64_t max = static_cast<uint64_t>(TMemoryStream::MaxSize);
    if (Position < 0 || Count > max || static_cast<uint64_t>(Position) > max - Count) return false;
    End = static_cast<size_t>(static_cast<uint64_t>(Position) + Count);
    return true;
}

// Whatever EndInMemory accepts is the exact end. Checked by the compiler on
// every build, with that build's size_t: the 32-bit release cannot run here,
// so this is where its arithmetic is tried.
constexpr bool ExactOrRefused(int64_t Position, size_t Count) {
    size_t end = 0;
    return !EndInMemory(Position, Count, end) ||
           static_cast<uint64_t>(end) == static_cast<uint64_t>(Position) + Count;
}
constexpr int64_t k4G = int64_t{1} << 32;
static_assert(static_cast<uint64_t>(TMemoryStream::MaxSize) <= SIZE_MAX);
static_assert(ExactOrRefused(k4G + 1, 0) && ExactOrRefused(k4G + 1, 1) && ExactOrRefused(k4G - 1, 2) &&
              ExactOrRefused(k4G, 0) && ExactOrRefused(TMemoryStream::MaxSize, 0) &&
              ExactOrRefused(TMemoryStream::MaxSize, 1) && ExactOrRefused(0, SIZE_MAX) &&
              ExactOrRefused(1, SIZE_MAX));
static_assert([] {
    size_t end = 0;
    return EndInMemory(0, 0, end) && end == 0 && EndInMemory(TMemoryStream::MaxSize, 0, end) &&
           !EndInMemory(TMemoryStream::MaxSize, 1, end) && !EndInMemory(-1, 1, end);
}());

}  // namespace

void TStream::ReadBuffer(void* Buffer, size_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, size_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EStreamError("Stream write error");
}

TMemoryStream::TMemoryStream(std::string_view Bytes) : data_(Bytes.begin(), Bytes.end()) {}

void TMemoryStream::Seek(int64_t Position) {
    if (Position < 0) throw EStreamError("Stream seek error");
    pos_ = Position;
}

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
    const int64_t size = Size();
    if (pos_ >= size || Count == 0) return 0;
    // Compared unsigned: a Count above INT64_MAX must not turn negative.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(Count, static_cast<uint64_t>(size - pos_)));
    std::memcpy(Buffer, data_.data() + pos_, n);
    pos_ += static_cast<int64_t>(n);
    return n;
}

size_t TMemoryStream::Write(const void* Buffer, size_t Count) {
    if (Count == 0) return 0;
    size_t end = 0;
    if (!EndInMemory(pos_, Count, end) || end > data_.max_size()) throw EStreamError("Stream write error");
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + (end - Count), Buffer, Count);
    pos_ = static_cast<int64_t>(end);
    return Count;
}

void TMemoryStream::Clear() {
    std::vector<char>().swap(data_);
    pos_ = 0;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    size_t size = 0;
    if (!EndInMemory(NewSize, 0, size) || size > data_.max_size()) throw EStreamError("Stream size error");
    data_.resize(size);
    pos_ = std::min(pos_, NewSize);
}
