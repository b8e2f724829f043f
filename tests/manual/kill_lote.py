#!/usr/bin/python3
"""Kills the real program with SIGKILL at random moments of batches and counts what a local
mail server received: every stored message must arrive once, except that the message in
flight at a kill (handed to the server, its acceptance not yet seen by the program) may
arrive twice; and every message the server took has its entry in the send log, one for each
time it was taken at most.

Runs the program in a temporary folder on a virtual screen of its own (Xvfb -displayfd),
with a servidor.ini that points it at an aiosmtpd server on 127.0.0.1. Each round starts
the program, presses "Enviar Alm." and kills the program after a random time; between
rounds a few new messages may be added to the store. A last round lets the batch finish.

Usage: /usr/bin/python3 tests/manual/kill_lote.py build/bin/pulsara [--kills 100] [--seed N]
Not part of ctest: it takes several minutes.
"""
import argparse
import asyncio
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

from aiosmtpd.controller import Controller

RECORD = 212


def record(dest, text):
    r = bytearray(RECORD)
    d = dest.encode('cp1252')
    t = text.encode('cp1252')
    r[0] = len(d)
    r[1:1 + len(d)] = d
    r[51] = len(t)
    r[52:52 + len(t)] = t
    return bytes(r)


class Recorder:
    """Keeps every message in the order the server took it; the reply to the end of the
    data comes after a random short wait, so some kills fall between the two."""

    def __init__(self, max_delay):
        self.lock = threading.Lock()
        self.deliveries = []  # (time, text)
        self.max_delay = max_delay

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        m = re.search(rb'kill-\d{5}', envelope.original_content or envelope.content)
        with self.lock:
            self.deliveries.append((time.monotonic(), m.group(0).decode() if m else '?'))
        if self.max_delay > 0:
            await asyncio.sleep(random.uniform(0, self.max_delay))
        return '250 OK'


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '1280x1024x24',
                             '-nolisten', 'tcp'], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(r, 16)
        if not chunk:
            raise SystemExit('Xvfb did not start')
        number += chunk
    os.close(r)
    return xvfb, ':' + number.decode().strip()


def find_window(env, pid, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(pid),
                              '--name', r'^Pulsara V4\.5$'],
                             env=env, capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.05)
    return None


