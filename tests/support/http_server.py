#!/usr/bin/python3
"""Loopback HTTP server for the tests.

Listens on 127.0.0.1 on a free port, prints the port on stdout once it listens and runs until
its stdin closes. Every request goes to the record file as one JSON object a line:
  {"type": "request", "method": ..., "path": ..., "headers": [[name, value], ...],
   "body": base64}
It answers every request with --status (default 200) and --body, or with --drop closes the
connection without answering. With --endless it announces a body of 10^12 bytes and sends
bytes until the client closes; with --stall it announces that body and sends none of it.
With --cert and --key it speaks HTTPS with that certificate.
"""
import argparse
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from recording import Recorder, b64


def make_handler(options, recorder):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            recorder.write(type="request", method=self.command, path=self.path,
                           headers=[[k, v] for k, v in self.headers.items()], body=b64(body))
            if options.drop:
                self.close_connection = True
                return
            if options.endless or options.stall:
                self.send_response(options.status)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(10 ** 12))
                self.end_headers()
                self.wfile.flush()
                chunk = b"x" * 65536
                try:
                    while True:
                        if options.endless:
                            self.wfile.write(chunk)
                        elif self.rfile.read(1) == b"":
                            return
                except (ConnectionError, OSError):
                    return
            answer = options.body.encode("utf-8")
            self.send_response(options.status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        do_POST = do_GET = do_PUT = handle_any

        def log_message(self, *args):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--body", default="OK")
    parser.add_argument("--drop", action="store_true")
    parser.add_argument("--endless", action="store_true")
    parser.add_argument("--stall", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()
    recorder = Recorder(options.record)
    server = ThreadingHTTPServer(("127.0.0.1", 0),
                                 make_handler(options, recorder))
    server.daemon_threads = True
    if options.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.cert, options.key)
        # A client that refuses the certificate fails its own handshake; the server goes on.
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.buffer.read()
    server.shutdown()


if __name__ == "__main__":
    main()
