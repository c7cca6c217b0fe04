#!/usr/bin/env python3
"""Holds many slow or idle connections open against the game web service, as an attacker would:
idle TCP connects that never start TLS, TLS ClientHellos sent one byte at a time, and finished
handshakes whose request head trickles in one byte at a time. A connection the service closes is
opened again at once, so the count stays up for the whole run. Bounded in time.

  usage: slow_clients.py PORT COUNT SECONDS [STATUS_FILE]

Connections come from 127.0.1.1 .. 127.0.1.N (COUNT / 25 addresses) so that the per-client limit
does not simply refuse them; it prints how many were open, opened and closed by the service."""
import errno
import os
import select
import socket
import ssl
import sys
import time

port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
status_file = sys.argv[4] if len(sys.argv) > 4 else None
BYTE_EVERY = 2.0
HEAD = b"POST /gachapon.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + b"X-Pad: " + b"a" * 4000


def client_hello():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    obj = ctx.wrap_bio(incoming, outgoing, server_side=False)
    try:
        obj.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


HELLO = client_hello()
TLS = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
TLS.check_hostname = False
TLS.verify_mode = ssl.CERT_NONE

KINDS = tuple(os.environ.get("SLOW_KINDS", "idle,slow_hello,slow_head").split(","))


class Conn:
    def __init__(self, index):
        self.index = index
        self.kind = KINDS[index % len(KINDS)]
        self.source = "127.0.1.%d" % (1 + index // 25)
        self.sock = None

    def open(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((self.source, 0))
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        self.raw = s
        self.sock = s
        self.sent = 0
        self.next_at = time.monotonic() + BYTE_EVERY
        self.handshaking = self.kind == "slow_head"
        self.wrapped = False

    def fileno(self):
        return self.sock.fileno()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass
        self.sock = None


def main():
    conns = [Conn(i) for i in range(count)]
    opened = closed_by_service = 0
    # Opened over the first two seconds, as attackers arriving one after another would.
    for c in conns:
        c.open()
        opened += 1
        time.sleep(2.0 / count)
    end = time.monotonic() + seconds
    most_open = 0
    next_status = 0.0
    while time.monotonic() < end:
        now = time.monotonic()
        for c in conns:
            if c.sock is not None and c.sock.fileno() < 0:  # closed under us by a failed handshake
                closed_by_service += 1
                c.sock = None
        live = [c for c in conns if c.sock is not None]
        most_open = max(most_open, len(live))
        readable, _, _ = select.select(live, [], [], 0.2)
        for c in readable:
            if c.handshaking:
                continue
            try:
                data = c.sock.recv(4096)
            except (BlockingIOError, ssl.SSLWantReadError, ssl.SSLWantWriteError):
                continue
            except OSError:
                data = b""
            if not data:
                closed_by_service += 1
                c.close()
        for c in conns:
            if c.sock is None:
                c.open()
                opened += 1
                continue
            if c.kind == "slow_head" and c.handshaking:
                try:
                    if not c.wrapped:
                        c.sock = TLS.wrap_socket(c.raw, server_side=False, do_handshake_on_connect=False)
                        c.wrapped = True
                    c.sock.do_handshake()
                    c.handshaking = False
                except (ssl.SSLWantReadError, ssl.SSLWantWriteError, BlockingIOError):
                    pass
                except OSError as e:
                    if e.errno not in (errno.ENOTCONN, errno.EINPROGRESS, errno.EAGAIN):
                        closed_by_service += 1
                        c.close()
                continue
            if c.kind == "idle" or now < c.next_at:
                continue
            c.next_at = now + BYTE_EVERY
            data = HELLO if c.kind == "slow_hello" else HEAD
            if c.sent < len(data):
                try:
                    c.sock.send(data[c.sent : c.sent + 1])
                    c.sent += 1
                except (BlockingIOError, ssl.SSLWantReadError, ssl.SSLWantWriteError):
                    pass
                except OSError:
                    closed_by_service += 1
                    c.close()
        if status_file and now >= next_status:
            next_status = now + 1.0
            with open(status_file + ".tmp", "w") as f:
                f.write("%d\n" % sum(1 for c in conns if c.sock is not None))
            os.replace(status_file + ".tmp", status_file)
    print("slow clients: %d held open at most, %d connections opened, %d closed by the service" %
          (most_open, opened, closed_by_service))


main()
