"""Minimal Standard MIDI File writer and reader (format 1), standard library only."""

import struct

TPQ = 480


def _vlq(value):
    """Variable-length quantity as used for delta times and meta lengths."""
    if value < 0:
        raise ValueError("negative delta time")
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    """A list of timed events; each event is (tick, order, bytes)."""

    def __init__(self, name=None):
        self.events = []
        if name:
            data = name.encode("latin-1", "replace")
            self.meta(0, 0x03, data)

    def add(self, tick, data, order=5):
        # order breaks ties at one tick: meta first, controllers, note-offs, then note-ons
        self.events.append((int(tick), order, bytes(data)))

    def meta(self, tick, kind, data, order=0):
        self.add(tick, bytes([0xFF, kind]) + _vlq(len(data)) + data, order)

    def tempo(self, tick, bpm):
        usec = int(round(60_000_000 / bpm))
        self.meta(tick, 0x51, usec.to_bytes(3, "big"))

    def time_signature(self, tick, num, den_pow=2):
        self.meta(tick, 0x58, bytes([num, den_pow, 24, 8]))

    def program(self, tick, ch, prog):
        self.add(tick, [0xC0 | ch, prog], 1)

    def cc(self, tick, ch, ctl, val):
        self.add(tick, [0xB0 | ch, ctl, val], 1)

    def note(self, tick, dur, ch, pitch, vel):
        if dur <= 0:
            raise ValueError("note without length")
        self.add(tick, [0x90 | ch, pitch, vel], 6)
        self.add(tick + dur, [0x80 | ch, pitch, 0], 3)

    def encode(self, end_tick=None):
        evs = sorted(self.events, key=lambda e: (e[0], e[1]))
        last = evs[-1][0] if evs else 0
        if end_tick is not None:
            last = max(last, end_tick)
        body = bytearray()
        now = 0
        for tick, _, data in evs:
            body += _vlq(tick - now) + data
            now = tick
        body += _vlq(last - now) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def write(path, tracks, tpq=TPQ, end_tick=None):
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), tpq)
    for t in tracks:
        data += t.encode(end_tick)
    with open(path, "wb") as f:
        f.write(data)


class TempoMap:
    """Tick <-> seconds for a list of (tick, bpm) changes."""

    def __init__(self, changes, tpq=TPQ):
        self.tpq = tpq
        changes = sorted(changes)
        if not changes or changes[0][0] != 0:
            changes = [(0, 120.0)] + changes
        self.points = []  # (tick, sec, sec_per_tick)
        sec = 0.0
        prev_tick, prev_spt = 0, None
        for tick, bpm in changes:
            if prev_spt is not None:
                sec += (tick - prev_tick) * prev_spt
            spt = 60.0 / bpm / tpq
            self.points.append((tick, sec, spt))
            prev_tick, prev_spt = tick, spt

    def sec(self, tick):
        p = self.points[0]
        for q in self.points:
            if q[0] <= tick:
                p = q
            else:
                break
        return p[1] + (tick - p[0]) * p[2]

    def tick(self, sec):
        p = self.points[0]
        for q in self.points:
            if q[1] <= sec:
                p = q
            else:
                break
        return p[0] + (sec - p[1]) / p[2]


class ParseError(Exception):
    pass


def read(path, max_bytes=16 << 20):
    """Parse a MIDI file: returns (tpq, tracks), each track a list of
    (tick, kind, data) where kind is 'on', 'off', 'tempo' or 'other'.
    Bounded: refuses files over max_bytes and malformed chunks."""
    with open(path, "rb") as f:
        raw = f.read(max_bytes + 1)
    if len(raw) > max_bytes:
        raise ParseError("file too large")
    if raw[:4] != b"MThd" or len(raw) < 14:
        raise ParseError("not a MIDI file")
    hlen, fmt, ntrk, div = struct.unpack(">IHHH", raw[4:14])
    if div & 0x8000:
        raise ParseError("SMPTE time division not supported")
    pos = 8 + hlen
    tracks = []
    for _ in range(ntrk):
        if raw[pos:pos + 4] != b"MTrk":
            raise ParseError("missing track chunk at %d" % pos)
        (tlen,) = struct.unpack(">I", raw[pos + 4:pos + 8])
        data = raw[pos + 8:pos + 8 + tlen]
        if len(data) != tlen:
            raise ParseError("truncated track")
        pos += 8 + tlen
        tracks.append(_parse_track(data))
    return div, tracks


def _parse_track(data):
    i, tick, status, out = 0, 0, None, []

    def vlq():
        nonlocal i
        v = 0
        for _ in range(4):
            if i >= len(data):
                raise ParseError("truncated delta")
            b = data[i]
            i += 1
            v = (v << 7) | (b & 0x7F)
            if not b & 0x80:
                return v
        raise ParseError("bad variable-length number")

    while i < len(data):
        tick += vlq()
        if i >= len(data):
            raise ParseError("truncated event")
        b = data[i]
        if b == 0xFF:
            kind = data[i + 1]
            i += 2
            n = vlq()
            payload = data[i:i + n]
            i += n
            if kind == 0x51 and n == 3:
                out.append((tick, "tempo", int.from_bytes(payload, "big")))
            elif kind == 0x2F:
                out.append((tick, "end", None))
                break
            continue
        if b in (0xF0, 0xF7):
            i += 1
            i += vlq()
            continue
        if b & 0x80:
            status = b
            i += 1
        elif status is None:
            raise ParseError("running status without status")
        hi = status & 0xF0
        n = 1 if hi in (0xC0, 0xD0) else 2
        args = data[i:i + n]
        if len(args) != n:
            raise ParseError("truncated message")
        i += n
        if hi == 0x90 and args[1] > 0:
            out.append((tick, "on", (status & 0x0F, args[0], args[1])))
        elif hi == 0x80 or (hi == 0x90 and args[1] == 0):
            out.append((tick, "off", (status & 0x0F, args[0])))
    return out
