#include "LoopbackHttpServer.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <stdexcept>

namespace testutil {
namespace {

struct WinsockInit {
    WinsockInit() {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
};

void EnsureWinsock() { static WinsockInit init; }

SOCKET BindLoopback(unsigned short& port) {
    EnsureWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        throw std::runtime_error("bind failed");
    }
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

// Sends everything, unless the server stops first: the socket is made
// non-blocking meanwhile, so a client that reads nothing (one given up while
// it waited) cannot hold a server thread in send for good.
bool SendAll(SOCKET c, const char* p, size_t n, const std::atomic<bool>& stop) {
    u_long nonBlocking = 1;
    ioctlsocket(c, FIONBIO, &nonBlocking);
    bool ok = true;
    while (n > 0 && ok) {
        const int k = send(c, p, static_cast<int>(std::min<size_t>(n, 1 << 20)), 0);
        if (k > 0) {
            p += k;
            n -= static_cast<size_t>(k);
        } else if (k == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK && !stop) {
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(c, &writable);
            timeval tick{0, 100 * 1000};
            select(0, nullptr, &writable, nullptr, &tick);
        } else {
            ok = false;
        }
    }
    nonBlocking = 0;
    ioctlsocket(c, FIONBIO, &nonBlocking);
    return ok;
}

// True once `c` has something to read (or its end), within timeoutMs.
bool Readable(SOCKET c, DWORD timeoutMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(c, &readable);
    timeval t{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &t) > 0;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = BindLoopback(port_);
    listen(listener_, 16);
    // The accept thread sleeps until a connection waits, one has ended, or
    // the server goes; the listener is non-blocking from here on.
    acceptable_ = WSACreateEvent();
    if (acceptable_ == WSA_INVALID_EVENT || WSAEventSelect(listener_, acceptable_, FD_ACCEPT) != 0) {
        if (acceptable_ != WSA_INVALID_EVENT) WSACloseEvent(acceptable_);
        closesocket(listener_);
        throw std::runtime_error("cannot watch the listener");
    }
    t_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop_ = true;
    closing_.SetEvent();  // ends the accept thread, the stalls and the gates
    t_.join();
    for (TConnection& c : connections_) c.thread.join();
    closesocket(listener_);
    WSACloseEvent(acceptable_);
}

void LoopbackHttpServer::Route(const std::string& path, HttpRoute route) {
    std::lock_guard<std::mutex> lock(m_);
    routes_[path] = std::move(route);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequestLog> LoopbackHttpServer::Requests() {
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
}

void LoopbackHttpServer::ResetSignals() {
    firstBlock_.ResetEvent();
    stalled_.ResetEvent();
    bodySent_.ResetEvent();
}

size_t LoopbackHttpServer::OpenConnections() {
    Reap();
    std::lock_guard<std::mutex> lock(connectionsLock_);
    return connections_.size();
}

void LoopbackHttpServer::Run() {
    const HANDLE wake[] = {closing_.Handle(), acceptable_, ended_.Handle()};
    for (;;) {
        const DWORD w = WaitForMultipleObjects(3, wake, FALSE, INFINITE);
        if (w == WAIT_OBJECT_0 + 1) {
            WSAResetEvent(acceptable_);
            Accept();
        } else if (w == WAIT_OBJECT_0 + 2) {
            Reap();
        } else {
            return;
        }
    }
}

void LoopbackHttpServer::Accept() {
    for (;;) {
        const SOCKET c = accept(listener_, nullptr, nullptr);
        if (c == INVALID_SOCKET) return;  // none left waiting
        // An accepted socket inherits the listener's event selection and its
        // non-blocking mode; the answer is written with plain blocking calls.
        WSAEventSelect(c, nullptr, 0);
        u_long blocking = 0;
        ioctlsocket(c, FIONBIO, &blocking);
        // One thread per connection: a gated answer must not hold up others.
        std::lock_guard<std::mutex> lock(connectionsLock_);
        TConnection& k = connections_.emplace_back();
        try {
            k.thread = std::thread([this, c, &k] {
                Serve(c);
                k.ended = true;
                ended_.SetEvent();
            });
        } catch (...) {
            connections_.pop_back();
            closesocket(c);
        }
    }
}

void LoopbackHttpServer::Reap() {
    // A connection that has ended has nothing left to do but return, so the
    // join is short; the list stays put for the threads still running.
    std::lock_guard<std::mutex> lock(connectionsLock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->ended) {
            it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

bool LoopbackHttpServer::Hold(HANDLE h) const {
    const HANDLE both[] = {closing_.Handle(), h};
    return WaitForMultipleObjects(h ? 2 : 1, both, FALSE, INFINITE) != WAIT_OBJECT_0;
}

void LoopbackHttpServer::Serve(SOCKET c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos) {
        const int k = Readable(c, 100) ? recv(c, buf, sizeof buf, 0) : (stop_ ? 0 : -2);
        if (k == -2) continue;
        if (k <= 0) {
            closesocket(c);
            return;
        }
        req.append(buf, static_cast<size_t>(k));
    }
    const size_t eol = req.find("\r\n");
    HttpRequestLog log{req.substr(0, eol), req.substr(eol + 2, req.find("\r\n\r\n") - eol - 2)};
    const size_t sp1 = log.requestLine.find(' ');
    const size_t sp2 = log.requestLine.find(' ', sp1 + 1);
    const std::string path = log.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    HttpRoute r;
    {
        std::lock_guard<std::mutex> lock(m_);
        requests_.push_back(log);
        auto it = routes_.find(path);
        if (it != routes_.end())
            r = it->second;
        else
            r = HttpRoute{404, "<html><body>Not here</body></html>", "text/html"};
    }
    // Silence from here on, until released or the server goes.
    const auto stall = [&] {
        stalled_.SetEvent();
        return Hold(r.resume);
    };
    bool ok = !r.stallBeforeHeaders || stall();
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    if (r.announcedLength >= 0)
        head += "Content-Length: " + std::to_string(r.announcedLength) + "\r\n";
    else if (r.announceLength && !r.endless)
        head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += r.headers;
    head += "Connection: close\r\n\r\n";
    ok = ok && SendAll(c, head.data(), head.size(), stop_);
    const size_t limit = std::min(r.body.size(), r.cutAfter);
    size_t sent = 0, offset = 0;
    bool first = true;
    while (ok && !stop_ && (r.endless ? !r.body.empty() : sent < limit)) {
        if (sent == r.stallAfter && !stall()) break;
        size_t n = std::min(r.blockSize, r.body.size() - offset);
        if (!r.endless) n = std::min(n, limit - sent);
        if (r.stallAfter > sent) n = std::min(n, r.stallAfter - sent);
        ok = SendAll(c, r.body.data() + offset, n, stop_);
        sent += n;
        offset = (offset + n) % r.body.size();
        if (first) {
            first = false;
            firstBlock_.SetEvent();
            if (r.gate) Hold(r.gate);
        }
        if (r.pauseMs && (r.endless || sent < limit)) Sleep(r.pauseMs);
    }
    if (ok && !r.endless && sent == limit && r.stallAfter == limit) ok = stall();
    if (ok && !r.endless && sent == r.body.size()) bodySent_.SetEvent();
    if (r.cutAfter != std::string::npos) {
        // A reset instead of an orderly close: the peer sees a broken transfer.
        linger l{1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    } else {
        shutdown(c, SD_SEND);
        // Let the client read everything before the socket goes; a client
        // that keeps the connection must not hold the server for long.
        for (int waited = 0; waited < 5000 && !stop_; waited += 100) {
            if (Readable(c, 100) && recv(c, buf, sizeof buf, 0) <= 0) break;
        }
    }
    closesocket(c);
}

unsigned short UnusedLoopbackPort() {
    unsigned short port = 0;
    SOCKET s = BindLoopback(port);
    closesocket(s);
    return port;
}

SilentListener::SilentListener() {
    s_ = BindLoopback(port_);
    listen(s_, 16);
}

SilentListener::~SilentListener() { closesocket(s_); }

std::string SilentListener::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testutil
