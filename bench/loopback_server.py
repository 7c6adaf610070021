#!/usr/bin/env python3
"""Loopback HTTP server for the download measurements (127.0.0.1, port 0).

  /slow?seconds=S&blocks=N   an XML document sent in N blocks spread over S s
  /big?mb=M                  M MB of XML-ish bytes, sent as fast as possible
  /file/NAME                 the file NAME of the directory given with
                             --files DIR, sent as fast as possible

  loopback_server.py [MB] [--files DIR] [--log FILE]

With --log, each /file answer appends a line to FILE: the path, the Unix
times at which the request arrived, the last byte was handed to the socket
and the client had read every byte (its socket's receive queue and ours
empty, as /proc/net/tcp tells), and the body's size.

Prints the chosen port on its first line, then serves until killed.
"""
import http.server
import os
import socketserver
import sys
import time
import urllib.parse

_cache = {}
_files = None
_log = None


def _queues(local, remote):
    """The (tx, rx) queues of the TCP socket local -> remote, or None."""
    def key(addr):
        host, port = addr
        return "%08X:%04X" % (int.from_bytes(bytes(map(int, host.split("."))), "little"), port)
    want = (key(local), key(remote))
    with open("/proc/net/tcp") as f:
        for line in f:
            cols = line.split()
            if len(cols) > 4 and (cols[1], cols[2]) == want:
                tx, rx = cols[4].split(":")
                return int(tx, 16), int(rx, 16)
    return None


def _drained(server_end, client_end):
    """Waits until the client has read everything we sent (1 ms looks, 60 s
    at most); returns the Unix time it had."""
    for _ in range(60000):
        ours = _queues(server_end, client_end)
        theirs = _queues(client_end, server_end)
        if (ours is None or ours[0] == 0) and (theirs is None or theirs[1] == 0):
            return time.time()
        time.sleep(0.001)
    return -1.0


def big_body(mb):
    if mb not in _cache:
        line = b"<outline text=\"channel\" description=\"a channel\" xmlUrl=\"http://127.0.0.1/c.rss\"/>\n"
        n = mb * 1024 * 1024
        _cache[mb] = (line * (n // len(line) + 1))[:n]
    return _cache[mb]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        try:
            self.answer()
        except ConnectionError:
            pass  # the client went away (the measurement ends Lookfar mid-download)

    def answer(self):
        url = urllib.parse.urlparse(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/slow":
            seconds = float(q.get("seconds", "10"))
            blocks = int(q.get("blocks", "100"))
            body = b"<catalogue>" + b" " * (blocks * 100) + b"</catalogue>"
            step = (len(body) + blocks - 1) // blocks
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(0, len(body), step):
                self.wfile.write(body[i:i + step])
                self.wfile.flush()
                time.sleep(seconds / blocks)
        elif url.path == "/big":
            body = big_body(int(q.get("mb", "64")))
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif url.path.startswith("/file/") and _files:
            arrived = time.time()
            name = os.path.basename(url.path[len("/file/"):])
            with open(os.path.join(_files, name), "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            written = time.time()
            drained = _drained(self.connection.getsockname(), self.connection.getpeername())
            if _log:
                with open(_log, "a") as f:
                    f.write("%s %.6f %.6f %.6f %d\n" % (url.path, arrived, written, drained, len(body)))
        else:
            self.send_error(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--files" in args:
        i = args.index("--files")
        _files = args[i + 1]
        del args[i:i + 2]
    if "--log" in args:
        i = args.index("--log")
        _log = args[i + 1]
        del args[i:i + 2]
    srv = Server(("127.0.0.1", 0), Handler)
    print(srv.server_address[1], flush=True)
    big_body(int(args[0]) if args else 64)
    srv.serve_forever()
