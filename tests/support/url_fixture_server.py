#!/usr/bin/env python3
"""Loopback HTTP(S) server for the URL reader tests.

    url_fixture_server.py ROOT LOG [CERT KEY]

Listens on 127.0.0.1, on a port the system picks, and prints that port on its first output line. It logs every
request (request line, then its header lines, then an empty line) to LOG and answers:

    /<name>                 the file ROOT/<name>; a "Range: bytes=N-" request gets 206 and the bytes from N
    /missing.dv             404 with the body "not here"
    /redirect/file          302 to file:///etc/hostname
    /redirect/gopher        302 to a gopher URL of this server
    /redirect/data          302 to /data.bin
    /loop                   302 to /loop, for ever
    /grow/<name>[?<any>]    the first request sees the first half of the file, later ones all of it
    /trickle/<name>         the file's bytes, 100 at a time every 100 ms
    /hold/<name>            the file ROOT/<name>; when there is none, the request is never answered (the
                            connection stays open until the client goes)
    /huge.bin               a made-up resource of 4 GiB (byte i is i*7 & 255); 64 KiB of any range, then the
                            connection is closed
    /error-page             500 with control characters and a terminal escape in its body
    /short                  announces 100 bytes, sends 10 and closes
    /long                   announces 10 bytes, sends 20
    /malformed              a status line and header lines that are not HTTP
    http://<host>/<path>    (proxy form) a "?location" query gets the bucket location "eu-west-1"; other paths
                            the text "object <path>"

With CERT and KEY the server speaks HTTPS. The server runs until it is killed.
"""
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1]
LOG = sys.argv[2]
LOG_LOCK = threading.Lock()
GROW_SEEN = set()
HUGE_SIZE = 1 << 32
HUGE_SLICE = 65536


def huge_bytes(start, count):
    return bytes(((start + i) * 7) & 0xFF for i in range(count))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def log_request_lines(self):
        with LOG_LOCK, open(LOG, "a", encoding="utf-8", errors="replace") as log:
            log.write(self.requestline + "\n")
            for name, value in self.headers.items():
                log.write(f"{name}: {value}\n")
            log.write("\n")

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def range_start(self):
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and wanted.endswith("-"):
            return int(wanted[6:-1])
        return None

    def serve_bytes(self, data):
        start = self.range_start()
        if start is None:
            self.answer(200, data)
        elif start >= len(data):
            self.answer(416, b"", [("Content-Range", f"bytes */{len(data)}")])
        else:
            self.answer(206, data[start:], [("Content-Range", f"bytes {start}-{len(data) - 1}/{len(data)}")])

    def do_GET(self):
        self.log_request_lines()
        target = urllib.parse.urlsplit(self.path)
        if target.scheme:
            self.proxy_answer(target)
            return
        path = urllib.parse.unquote(target.path)
        if path == "/missing.dv":
            self.answer(404, b"not here")
        elif path.startswith("/redirect/"):
            port = self.server.server_address[1]
            to = {"file": "file:///etc/hostname", "gopher": f"gopher://127.0.0.1:{port}/1", "data": "/data.bin"}
            self.answer(302, b"moved", [("Location", to.get(path[10:], "/"))])
        elif path == "/loop":
            self.answer(302, b"again", [("Location", "/loop")])
        elif path.startswith("/grow/"):
            data = self.read_file(path[6:])
            if self.path not in GROW_SEEN: # a query makes another resource
                GROW_SEEN.add(self.path)
                data = data[: len(data) // 2]
            self.serve_bytes(data)
        elif path.startswith("/trickle/"):
            data = self.read_file(path[9:])
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for at in range(0, len(data), 100):
                    self.wfile.write(data[at : at + 100])
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
        elif path.startswith("/hold/"):
            data = self.read_file(path[6:])
            if data is not None:
                self.serve_bytes(data)
                return
            while True:
                time.sleep(1)
        elif path == "/huge.bin":
            start = self.range_start() or 0
            self.send_response(206 if start else 200)
            if start:
                self.send_header("Content-Range", f"bytes {start}-{HUGE_SIZE - 1}/{HUGE_SIZE}")
            self.send_header("Content-Length", str(HUGE_SIZE - start))
            self.end_headers()
            self.wfile.write(huge_bytes(start, HUGE_SLICE))
            self.close_connection = True
        elif path == "/error-page":
            self.answer(500, b"broken\x1b[31m red\x07\r\nline")
        elif path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.close_connection = True
        elif path == "/long":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"01234567890123456789")
            self.close_connection = True
        elif path == "/malformed":
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: many\r\n\x01\x02 no colon here\r\n\r\nbody")
            self.close_connection = True
        else:
            data = self.read_file(path[1:])
            if data is None:
                self.answer(404, b"no such file")
            else:
                self.serve_bytes(data)

    def proxy_answer(self, target):
        if target.query == "location":
            self.answer(200, b"<?xml version=\"1.0\"?><LocationConstraint>eu-west-1</LocationConstraint>")
        else:
            self.answer(200, ("object " + target.path).encode())

    def read_file(self, name):
        full = os.path.realpath(os.path.join(ROOT, name))
        if not full.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as source:
            return source.read()


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that stops a transfer (a seek, a stop) closes the connection mid-answer


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) >= 5:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
