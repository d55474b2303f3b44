#!/usr/bin/env python3
"""A loopback HTTPS service for the crash-report upload tests.

Usage: https_server.py CERT KEY LOG
Prints its port on the first line of its output, then serves until killed.
Every request is appended to LOG as one JSON line (method, path, headers,
body). Paths: ".../erreur/..." answers 500, ".../muet/..." never answers,
anything else 201 with a small JSON body.
"""
import http.server
import json
import ssl
import sys
import threading
import time

cert, key, log_path = sys.argv[1:4]
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", errors="replace")
        with lock, open(log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps({"method": "POST", "path": self.path,
                                "headers": {k.lower(): v for k, v in self.headers.items()},
                                "body": body}) + "\n")
        if "/muet/" in self.path:
            time.sleep(60)
            return
        status = 500 if "/erreur/" in self.path else 201
        answer = b'{"ok": true}'
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
