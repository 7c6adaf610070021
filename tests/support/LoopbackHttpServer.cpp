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

bool SendAll(SOCKET c, const char* p, size_t n) {
    while (n > 0) {
        const int k = send(c, p, static_cast<int>(std::min<size_t>(n, 1 << 20)), 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = BindLoopback(port_);
    listen(listener_, 16);
    t_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop_ = true;
    closesocket(listener_);  // wakes the accept
    t_.join();
    for (std::thread& w : workers_) w.join();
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

void LoopbackHttpServer::Run() {
    while (!stop_) {
        SOCKET c = accept(listener_, nullptr, nullptr);
        if (c == INVALID_SOCKET) break;
        // One thread per connection: a gated answer must not hold up others.
        workers_.emplace_back([this, c] { Serve(c); });
    }
}

void LoopbackHttpServer::Serve(SOCKET c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos) {
        const int k = recv(c, buf, sizeof buf, 0);
        if (k <= 0) {
            closesocket(c);
            return;
        }
        req.append(buf, static_cast<size_t>(k));
    }
    DWORD timeout = 5000;  // a client that keeps the connection must not hold the server
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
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
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    if (r.announceLength) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool ok = SendAll(c, head.data(), head.size());
    const size_t limit = std::min(r.body.size(), r.cutAfter);
    size_t sent = 0;
    bool first = true;
    while (ok && sent < limit) {
        const size_t n = std::min(r.blockSize, limit - sent);
        ok = SendAll(c, r.body.data() + sent, n);
        sent += n;
        if (first) {
            first = false;
            firstBlock_.SetEvent();
            if (r.gate) WaitForSingleObject(r.gate, 30000);
        }
        if (r.pauseMs && sent < limit) Sleep(r.pauseMs);
    }
    if (r.cutAfter != std::string::npos) {
        // A reset instead of an orderly close: the peer sees a broken transfer.
        linger l{1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    } else {
        shutdown(c, SD_SEND);
        // Let the client read everything before the socket goes.
        while (recv(c, buf, sizeof buf, 0) > 0) {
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

}  // namespace testutil
