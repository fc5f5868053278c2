#!/usr/bin/env python3
"""A loopback HTTP server that misbehaves on request, for the engine's failure paths.

GET /f/<name>?<options> serves <root>/<name>, honouring "Range: bytes=N-", changed by:
  drop=N       the first request of this address sends N body bytes, then closes the connection
  stall=N      the first request sends N body bytes, then sends nothing more (up to 20 s)
  norange=1    answers 200 with the whole file whatever the Range
  fail=C:K     the first K requests of this address answer status C with an error body
  retry=S      a Retry-After: S header on those failures
  status=C     every request answers status C with an error body
  chunked=1    sends the body in chunks, without saying its length
A request for another origin (a proxy request) is served the same way and logged as proxied.
Each --tls CERT KEY PORT_FILE serves the same over TLS on a port of its own, logging each connection.
GET /_log returns one line per earlier request ("path|range|proxied") and clears the log.
"""
import argparse
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
counts = {}
log = []


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def error_reply(self, code, retry=None):
        body = ("ERRCODE=%d&ERRMSG=Failure+number+%d\n" % (code, code)).encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        if retry is not None:
            self.send_header("Retry-After", retry)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        target = self.path
        # A proxy request names another origin: in the request line, or at least in Host.
        host = self.headers.get("Host", "")
        port = self.server.server_address[1]
        proxied = target.startswith("http://") or host not in ("127.0.0.1:%d" % port, "localhost:%d" % port)
        if target.startswith("http://"):
            target = "/" + target.split("/", 3)[3] if target.count("/") >= 3 else "/"
        if target == "/_log":
            with lock:
                body = "".join(line + "\n" for line in log).encode()
                log.clear()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        rng = self.headers.get("Range", "")
        with lock:
            log.append("%s|%s|%d" % (target, rng, proxied))
            counts[target] = counts.get(target, 0) + 1
            number = counts[target]
        url = urllib.parse.urlsplit(target)
        opts = dict(urllib.parse.parse_qsl(url.query))
        if not url.path.startswith("/f/"):
            return self.error_reply(404)
        if "status" in opts:
            return self.error_reply(int(opts["status"]))
        if "fail" in opts:
            code, times = opts["fail"].split(":")
            if number <= int(times):
                return self.error_reply(int(code), opts.get("retry"))
        name = os.path.basename(url.path[3:])
        try:
            with open(os.path.join(self.server.root, name), "rb") as f:
                data = f.read()
        except OSError:
            return self.error_reply(404)
        start = 0
        if rng.startswith("bytes=") and rng.endswith("-") and "norange" not in opts:
            start = int(rng[6:-1])
            if start >= len(data):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % len(data))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        else:
            self.send_response(200)
        body = data[start:]
        if "chunked" in opts:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(body), 30000):
                piece = body[at:at + 30000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        cut = None
        if number == 1 and "drop" in opts:
            cut = int(opts["drop"])
        if number == 1 and "stall" in opts:
            cut = int(opts["stall"])
        if cut is None:
            self.wfile.write(body)
            return
        self.wfile.write(body[:cut])
        self.wfile.flush()
        if "stall" in opts:
            self.connection.settimeout(20)
            try:
                self.connection.recv(1)  # returns when the client goes away
            except OSError:
                pass
        self.connection.shutdown(socket.SHUT_RDWR)
        self.close_connection = True


class TlsServer(ThreadingHTTPServer):
    """The same server behind TLS; every connection it accepts is logged, handshake or not."""

    def get_request(self):
        sock, addr = self.socket.accept()
        with lock:
            log.append("tls|connect|0")
        sock.settimeout(10)
        return self.context.wrap_socket(sock, server_side=True), addr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=900)
    parser.add_argument("--tls", nargs=3, action="append", default=[], metavar=("CERT", "KEY", "PORT_FILE"))
    args = parser.parse_args()
    for cert, key, port_file in args.tls:
        tls = TlsServer(("127.0.0.1", 0), Handler)
        tls.daemon_threads = True
        tls.root = args.root
        tls.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.context.load_cert_chain(cert, key)
        threading.Thread(target=tls.serve_forever, daemon=True).start()
        with open(port_file, "w") as f:
            f.write(str(tls.server_address[1]))
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    # Never outlives its test run, even when nobody stops it.
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