def client_offset(env, wid):
    """Where the toolbar starts: the main window's client area is below its menu bar, and
    the window's height is the menu bar, the client and the status bar."""
    out = subprocess.run(['xwininfo', '-id', wid], env=env, capture_output=True,
                         text=True).stdout
    return int(re.search(r'Height: (\d+)', out).group(1))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('program')
    ap.add_argument('--kills', type=int, default=100)
    ap.add_argument('--seed', type=int, default=None)
    ap.add_argument('--initial', type=int, default=20, help='messages stored at the start')
    ap.add_argument('--max-wait', type=float, default=7.0,
                    help='longest time from the press to the kill, in seconds')
    ap.add_argument('--max-delay', type=float, default=0.3,
                    help='longest wait of the server before accepting a message')
    ap.add_argument('--keep', action='store_true', help='keep the temporary folder')
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    random.seed(seed)
    program = os.path.abspath(args.program)

    folder = tempfile.mkdtemp(prefix='pulsara-kill-')
    home = os.path.join(folder, 'home')
    work = os.path.join(folder, 'trabajo')
    os.makedirs(home)
    os.makedirs(work)

    recorder = Recorder(args.max_delay)
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        port = s.getsockname()[1]
    controller = Controller(recorder, hostname='127.0.0.1', port=port)
    controller.start()

    with open(os.path.join(work, 'sms.ini'), 'wb') as f:
        f.write('127.0.0.1\r\nkill\r\nKill Loop\r\nkill@example.org\r\nSin Compañia\r\n'
                'Verdadero\r\n12639424\r\n'.encode('cp1252'))
    with open(os.path.join(work, 'servidor.ini'), 'w') as f:
        f.write('[servidor]\npuerto=%d\nseguridad=ninguna\nautenticacion=false\n' % port)

    stored = []

    def add_messages(n):
        with open(os.path.join(work, 'almacen.txt'), 'ab') as f:
            for _ in range(n):
                text = 'kill-%05d' % (len(stored) + 1)
                stored.append(text)
                f.write(record('dest@example.org', text))

    add_messages(args.initial)

    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=home + '/.config',
               XDG_DATA_HOME=home + '/.local/share', QT_QPA_PLATFORM='xcb')
    env.pop('DBUS_SESSION_BUS_ADDRESS', None)
    kills = []  # times of the kills
    rounds = 0
    try:
        def run_round(kill_after):
            proc = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            wid = find_window(env, proc.pid)
            if wid is None:
                proc.kill()
                proc.wait()
                raise SystemExit('no window')
            time.sleep(0.3)
            height = client_offset(env, wid)
            # "Enviar Alm." is the third toolbar button, 193 to 289 across, 29 high, right
            # under the menu bar; the client area is 200 high plus the status bar.
            if not os.path.exists(os.path.join(work, 'almacen.txt')):
                proc.kill()
                proc.wait()
                return False
            bar = height - 200 - 20
            subprocess.run(['xdotool', 'mousemove', '--window', wid, '241', str(bar + 14),
                            'click', '1'], env=env)
            if kill_after is None:
                # Let the batch finish: the store goes once every message went.
                end = time.monotonic() + 30 + 2 * len(stored)
                while time.monotonic() < end and os.path.exists(os.path.join(work, 'almacen.txt')):
                    time.sleep(0.2)
                time.sleep(4)
                proc.kill()
                proc.wait()
                return True
            time.sleep(kill_after)
            proc.send_signal(signal.SIGKILL)
            kills.append(time.monotonic())
            proc.wait()
            return True

        while len(kills) < args.kills:
            if random.random() < 0.5:
                add_messages(random.randint(1, 4))
            run_round(random.uniform(0, args.max_wait))
            rounds += 1
            print('\rkills %d, delivered %d, stored so far %d' %
                  (len(kills), len(recorder.deliveries), len(stored)), end='', flush=True)
        print()
        run_round(None)
        rounds += 1
    finally:
        xvfb.terminate()
        xvfb.wait()
        controller.stop()

    # Every delivery of a message after its first must follow a kill for which that message
    # was the last one the server took: the one in flight.
    deliveries = sorted(recorder.deliveries)
    in_flight = set()
    for k in kills:
        before = [i for i, (t, _) in enumerate(deliveries) if t < k]
        if before:
            in_flight.add(before[-1])
    last_seen = {}
    duplicates = 0
    excused = 0
    for i, (t, text) in enumerate(deliveries):
        if text in last_seen:
            duplicates += 1
            if last_seen[text] in in_flight:
                excused += 1
        last_seen[text] = i
    lost = [m for m in stored if m not in last_seen]
    left = sorted(os.listdir(work))
    # Every message the server took has its entry in the send log; a message taken twice
    # may have one or two, and none has more entries than deliveries.
    lines = {}
    log = os.path.join(work, 'mensajes.log')
    if os.path.isfile(log):
        with open(log, 'rb') as f:
            for m in re.finditer(r' envio el siguiente mensaje a [^\r\n]*:\r\n(kill-\d{5})\r\n',
                                 f.read().decode('cp1252')):
                lines[m.group(1)] = lines.get(m.group(1), 0) + 1
    taken = {}
    for _, text in deliveries:
        taken[text] = taken.get(text, 0) + 1
    unlogged = sorted(m for m in taken if lines.get(m, 0) == 0)
    overlogged = sorted(m for m in lines if lines[m] > taken.get(m, 0))
    print('seed %d, rounds %d, kills %d, messages stored %d, deliveries %d' %
          (seed, rounds, len(kills), len(stored), len(deliveries)))
    print('duplicate deliveries %d: in flight at a kill %d, beyond that %d' %
          (duplicates, excused, duplicates - excused))
    print('lost messages %d%s' % (len(lost), (': ' + ' '.join(lost[:10])) if lost else ''))
    print('log entries %d; delivered messages without one %d%s; with more entries than '
          'deliveries %d%s' %
          (sum(lines.values()), len(unlogged), (': ' + ' '.join(unlogged[:10])) if unlogged else '',
           len(overlogged), (': ' + ' '.join(overlogged[:10])) if overlogged else ''))
    print('left in the folder: %s' % ' '.join(left))
    if args.keep:
        print('folder kept: %s' % folder)
    else:
        shutil.rmtree(folder, ignore_errors=True)
    ok = duplicates == excused and not lost and not unlogged and not overlogged and \
        'almacen.txt' not in left and \
        'enviando.txt' not in left and 'temporal.txt' not in left
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
