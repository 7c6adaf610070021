#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXml.h"

namespace {

std::string Bytes(size_t N) {
    std::string s(N, '\0');
    for (size_t i = 0; i < N; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(MemoryStreamTest, ReadWriteSeekAndSize) {
    TMemoryStream ms;
    ms.WriteBuffer("hello", 5);
    EXPECT_EQ(ms.Size(), 5);
    EXPECT_EQ(ms.Position(), 5);
    ms.Seek(1);
    char buf[8] = {};
    EXPECT_EQ(ms.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "ello");
    EXPECT_EQ(ms.Read(buf, 8), 0u);
    EXPECT_THROW(ms.ReadBuffer(buf, 1), EStreamError);
    ms.Seek(7);
    ms.WriteBuffer("!", 1);
    EXPECT_EQ(std::string(ms.Memory(), 8), std::string("hello\0\0!", 8));
    ms.SetSize(2);
    EXPECT_EQ(ms.Position(), 2);
    EXPECT_THROW(ms.Seek(-1), EStreamError);
    ms.Clear();
    EXPECT_EQ(ms.Size(), 0);
    EXPECT_EQ(ms.Position(), 0);
}

// A write or a size the stream cannot hold is refused with the stream's error
// and changes nothing. On the 32-bit build that includes everything past 4 GB,
// which a conversion to size_t used to wrap to a small number; here, on a
// 64-bit build, those fit (and would take 4 GB each), so only the refusals are
// tried: the compiler checks the arithmetic on both widths (XStream.cpp).
TEST(MemoryStreamTest, WhatCannotBeHeldIsRefusedAndChangesNothing) {
    constexpr int64_t k4G = int64_t{1} << 32;
    constexpr int64_t kMax = TMemoryStream::MaxSize;
    struct Case {
        const char* what;
        bool write;     // Seek(at), then a write of `count` bytes; else SetSize(at)
        int64_t at;
        size_t count;
    };
    std::vector<Case> cases = {
        {"a write at 4 GB + 1", true, k4G + 1, 1},
        {"a write across 4 GB", true, k4G - 1, 2},
        {"a write at the last position", true, kMax, 1},
        {"a write ending one past the most", true, kMax - 1, 2},
        {"a size of 4 GB + 1", false, k4G + 1, 0},
        {"a size of 4 GB", false, k4G, 0},
    };
    if (kMax < INT64_MAX)
        cases.push_back({"a size one past the most", false, static_cast<int64_t>(static_cast<uint64_t>(kMax) + 1), 0});
    const char block[2] = {'x', 'y'};
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (static_cast<uint64_t>(c.at) + c.count <= static_cast<uint64_t>(kMax)) continue;  // fits here
        ++tried;
        TMemoryStream ms("hello");
        ms.Seek(2);
        try {
            if (c.write) {
                ms.Seek(c.at);
                ms.Write(block, c.count);
            } else {
                ms.SetSize(c.at);
            }
            ADD_FAILURE() << "not refused";
        } catch (const EStreamError& e) {
            EXPECT_STREQ(e.what(), c.write ? "Stream write error" : "Stream size error");
        }
        EXPECT_EQ(ms.Size(), 5);
        EXPECT_EQ(ms.Position(), c.write ? c.at : 2);
        EXPECT_EQ(std::string(ms.Memory(), 5), "hello");
    }
    // The two writes at the top exist on every build.
    EXPECT_GE(tried, 2);
    // WriteBuffer reports the refusal the same way.
    TMemoryStream ms;
    ms.Seek(kMax);
    EXPECT_THROW(ms.WriteBuffer(block, 1), EStreamError);
    EXPECT_EQ(ms.Size(), 0);
}

// Every byte delivered once, in order, Eof exactly after the last, for sizes
// around the 4096-byte block.
TEST(TextReaderTest, BlockBoundaries) {
    for (size_t n : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 8193u, 10000u}) {
        SCOPED_TRACE(n);
        const std::string data = Bytes(n);
        TMemoryStream ms(data);
        TTextReader r(&ms, 4096);
        std::string got;
        while (!r.Eof()) got += r.ReadChar();
        EXPECT_EQ(got, data);
        EXPECT_EQ(r.ReadChar(), '\0');
        EXPECT_TRUE(r.Eof());
        EXPECT_EQ(ms.Position(), static_cast<int64_t>(n));
    }
}

TEST(TextReaderTest, StartsAtTheCurrentPosition) {
    TMemoryStream ms("skipTHIS");
    ms.Seek(4);
    TTextReader r(&ms, 4096);
    std::string got;
    while (!r.Eof()) got += r.ReadChar();
    EXPECT_EQ(got, "THIS");
}

TEST(TextReaderTest, OemTextConvertsHighBytesOnly) {
    TMemoryStream ms(std::string("A\x80\xA0\xE0\xF1", 5));
    TTextReader r(&ms, 4096);
    r.OemText = true;
    std::string got;
    while (!r.Eof()) got += r.ReadChar();
    // 866: capital A, small a, small er, small yo -> 1251.
    EXPECT_EQ(got, std::string("A\xC0\xE0\xF0\xB8", 5));
}

TEST(ReaderStreamTest, EmptyStream) {
    TMemoryStream ms;
    TXmlReaderStream in(&ms, false);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.NextChar(true), '\0');
    EXPECT_EQ(in.NextChar(false), '\0');
    EXPECT_TRUE(in.AtEnd());
}

