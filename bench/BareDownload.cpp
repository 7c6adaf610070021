// The bare download: what the wire and WinInet under this Wine give, for the
// whole-program benchmark (bench/whole-measure.sh) to set Lookfar's run
// beside. One URL fetched with the download's own agent, flags and 8 KB
// reads into a body sized once from the announced length (grown when none
// is announced), and nothing else: no limits, no watcher, no stop.
//   bare_download URL [--stop-look]
// --stop-look adds what the download used to do after every block, a look at
// a named event (WaitForSingleObject with no wait), to show what that costs.
// Prints the body's size and the seconds from its start to the last byte.
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_download URL [--stop-look]\n");
        return 2;
    }
    const bool stopLook = argc > 2 && !std::strcmp(argv[2], "--stop-look");
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    HANDLE stop = stopLook ? CreateEventA(nullptr, TRUE, FALSE, "bare_download.stop") : nullptr;
    HINTERNET root = InternetOpenA("Mozilla/3.0 (compatible)", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!root) return 1;
    const DWORD flags =
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    HINTERNET url = InternetOpenUrlA(root, argv[1], nullptr, 0, flags, 0);
    if (!url) return 1;
    char text[32] = {};
    DWORD len = sizeof text - 1, index = 0;
    long long announced = -1;
    if (HttpQueryInfoA(url, HTTP_QUERY_CONTENT_LENGTH, text, &len, &index)) announced = std::atoll(text);
    std::vector<char> body(announced > 0 ? static_cast<size_t>(announced) : 0);
    size_t at = 0;
    char block[8192];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(url, block, sizeof block, &got)) return 1;
        if (got == 0) break;
        if (at + got > body.size()) body.resize(at + got);
        std::memcpy(body.data() + at, block, got);
        at += got;
        if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return 1;
    }
    QueryPerformanceCounter(&t1);
    InternetCloseHandle(url);
    InternetCloseHandle(root);
    if (stop) CloseHandle(stop);
    std::printf("%zu bytes in %.3f s\n", at,
                static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart));
    return 0;
}
