// The loader's nesting limit against the downloader thread's stack: a document
// nested to the limit loads, and a deeper one is refused, on a thread with the
// default 1 MB stack reserve. Also prints the stack the recursion takes per
// level in this build.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "xml/XXmlDom.h"

namespace {

// Records the highest and lowest stack address from which the loader reads
// the stream (every read but the first comes from inside the recursion).
class TProbeStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    size_t Read(void* Buffer, size_t Count) override {
        volatile char probe = 0;
        const auto at = reinterpret_cast<uintptr_t>(&probe);
        if (reads++ > 0) {
            if (at < low) low = at;
            if (at > high) high = at;
        }
        return TMemoryStream::Read(Buffer, Count);
    }
    int reads = 0;
    uintptr_t low = UINTPTR_MAX, high = 0;
};

// Depth levels whose start tags are each longer than a 4096-byte block, so that
// the stream is read once at every level.
std::string Nested(int Depth) {
    const std::string name(4100, 'n');
    std::string s;
    s.reserve(static_cast<size_t>(Depth) * (2 * name.size() + 8));
    for (int i = 0; i < Depth; ++i) s += "<" + name + ">";
    for (int i = 0; i < Depth; ++i) s += "</" + name + ">";
    return s;
}

struct TJob {
    explicit TJob(int Depth) : depth(Depth) {}
    int depth;
    bool loaded = false;
    std::string error;
    double bytesPerLevel = 0;
};

DWORD WINAPI LoadOnThread(LPVOID Arg) {
    auto& job = *static_cast<TJob*>(Arg);
    try {
        TProbeStream ms(Nested(job.depth));
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        try {
            doc->LoadFromStream(ms);
            job.loaded = true;
        } catch (const EXmlError& e) {
            job.error = e.what();
        }
        // The start tag of level k is read from inside level k-1; the closing
        // tags are read on the way back up, within the same range.
        if (job.depth > 2 && ms.high > ms.low)
            job.bytesPerLevel = static_cast<double>(ms.high - ms.low) / (job.depth - 2);
        doc.Dispose();
    } catch (...) {
        job.error = "unexpected failure";
    }
    return 0;
}

// Runs Entry(Arg) on a thread with the downloader's 1 MB stack reserve and
// waits for it.
void RunOnOneMegabyteStack(LPTHREAD_START_ROUTINE Entry, void* Arg) {
    HANDLE thread = CreateThread(nullptr, 1 << 20, Entry, Arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 120000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u);
}

void RunOnDownloaderSizedThread(TJob& Job) {
    RunOnOneMegabyteStack(LoadOnThread, &Job);
}

TEST(XmlStackTest, NestingLimitHoldsOnAOneMegabyteStack) {
    TJob atLimit(MaxElementDepth);
    RunOnDownloaderSizedThread(atLimit);
    EXPECT_TRUE(atLimit.loaded) << atLimit.error;
    std::printf("loader stack per nesting level: %.0f bytes; %d levels take about %.0f KB of the 1024 KB\n",
                atLimit.bytesPerLevel, MaxElementDepth, atLimit.bytesPerLevel * MaxElementDepth / 1024);
    EXPECT_GT(atLimit.bytesPerLevel, 0);
    // A third of the stack at most, leaving the rest to the thread's other
    // frames and to the unwinding of the error.
    EXPECT_LT(atLimit.bytesPerLevel * MaxElementDepth, 1024 * 1024 / 3);

    TJob deeper(MaxElementDepth + 1);
    RunOnDownloaderSizedThread(deeper);
    EXPECT_FALSE(deeper.loaded);
    EXPECT_EQ(deeper.error.compare(0, 5, "XML: "), 0) << deeper.error;
}

}  // namespace

namespace {

// The in-place path (a TMemoryStream, as Lookfar loads) reads no stream, so
// its stack is measured by painting: the thread first fills most of its stack
// with a pattern from a deep frame, then loads, then looks for the lowest
// address whose pattern the load overwrote.
constexpr size_t kPainted = 768 * 1024;
constexpr unsigned char kPaint = 0xA5;

__declspec(noinline) uintptr_t Paint() {
    volatile unsigned char area[kPainted];
    for (size_t i = 0; i < kPainted; ++i) area[i] = kPaint;
    return reinterpret_cast<uintptr_t>(&area[0]);
}

// Bytes of stack below Top that the load used, found from the painted Bottom.
size_t UsedBelow(uintptr_t Bottom, uintptr_t Top) {
    const volatile unsigned char* p = reinterpret_cast<const volatile unsigned char*>(Bottom);
    size_t i = 0;
    while (Bottom + i < Top && p[i] == kPaint) ++i;
    return static_cast<size_t>(Top - (Bottom + i));
}

struct TInPlaceJob {
    explicit TInPlaceJob(int Depth) : depth(Depth) {}
    int depth;
    bool loaded = false;
    std::string error;
    size_t used = 0;
};

std::string InPlaceNested(int Depth) {
    std::string s;
    for (int i = 0; i < Depth; ++i) s += "<level>";
    s += "text";
    for (int i = 0; i < Depth; ++i) s += "</level>";
    return s;
}

__declspec(noinline) void LoadInPlace(TInPlaceJob& Job) {
    TMemoryStream ms(InPlaceNested(Job.depth));
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    try {
        doc->LoadFromStream(ms);
        Job.loaded = true;
    } catch (const EXmlError& e) {
        Job.error = e.what();
    }
}

DWORD WINAPI MeasureInPlace(LPVOID Arg) {
    auto& job = *static_cast<TInPlaceJob*>(Arg);
    volatile char here = 0;
    const uintptr_t top = reinterpret_cast<uintptr_t>(&here);
    const uintptr_t bottom = Paint();
    LoadInPlace(job);
    job.used = UsedBelow(bottom, top);
    return 0;
}


TEST(XmlStackTest, InPlaceNestingLimitHoldsOnAOneMegabyteStack) {
    TInPlaceJob shallow(2), atLimit(MaxElementDepth), deeper(MaxElementDepth + 1);
    for (TInPlaceJob* job : {&shallow, &atLimit, &deeper}) RunOnOneMegabyteStack(MeasureInPlace, job);
    EXPECT_TRUE(shallow.loaded) << shallow.error;
    EXPECT_TRUE(atLimit.loaded) << atLimit.error;
    EXPECT_FALSE(deeper.loaded);
    EXPECT_EQ(deeper.error.compare(0, 5, "XML: "), 0) << deeper.error;
    ASSERT_GT(atLimit.used, shallow.used);
    const double perLevel = static_cast<double>(atLimit.used - shallow.used) / (MaxElementDepth - 2);
    std::printf("in-place loader stack per nesting level: %.0f bytes; %d levels take about %.0f KB of the 1024 KB\n",
                perLevel, MaxElementDepth, static_cast<double>(atLimit.used) / 1024);
    EXPECT_LT(atLimit.used, 1024u * 1024 / 3);
}

}  // namespace
