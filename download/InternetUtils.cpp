#include "download/InternetUtils.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "platform/Handles.h"

namespace {

constexpr char Agent[] = "Mozilla/3.0 (compatible)";
constexpr DWORD BlockSize = 8192;
// Every hop is a request we see: WinInet follows no redirect by itself.
constexpr DWORD OpenFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_AUTO_REDIRECT;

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

bool IsHttpRequest(HINTERNET hUrl) {
    DWORD type = 0, len = sizeof type;
    return InternetQueryOptionA(hUrl, INTERNET_OPTION_HANDLE_TYPE, &type, &len) &&
           type == INTERNET_HANDLE_TYPE_HTTP_REQUEST;
}

// The status of an HTTP answer; 0 when it cannot be read.
DWORD StatusOf(HINTERNET hUrl) {
    DWORD status = 0, len = sizeof status, index = 0;
    if (!HttpQueryInfoA(hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, &index)) return 0;
    return status;
}

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsPermanentMove(DWORD status) { return status == 301 || status == 308; }

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    return s.size() >= n && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, s.data(), static_cast<int>(n),
                                           prefix, static_cast<int>(n)) == CSTR_EQUAL;
}

// The Location of a redirect, resolved against the URL it answered; empty
// when there is none, or when it leads anywhere but http or https (a
// redirect must not turn a download into a read of some other kind).
std::string RedirectTarget(HINTERNET hUrl, const std::string& current) {
    std::string location(2048, '\0');
    DWORD len = static_cast<DWORD>(location.size()), index = 0;
    if (!HttpQueryInfoA(hUrl, HTTP_QUERY_LOCATION, location.data(), &len, &index)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        location.assign(len + 1, '\0');
        index = 0;
        if (!HttpQueryInfoA(hUrl, HTTP_QUERY_LOCATION, location.data(), &len, &index)) return {};
    }
    location.resize(len);
    if (location.empty()) return {};
    std::string target(current.size() + location.size() + 256, '\0');
    DWORD size = static_cast<DWORD>(target.size());
    if (!InternetCombineUrlA(current.c_str(), location.c_str(), target.data(), &size, 0)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        target.assign(size + 1, '\0');
        size = static_cast<DWORD>(target.size());
        if (!InternetCombineUrlA(current.c_str(), location.c_str(), target.data(), &size, 0)) return {};
    }
    target.resize(size);
    if (!StartsWithNoCase(target, "http://") && !StartsWithNoCase(target, "https://")) return {};
    return target;
}

