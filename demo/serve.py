#!/usr/bin/env python3
"""Serves a directory over HTTP on 127.0.0.1 at a port the system picks, and
writes that port to a file once it listens. In the XML files it serves, the
text @PORT@ becomes that port, so a directory can point at a channel that
this server answers.

    serve.py DIRECTORY PORTFILE
"""
import functools
import http.server
import os
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def do_GET(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path) or not path.endswith((".xml", ".rdf", ".rss")):
            return super().do_GET()
        with open(path, "rb") as f:
            body = f.read().replace(b"@PORT@", str(self.server.server_address[1]).encode())
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    directory, portfile = sys.argv[1], sys.argv[2]
    handler = functools.partial(QuietHandler, directory=directory)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        tmp = portfile + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % server.server_address[1])
        os.replace(tmp, portfile)
        server.serve_forever()


if __name__ == "__main__":
    main()
