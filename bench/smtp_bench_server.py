#!/usr/bin/python3
"""A plain aiosmtpd server for bench_smtp: accepts every mail and keeps nothing.

Listens on 127.0.0.1 on a free port, prints the port once it listens and runs until its
stdin closes."""
import socket
import sys

from aiosmtpd.controller import Controller


class Handler:
    async def handle_DATA(self, server, session, envelope):
        return "250 OK"


def main():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    controller = Controller(Handler(), hostname="127.0.0.1", port=port)
    controller.start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