// WinInet's own time-outs. Under Wine they do not cut a silent server short,
// so the watcher keeps the limits; on Windows they end a blocked call on
// their own, which lets a given-up thread finish early.
void SetTimeouts(HINTERNET root, const TFetchLimits& limits) {
    DWORD connect = limits.ConnectTimeoutMs;
    DWORD receive = std::max(limits.ConnectTimeoutMs, limits.SilenceTimeoutMs);
    InternetSetOptionA(root, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(root, INTERNET_OPTION_SEND_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(root, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

// The fetch; on false, `why` says what went wrong.
bool Fetch(const std::string& URL, TMemoryStream& Stream, TFetchControl& c, TFetchOutcome& why) {
    const auto fail = [&why](TFetchFailure f, unsigned long error = 0) {
        why.Failure = f;
        why.SystemError = error;
        return false;
    };
    const TFetchLimits& limits = c.Limits();
    // The limit runs from here: opening the root may look for a proxy.
    c.RequestSent(FetchTick());
    if (!c.KeepRoot(InternetOpenA(Agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)))
        return fail(c.State() == TWorkState::Abandoned ? TFetchFailure::GivenUp : TFetchFailure::NoInternet,
                    GetLastError());
    SetTimeouts(c.Root(), limits);

    std::string current = URL;
    why.FinalAddress = URL;
    // Only while every answer so far moved the channel for good does a move
    // tell where it lives.
    bool permanentSoFar = true;
    std::vector<std::string> seen{URL};
    for (int redirects = 0;; ++redirects) {
        c.RequestSent(FetchTick());
        const HINTERNET opened = InternetOpenUrlA(c.Root(), current.c_str(), nullptr, 0, OpenFlags, 0);
        const DWORD openError = opened ? 0 : GetLastError();
        if (!c.KeepRequest(opened))
            return fail(c.State() == TWorkState::Abandoned ? TFetchFailure::GivenUp : TFetchFailure::CannotOpen,
                        openError);
        const HINTERNET request = c.Request();
        const bool http = IsHttpRequest(request);
        why.HttpStatus = http ? static_cast<int>(StatusOf(request)) : 0;
        if (http && IsRedirect(StatusOf(request))) {
            if (redirects == limits.MaxRedirects) {
                // At most MaxRedirects + 1 addresses: a bounded look.
                for (size_t i = 0; i < seen.size() && !why.RedirectLoop; ++i)
                    for (size_t k = i + 1; k < seen.size() && !why.RedirectLoop; ++k)
                        why.RedirectLoop = seen[i] == seen[k];
                return fail(TFetchFailure::TooManyRedirects);
            }
            const bool permanent = IsPermanentMove(StatusOf(request));
            current = RedirectTarget(request, current);
            if (current.empty()) return fail(TFetchFailure::BadRedirect);
            why.Redirects = redirects + 1;
            why.FinalAddress = current;
            permanentSoFar = permanentSoFar && permanent;
            if (permanentSoFar) why.MovedTo = current;
            seen.push_back(current);
            c.CloseRequest();
            continue;
        }
        if (!IsResponseOK(request)) return fail(TFetchFailure::HttpStatus);
        break;
    }

    // The length is the server's word: over the limit, nothing is read; at
    // or under it, the stream takes the body in one block instead of growing
    // and copying it again and again.
    const long long announced = AnnouncedLength(c.Request());
    if (announced > limits.MaxBodyBytes) return fail(TFetchFailure::TooLarge);
    if (announced > 0) {
        Stream.SetSize(announced);
        Stream.Seek(0);
    }
    c.Received(0, FetchTick());
    char buffer[BlockSize];
    for (;;) {
        DWORD got = 0;
        // A failed read is a failed download: a truncated body must not pass
        // for the whole document.
        if (!InternetReadFile(c.Request(), buffer, BlockSize, &got)) {
            const DWORD error = GetLastError();
            return fail(c.State() == TWorkState::Abandoned ? TFetchFailure::GivenUp : TFetchFailure::ReadFailed,
                        error);
        }
        // Given up while the read blocked: the handle may be closed already.
        if (c.State() == TWorkState::Abandoned) return fail(TFetchFailure::GivenUp);
        if (got == 0) break;
        if (Stream.Position() + got > limits.MaxBodyBytes) return fail(TFetchFailure::TooLarge);
        // More than the server announced: its length was a lie, and the body
        // would grow (and copy) the stream it was sized for.
        if (announced >= 0 && Stream.Position() + got > announced) return fail(TFetchFailure::Truncated);
        Stream.WriteBuffer(buffer, got);
        c.Received(Stream.Position(), FetchTick());
        if (c.StopNoticed()) return fail(TFetchFailure::Stopped);
    }
    // The watch tells of a stop a moment after it was given: one given while
    // the last blocks came in is seen here, at the event itself.
    if (c.Stopped()) return fail(TFetchFailure::Stopped);
    // A connection closed before the announced length reads like a normal
    // end on some stacks; the length tells the two apart.
    const int64_t received = Stream.Position();
    if (announced >= 0 && received != announced) return fail(TFetchFailure::Truncated);
    Stream.SetSize(received);
    return received > 0 || fail(TFetchFailure::Empty);
}

}  // namespace

namespace {

platform::TEvent OpenStopEvent(const std::string& name, TFetchControl::TEarlierStop earlier) {
    platform::TEvent stop(name, true, false);
    // Before the latch watches it, so that only a stop given from here on
    // counts; one given in between is seen signalled as the watch begins.
    if (earlier == TFetchControl::TEarlierStop::Cleared) stop.ResetEvent();
    return stop;
}

}  // namespace

TFetchControl::TFetchControl(const std::string& stopEventName, const TFetchLimits& limits, TEarlierStop earlier)
    : TFetchWatch(limits), stop_(OpenStopEvent(stopEventName, earlier)) {}

TFetchControl::~TFetchControl() { CloseHandles(); }

bool TFetchControl::Keep(std::atomic<HINTERNET>& slot, HINTERNET h) noexcept {
    if (!h) return false;
    Close(slot);
    slot.store(h);
    // Read after the store: a watcher that gave up before it saw the handle
    // is seen here, and the handle closed; one that gave up after found it.
    if (State() != TWorkState::Abandoned) return true;
    CloseHandles();
    return false;
}

void TFetchControl::Close(std::atomic<HINTERNET>& slot) noexcept {
    if (const HINTERNET h = slot.exchange(nullptr)) platform::InternetTraits::Close(h);
}

void TFetchControl::CloseHandles() noexcept {
    Close(request_);
    Close(root_);
}

bool FetchToStream(const std::string& URL, TMemoryStream& Stream, TFetchControl& Control) {
    Stream.Clear();
    TFetchOutcome why;
    bool ok = false;
    try {
        ok = Fetch(URL, Stream, Control, why);
    } catch (const std::exception&) {
        ok = false;  // no memory for the body: a failed download
        why.Failure = TFetchFailure::NoMemory;
    }
    if (ok) {
        // Where the body came from stays: the caller may subscribe it.
        why.Failure = TFetchFailure::None;
        why.SystemError = 0;
    }
    if (!ok) Stream.Clear();
    Control.SetOutcome(std::move(why));
    return ok;
}

bool DownloadToStream(const std::string& URL, TMemoryStream& Stream) {
    try {
        TFetchControl control(StopEventName);
        return FetchToStream(URL, Stream, control);
    } catch (const std::exception&) {
        Stream.Clear();  // no event: a failed download
        return false;
    }
}

bool IsResponseOK(HINTERNET hUrl) {
    if (!IsHttpRequest(hUrl)) return true;
    DWORD status = 0, index = 0, len = sizeof status;
    if (!HttpQueryInfoA(hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, &index))
        return true;
    return status == 200;
}
