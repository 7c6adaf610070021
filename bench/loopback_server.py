#!/usr/bin/env python3
"""Loopback HTTP server for the download measurements (127.0.0.1, port 0).

  /slow?seconds=S&blocks=N   an XML document sent in N blocks spread over S s
  /big?mb=M                  M MB of XML-ish bytes, sent as fast as possible

Prints the chosen port on its first line, then serves until killed.
"""
import http.server
import socketserver
import sys
import time
import urllib.parse

_cache = {}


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
        else:
            self.send_error(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    srv = Server(("127.0.0.1", 0), Handler)
    print(srv.server_address[1], flush=True)
    big_body(int(sys.argv[1]) if len(sys.argv) > 1 else 64)
    srv.serve_forever()
