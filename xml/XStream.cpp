#include "xml/XStream.h"

#include <algorithm>
#include <cstring>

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
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Count), size - pos_));
    std::memcpy(Buffer, data_.data() + pos_, n);
    pos_ += static_cast<int64_t>(n);
    return n;
}

size_t TMemoryStream::Write(const void* Buffer, size_t Count) {
    if (Count == 0) return 0;
    const size_t pos = static_cast<size_t>(pos_);
    if (pos > data_.max_size() - Count) throw EStreamError("Stream write error");
    const size_t end = pos + Count;
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos, Buffer, Count);
    pos_ = static_cast<int64_t>(end);
    return Count;
}

void TMemoryStream::Clear() {
    std::vector<char>().swap(data_);
    pos_ = 0;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) throw EStreamError("Stream size error");
    data_.resize(static_cast<size_t>(NewSize));
    pos_ = std::min(pos_, NewSize);
}
