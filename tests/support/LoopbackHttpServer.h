#pragma once
// A tiny HTTP/1.0-style server on 127.0.0.1 (port chosen by the system) for
// tests: each path answers as its route says, including slow bodies that wait
// between blocks and connections cut part-way. Each connection is served on a
// thread of its own, joined as soon as its answer is over, so a test that
// counts what its process holds can wait until the server holds nothing but
// its listener (OpenConnections).
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"

namespace testutil {

struct HttpRoute {
    int status = 200;
    std::string body;
    std::string contentType = "text/xml";
    // The body goes out in blocks of this size, with `pauseMs` after each
    // block (and, when `gate` is set, a wait for that event, or for the
    // server to go, after the first).
    size_t blockSize = 64 * 1024;
    DWORD pauseMs = 0;
    HANDLE gate = nullptr;
    // Close the connection with a reset after this many body bytes.
    size_t cutAfter = std::string::npos;
    bool announceLength = true;  // send Content-Length (else close-delimited)
    // The length announced instead of the body's (a lie, or a huge figure).
    long long announcedLength = -1;
    // Header lines added to the answer, each ending in CR LF (a Location).
    std::string headers{};
    // The body goes out again and again without end, until the client or the
    // server goes.
    bool endless = false;
    // Silence with the connection held open, until `resume` is signalled
    // (never, when it is null) or the server goes: before anything is sent
    // (the request read, no answer), or after this many body bytes (0: right
    // after the headers).
    bool stallBeforeHeaders = false;
    size_t stallAfter = std::string::npos;
    HANDLE resume = nullptr;
};

struct HttpRequestLog {
    std::string requestLine;
    std::string headers{};  // raw header lines
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Route(const std::string& path, HttpRoute route);
    unsigned short Port() const { return port_; }
    std::string Url(const std::string& path) const;
    std::vector<HttpRequestLog> Requests();
    // Signalled once the server has sent the first block of a gated route.
    HANDLE FirstBlockSent() const { return firstBlock_.Handle(); }
    // Signalled once an answer has gone silent at its stall.
    HANDLE Stalled() const { return stalled_.Handle(); }
    // Signalled once an answer has sent its whole body.
    HANDLE BodySent() const { return bodySent_.Handle(); }
    // The three signals above are the server's, not a route's: a test that
    // waits for one of them more than once resets them in between.
    void ResetSignals();
    // Connections still being served (answering, stalled, or waiting for the
    // client to close). Those that have ended are joined first, so 0 means
    // that no thread or socket of a connection is left.
    size_t OpenConnections();

private:
    struct TConnection {
        std::thread thread;
        std::atomic<bool> ended{false};
    };

    void Run();
    void Accept();
    void Serve(SOCKET c);
    // Joins the connections that have ended.
    void Reap();

    SOCKET listener_ = INVALID_SOCKET;
    WSAEVENT acceptable_ = WSA_INVALID_EVENT;  // a connection waits to be accepted
    unsigned short port_ = 0;
    // Waits for `h` (when given) or for the server to go; false when it goes.
    bool Hold(HANDLE h) const;

    platform::TEvent firstBlock_{"", true, false};
    platform::TEvent stalled_{"", true, false};
    platform::TEvent bodySent_{"", true, false};
    platform::TEvent closing_{"", true, false};  // the server is going: stalls end
    platform::TEvent ended_{"", false, false};   // a connection has ended: reap it
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::map<std::string, HttpRoute> routes_;
    std::vector<HttpRequestLog> requests_;
    std::mutex connectionsLock_;
    std::list<TConnection> connections_;
    std::thread t_;
};

// A port on 127.0.0.1 on which nothing listens (bound, then closed).
unsigned short UnusedLoopbackPort();

// A socket on 127.0.0.1 that listens but never accepts: the system completes
// the connections, and the client's request is never read nor answered.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::string Url(const std::string& path) const;

private:
    SOCKET s_ = INVALID_SOCKET;
    unsigned short port_ = 0;
};

// Accepts, reads the request and never answers (until the server goes).
inline HttpRoute SilentRoute() {
    HttpRoute r;
    r.stallBeforeHeaders = true;
    return r;
}

// Answers 200 with `body` in blocks of `blockSize`, and goes silent, the
// connection held, after `after` bytes of it (0: right after the headers).
inline HttpRoute StallingRoute(std::string body, size_t after, size_t blockSize = 8192) {
    HttpRoute r;
    r.body = std::move(body);
    r.stallAfter = after;
    r.blockSize = blockSize;
    return r;
}

// Announces `length` bytes, sends `sent` of them at once and then holds: a
// line brings a huge body at its own pace.
inline HttpRoute HugeRoute(long long length, size_t sent) {
    HttpRoute r;
    r.body.assign(64 * 1024, ' ');
    r.announcedLength = length;
    r.endless = true;
    r.stallAfter = sent;
    return r;
}

// A body without a length that never ends.
inline HttpRoute EndlessRoute() {
    HttpRoute r;
    r.body.assign(64 * 1024, ' ');
    r.announceLength = false;
    r.endless = true;
    return r;
}

// An answer that redirects to `location` with `status`.
inline HttpRoute RedirectRoute(int status, const std::string& location) {
    HttpRoute r;
    r.status = status;
    r.body = "<html><body>Moved</body></html>";
    r.contentType = "text/html";
    r.headers = "Location: " + location + "\r\n";
    return r;
}

// The gate a route's answer waits at after its first block. It is opened on
// every path, at the latest when it goes (declare it after the server), so
// that no server thread is left waiting; the server going ends the wait too.
class HttpGate {
public:
    HttpGate() = default;
    ~HttpGate() { Open(); }
    HttpGate(const HttpGate&) = delete;
    HttpGate& operator=(const HttpGate&) = delete;

    HANDLE Handle() const noexcept { return event_.Handle(); }
    void Open() { event_.SetEvent(); }
    // Closed again: answers that reach the gate from now on wait there.
    void Close() { event_.ResetEvent(); }

private:
    platform::TEvent event_{"", true, false};
};

// A route that answers 200 with `body` in blocks of `blockSize` and, after
// the first block, waits at `gate`.
inline HttpRoute GatedRoute(std::string body, const HttpGate& gate, size_t blockSize = 4096) {
    HttpRoute r;
    r.body = std::move(body);
    r.blockSize = blockSize;
    r.gate = gate.Handle();
    return r;
}

}  // namespace testutil
