#pragma once
// Byte streams: the abstract stream the XML reader takes and the memory stream
// a download is collected in. Positions and sizes are 64-bit so that a stream
// larger than 4 GB is at least described correctly; a memory stream refuses
// what its build cannot hold rather than cutting it down to size_t.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised when a stream cannot deliver or take the bytes asked for.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    // Moves to an absolute position; beyond the end is allowed (a later write
    // fills the gap with zeros), below zero is an error.
    virtual void Seek(int64_t Position) = 0;
    // Read and Write move the position and return how many bytes they moved.
    virtual size_t Read(void* Buffer, size_t Count) = 0;
    virtual size_t Write(const void* Buffer, size_t Count) = 0;

    // Exactly Count bytes, or EStreamError.
    void ReadBuffer(void* Buffer, size_t Count);
    void WriteBuffer(const void* Buffer, size_t Count);
};

// A stream held in one contiguous block of memory.
class TMemoryStream : public TStream {
public:
    // The most bytes it holds: what one block can span in this build's
    // address space (2 GB - 1 on the 32-bit build). A Write that would end
    // beyond it, or a SetSize to more, raises EStreamError and changes
    // nothing; a Seek beyond it is allowed, as beyond the end.
    static constexpr int64_t MaxSize = PTRDIFF_MAX;

    TMemoryStream() = default;
    // A stream holding Bytes, positioned at 0.
    explicit TMemoryStream(std::string_view Bytes);

    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const override { return pos_; }
    void Seek(int64_t Position) override;
    size_t Read(void* Buffer, size_t Count) override;
    size_t Write(const void* Buffer, size_t Count) override;

    // Empties the stream: size 0, position 0, storage released.
    void Clear();
    // Cuts or extends (with zeros) the content; the position is kept, but not
    // beyond the new end.
    void SetSize(int64_t NewSize);
    const char* Memory() const { return data_.data(); }

private:
    std::vector<char> data_;
    int64_t pos_ = 0;
};
