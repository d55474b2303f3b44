#!/usr/bin/env python3
"""A loopback HTTPS web service for the catalogue tests.

Usage: catalogue_server.py CERT KEY DIR
Prints its port on the first line of its output, then serves until killed.
Every request is appended to DIR/requests.jsonl as one JSON line (method,
path, headers, body). What it answers is read from files the tests write:

  GET  /P/api/v1/catalogue...          DIR/P/liste.json; DIR/P/liste.status
                                       gives another status; DIR/P/muet makes
                                       it never answer
  GET  /P/api/v1/versions...           the same with DIR/P/versions.json
  POST /P/api/v1/catalogue/ID/telecharger
                                       DIR/P/telecharger-ID.json, else 404
  GET  /fichiers/NAME?options          DIR/fichiers/NAME with "Range"
                                       honoured; options: ignore_range=1
                                       (always 200), force206=1 (206 even
                                       without "Range"), stall=N (N bytes,
                                       then silence)
  GET  /redir/N/REST                   302 to /redir/N-1/REST, at 0 to /REST
  GET  /vers-http/REST, /vers-file     302 to http://... or file:///...
"""
import http.server
import json
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse

cert, key, root = sys.argv[1:4]
lock = threading.Lock()


def forever():
    while True:
        time.sleep(3600)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self, body=b""):
        with lock, open(os.path.join(root, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps({"method": self.command, "path": self.path,
                                "headers": {k.lower(): v for k, v in self.headers.items()},
                                "body": body.decode("utf-8", errors="replace")}) + "\n")

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.record(self.rfile.read(length))
        m = re.match(r"^/([^/]+)/api/v1/catalogue/([^/]+)/telecharger$", self.path)
        if m:
            p = os.path.join(root, m.group(1), "telecharger-" + m.group(2) + ".json")
            if os.path.isfile(p):
                with open(p, "rb") as f:
                    return self.answer(200, f.read(), [("Content-Type", "application/json")])
        self.answer(404, b"{}")

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        m = re.match(r"^/([^/]+)/api/v1/(catalogue|versions)$", path)
        if m:
            folder = os.path.join(root, m.group(1))
            name = "liste" if m.group(2) == "catalogue" else "versions"
            if os.path.exists(os.path.join(folder, "muet")):
                forever()
            status = 200
            if os.path.isfile(os.path.join(folder, name + ".status")):
                with open(os.path.join(folder, name + ".status")) as f:
                    status = int(f.read().strip())
            body = b'{"erreur": true}'
            if status == 200:
                with open(os.path.join(folder, name + ".json"), "rb") as f:
                    body = f.read()
            return self.answer(status, body, [("Content-Type", "application/json")])
        m = re.match(r"^/redir/(\d+)/(.*)$", path)
        if m:
            n = int(m.group(1))
            to = "/redir/%d/%s" % (n - 1, m.group(2)) if n > 0 else "/" + m.group(2)
            if url.query:
                to += "?" + url.query
            return self.answer(302, b"", [("Location", to)])
        if path.startswith("/vers-http/"):
            port = self.server.server_address[1]
            return self.answer(302, b"", [("Location", "http://127.0.0.1:%d/%s" % (port, path[len("/vers-http/"):]))])
        if path.startswith("/vers-file"):
            return self.answer(302, b"", [("Location", "file:///etc/hostname")])
        if path.startswith("/fichiers/"):
            p = os.path.join(root, "fichiers", os.path.basename(path))
            if not os.path.isfile(p):
                return self.answer(404, b"absent")
            with open(p, "rb") as f:
                data = f.read()
            start = 0
            rng = self.headers.get("Range")
            if rng and "ignore_range" not in query:
                m = re.match(r"^bytes=(\d+)-$", rng)
                if m:
                    start = int(m.group(1))
            status = 206 if (start > 0 or "force206" in query) else 200
            body = data[start:]
            headers = [("Content-Type", "application/octet-stream")]
            if status == 206:
                headers.append(("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data))))
            if "stall" in query:
                n = int(query["stall"][0])
                self.send_response(status)
                for k, v in headers:
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[:n])
                self.wfile.flush()
                forever()
            return self.answer(status, body, headers)
        self.answer(404, b"absent")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
