#!/usr/bin/python3
"""Loopback HTTP server for the tests.

Listens on 127.0.0.1 on a free port, prints the port on stdout once it listens and runs until
its stdin closes. Every request goes to the record file as one JSON object a line:
  {"type": "request", "method": ..., "path": ..., "headers": [[name, value], ...],
   "body": base64}
It answers every request with --status (default 200) and --body, or with --drop closes the
connection without answering.
"""
import argparse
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
    options = parser.parse_args()
    recorder = Recorder(options.record)
    server = ThreadingHTTPServer(("127.0.0.1", 0),
                                 make_handler(options, recorder))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.buffer.read()
    server.shutdown()


if __name__ == "__main__":
    main()
