#!/usr/bin/python3
"""Loopback server that plays a fixed dialogue, for faults a real SMTP server never makes.

Listens on 127.0.0.1 on a free port, prints the port on stdout once it listens and runs until
its stdin closes. Each connection plays the steps given as arguments, in order:
  send:TEXT      send TEXT as it is (the test passes real CR LF)
  trickle:TEXT   send TEXT one byte at a time, each byte in its own TCP segment
  repeat:N:TEXT  send TEXT N times
  flood:TEXT     send TEXT again and again until the client closes the connection
  read           wait for one line from the client
  idle:MS        wait MS milliseconds; whatever the client sends meanwhile is recorded also
                 as {"type": "early", "session": n} (it spoke out of turn)
  close          close the connection
When the steps run out the server stays silent and only listens until the client closes.
Everything the client sends goes to the record file as {"type": "wire", "session": n,
"data": base64} lines, after a {"type": "connect", "session": n} line.
"""
import argparse
import asyncio
import itertools
import socket
import sys

from recording import Recorder, b64


async def play(steps, recorder, session, reader, writer):
    recorder.write(type="connect", session=session)
    writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    async def receive(data):
        if data:
            recorder.write(type="wire", session=session,
                           data=b64(data))

    try:
        for step in steps:
            kind, _, text = step.partition(":")
            payload = text.encode("latin-1")
            if kind == "send":
                writer.write(payload)
                await writer.drain()
            elif kind == "repeat":
                count, _, text = text.partition(":")
                payload = text.encode("latin-1")
                for _ in range(int(count)):
                    writer.write(payload)
                    await writer.drain()
            elif kind == "flood":
                chunk = payload * max(1, 65536 // max(1, len(payload)))
                while True:
                    writer.write(chunk)
                    await writer.drain()
            elif kind == "trickle":
                for i in range(len(payload)):
                    writer.write(payload[i:i + 1])
                    await writer.drain()
                    await asyncio.sleep(0.005)
            elif kind == "read":
                line = await reader.readline()
                await receive(line)
                if not line:
                    return
            elif kind == "idle":
                try:
                    data = await asyncio.wait_for(reader.read(4096), int(text) / 1000)
                except asyncio.TimeoutError:
                    data = None
                if data is not None:
                    recorder.write(type="early", session=session)
                    await receive(data)
                    if not data:
                        return
            elif kind == "close":
                writer.close()
                return
            else:
                raise ValueError("unknown step " + step)
        while True:
            data = await reader.read(4096)
            await receive(data)
            if not data:
                return
    except ConnectionError:
        pass
    finally:
        writer.close()


async def serve(options):
    recorder = Recorder(options.record)
    sessions = itertools.count(1)
    loop = asyncio.get_running_loop()
    server = await asyncio.start_server(
        lambda r, w: play(options.steps, recorder, next(sessions), r, w), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.buffer.read)
    server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("steps", nargs="*")
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
