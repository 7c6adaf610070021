#include "download/InternetUtils.h"

#include <cstdlib>
#include <exception>

#include "platform/Event.h"
#include "platform/Handles.h"

namespace {

using platform::TInternetHandle;

constexpr char Agent[] = "Mozilla/3.0 (compatible)";
constexpr DWORD BlockSize = 8192;
constexpr long long PreallocateLimit = 256LL * 1024 * 1024;

// The body length the server announced, or -1 when it announced none
// (chunked or close-delimited answers, non-HTTP resources).
long long AnnouncedLength(HINTERNET hUrl) {
    char text[32] = {};
    DWORD len = sizeof text - 1, index = 0;
    if (!HttpQueryInfoA(hUrl, HTTP_QUERY_CONTENT_LENGTH, text, &len, &index)) return -1;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    return end != text && n >= 0 ? n : -1;
}

bool Fetch(const std::string& URL, TMemoryStream& Stream, const platform::TEvent& stop) {
    // Declared root first: the URL handle is closed before the root handle.
    TInternetHandle root(InternetOpenA(Agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!root) return false;
    TInternetHandle url(InternetOpenUrlA(
        root.Get(), URL.c_str(), nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI | INTERNET_FLAG_PRAGMA_NOCACHE, 0));
    if (!url) return false;
    if (!IsResponseOK(url.Get())) return false;

    // With the length known, the stream takes the body in one block instead
    // of growing and copying it again and again (bounded, since the figure is
    // the server's word).
    const long long announced = AnnouncedLength(url.Get());
    if (announced > 0 && announced <= PreallocateLimit) {
        Stream.SetSize(announced);
        Stream.Seek(0);
    }
    char buffer[BlockSize];
    for (;;) {
        DWORD got = 0;
        // A failed read is a failed download: a truncated body must not pass
        // for the whole document.
        if (!InternetReadFile(url.Get(), buffer, BlockSize, &got)) return false;
        if (got == 0) break;
        Stream.WriteBuffer(buffer, got);
        if (stop.IsSet()) return false;
    }
    // A connection closed before the announced length reads like a normal
    // end on some stacks; the length tells the two apart.
    const int64_t received = Stream.Position();
    if (announced >= 0 && received != announced) return false;
    Stream.SetSize(received);
    return received > 0;
}

}  // namespace

bool IsResponseOK(HINTERNET hUrl) {
    DWORD type = 0, len = sizeof type;
    if (!InternetQueryOptionA(hUrl, INTERNET_OPTION_HANDLE_TYPE, &type, &len) ||
        type != INTERNET_HANDLE_TYPE_HTTP_REQUEST)
        return true;
    DWORD status = 0, index = 0;
    len = sizeof status;
    if (!HttpQueryInfoA(hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, &index))
        return true;
    return status == 200;
}

bool DownloadToStream(const std::string& URL, TMemoryStream& Stream) {
    Stream.Clear();
    bool ok = false;
    try {
        const platform::TEvent stop(StopEventName, true, false);
        ok = Fetch(URL, Stream, stop);
    } catch (const std::exception&) {
        ok = false;  // no event, or no memory for the body: a failed download
    }
    if (!ok) Stream.Clear();
    return ok;
}
