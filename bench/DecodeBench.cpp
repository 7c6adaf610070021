// Not a test: prints what decoding a large 8-bit document costs through the
// system's table of charsets, and what the offset of an error at its very
// end costs to find in the document (the error path's worst case).
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/Charsets.h"
#include "text/TextDecoding.h"

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main() {
    // A windows-1251 channel of the size limit, Cyrillic in every item.
    std::string body = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss><channel>";
    std::string item = "<item><title>\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0</title><description>";
    for (int i = 0; i < 40; ++i) item += "\xEF\xF0\xE8\xEC\xE5\xF0 ";
    item += "</description></item>\n";
    while (body.size() < 32u * 1024 * 1024) body += item;
    body += "</rs>";
    const platform::TCharsets charsets;
    LARGE_INTEGER a, b, c;
    QueryPerformanceCounter(&a);
    const TDecodedText d = DecodeText(body, charsets);
    QueryPerformanceCounter(&b);
    const int64_t at = BodyOffsetOf(d, body, charsets, static_cast<int64_t>(d.Text.size()) - 3);
    QueryPerformanceCounter(&c);
    std::printf("%zu bytes of windows-1251 became %zu bytes of UTF-8 in %.3f s\n", body.size(), d.Text.size(),
                Seconds(a, b));
    std::printf("the offset of an error at the end found in %.3f s (byte %lld of %zu)\n", Seconds(b, c),
                static_cast<long long>(at), body.size());
    return at == static_cast<int64_t>(body.size()) - 3 ? 0 : 1;
}