TEST(ReaderStreamTest, AtEndRightAfterLastByteAcrossBlocks) {
    for (size_t n : {4096u, 4097u}) {
        SCOPED_TRACE(n);
        const std::string data = Bytes(n);
        TMemoryStream ms(data);
        TXmlReaderStream in(&ms, false);
        std::string got;
        while (!in.AtEnd()) got += in.NextChar(true);
        EXPECT_EQ(got, data);
    }
}

TEST(ReaderStreamTest, PeekThenRead) {
    TMemoryStream ms("xy");
    TXmlReaderStream in(&ms, false);
    EXPECT_EQ(in.NextChar(false), 'x');
    EXPECT_EQ(in.NextChar(false), 'x');
    EXPECT_EQ(in.NextChar(true), 'x');
    EXPECT_EQ(in.NextChar(true), 'y');
    EXPECT_TRUE(in.AtEnd());
}

TEST(ReaderStreamTest, PushBackOrder) {
    TMemoryStream ms("z");
    TXmlReaderStream in(&ms, false);
    in.PushBack('c');
    in.PushBackString("ab");
    std::string got;
    while (!in.AtEnd()) got += in.NextChar(true);
    EXPECT_EQ(got, "abcz");
}

TEST(ReaderStreamTest, MatchTable) {
    const struct {
        const char* input;
        const char* literal;
        bool consume;
        bool matched;
        const char* left;  // what reads return afterwards
    } cases[] = {
        {"DOCTYPx", "DOCTYPE", true, false, "DOCTYPx"},
        {"-", "--", true, false, "-"},
        {"[CDATA[abc", "[CDATA[", true, true, "abc"},
        {"[CDATA[abc", "[CDATA[", false, true, "[CDATA[abc"},
        {"abc", "", true, true, "abc"},
        {"", "x", true, false, ""},
        {"ab", "abc", true, false, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + c.literal);
        TMemoryStream ms(c.input);
        TXmlReaderStream in(&ms, false);
        EXPECT_EQ(in.Match(c.literal, c.consume), c.matched);
        std::string left;
        while (!in.AtEnd()) left += in.NextChar(true);
        EXPECT_EQ(left, c.left);
    }
}

TEST(ReaderStreamTest, MatchAcrossABlockBoundary) {
    std::string data = std::string(4094, ' ') + "<!DOCTYPx";
    TMemoryStream ms(data);
    TXmlReaderStream in(&ms, false);
    in.SkipWhitespace();
    EXPECT_EQ(in.NextChar(true), '<');
    EXPECT_EQ(in.NextChar(true), '!');
    EXPECT_FALSE(in.Match("DOCTYPE", true));
    std::string left;
    while (!in.AtEnd()) left += in.NextChar(true);
    EXPECT_EQ(left, "DOCTYPx");
}

TEST(ReaderStreamTest, SkipWhitespace) {
    const struct {
        std::string input;
        char next;
    } cases[] = {
        {std::string(" \t\r\n\0\x01x", 7), 'x'},
        {" \x80", '\x80'},
        {"   ", '\0'},
    };
    for (const auto& c : cases) {
        TMemoryStream ms(c.input);
        TXmlReaderStream in(&ms, false);
        in.SkipWhitespace();
        EXPECT_EQ(in.NextChar(true), c.next);
    }
}

// A stream handed over with OwnsStream is freed with the reader (LSan checks
// the leak), also when it is replaced by a second Open.
TEST(ReaderStreamTest, OwnedStreamIsFreed) {
    TXmlReader r;
    r.Open(new TMemoryStream("<a/>"), true);
    EXPECT_EQ(r.ReadToken(), tkStartTag);
    r.Open(new TMemoryStream("<b/>"), true);
    EXPECT_EQ(r.ReadToken(), tkStartTag);
    EXPECT_EQ(r.Name, "b");
}

}  // namespace
