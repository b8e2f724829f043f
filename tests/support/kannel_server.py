#!/usr/bin/python3
"""A real Kannel on loopback for the tests: bearerbox, smsbox and the SMS-centre stand-in
fakesmsc (Debian's kannel and kannel-extras).

Writes a kannel.conf with four free ports in a folder of its own, starts the three programs,
prints the sendsms port on stdout once smsbox answers there, and runs until its stdin closes;
then it stops them. Every message fakesmsc gets goes to the record file as
  {"type": "message", "from": ..., "to": ..., "text": ...}
with the text decoded (UCS-2 or 7-bit as Kannel sent it), and fakesmsc's line as it came in
"line". The sendsms user is --user with --password. Exit status 77: the programs are missing.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from recording import Recorder

BEARERBOX = "/usr/sbin/bearerbox"
SMSBOX = "/usr/sbin/smsbox"
FAKESMSC = "/usr/lib/kannel/test/fakesmsc"
START_SECONDS = 20


def free_ports(count):
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def wait_for_port(port, process):
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def configuration(folder, ports, user, password, cert, key):
    admin, smsbox, smsc, sendsms = ports
    tls_core = f'ssl-server-cert-file = "{cert}"\nssl-server-key-file = "{key}"\n' if cert else ""
    tls_smsbox = "sendsms-port-ssl = true\n" if cert else ""
    return f"""group = core
admin-port = {admin}
admin-interface = 127.0.0.1
admin-password = admin
smsbox-port = {smsbox}
smsbox-interface = 127.0.0.1
box-allow-ip = "127.0.0.1"
admin-allow-ip = "127.0.0.1"
log-file = "{folder}/bearerbox.log"
log-level = 0
access-log = "{folder}/access.log"
store-type = spool
store-location = "{folder}/spool"
{tls_core}
group = smsc
smsc = fake
smsc-id = prueba
port = {smsc}
our-host = 127.0.0.1
connect-allow-ip = "127.0.0.1"

group = smsbox
bearerbox-host = 127.0.0.1
bearerbox-port = {smsbox}
sendsms-port = {sendsms}
sendsms-interface = 127.0.0.1
{tls_smsbox}global-sender = 12345
log-file = "{folder}/smsbox.log"
log-level = 0

group = sendsms-user
username = "{user}"
password = "{password}"
max-messages = 10
concatenation = true
"""


def decode(fields):
    """fakesmsc's message line after "Got message N: ": from, to, then the text, either
    "ucs-2" and the URL-encoded UTF-16BE bytes, or the text itself."""
    sender, to, rest = (fields.split(" ", 2) + ["", ""])[:3]
    if rest.startswith("ucs-2 "):
        raw = urllib.parse.unquote_to_bytes(rest[len("ucs-2 "):].replace("+", "%20"))
        text = raw.decode("utf-16-be", errors="replace")
    elif rest.startswith("text "):
        text = rest[len("text "):]
    else:
        text = rest
    return sender, to, text


def read_messages(stream, recorder):
    for raw in stream:
        line = raw.decode("utf-8", errors="replace").rstrip("\n")
        marker = line.find("Got message ")
        if marker < 0:
            continue
        rest = line[marker:]
        colon = rest.find(": ")
        if colon < 0:
            continue
        fields = rest[colon + 2:].strip()
        if fields.startswith("<") and fields.endswith(">"):
            fields = fields[1:-1]
        sender, to, text = decode(fields)
        recorder.write(type="message", line=line, **{"from": sender}, to=to, text=text)


def stop(processes):
    for process in reversed(processes):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
    for process in reversed(processes):
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()
    for program in (BEARERBOX, SMSBOX, FAKESMSC):
        if not os.access(program, os.X_OK):
            print(f"{program} is not installed", file=sys.stderr)
            sys.exit(77)
    recorder = Recorder(options.record)
    folder = tempfile.mkdtemp(prefix="kannel-")
    os.mkdir(os.path.join(folder, "spool"))
    ports = free_ports(4)
    conf = os.path.join(folder, "kannel.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(configuration(folder, ports, options.user, options.password, options.cert,
                              options.key))
    admin, _, smsc, sendsms = ports
    processes = []
    quiet = subprocess.DEVNULL
    try:
        bearerbox = subprocess.Popen([BEARERBOX, conf], stdout=quiet, stderr=quiet)
        processes.append(bearerbox)
        if not wait_for_port(admin, bearerbox) or not wait_for_port(smsc, bearerbox):
            print("bearerbox did not start", file=sys.stderr)
            sys.exit(1)
        smsbox = subprocess.Popen([SMSBOX, conf], stdout=quiet, stderr=quiet)
        processes.append(smsbox)
        fakesmsc = subprocess.Popen(
            [FAKESMSC, "-H", "127.0.0.1", "-r", str(smsc), "-i", "0.1", "-m", "0",
             "1 2 text x"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL)
        processes.append(fakesmsc)
        threading.Thread(target=read_messages, args=(fakesmsc.stdout, recorder),
                         daemon=True).start()
        if not wait_for_port(sendsms, smsbox):
            print("smsbox did not start", file=sys.stderr)
            sys.exit(1)
        print(sendsms, flush=True)
        sys.stdin.buffer.read()
    finally:
        stop(processes)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
