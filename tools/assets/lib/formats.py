"""Bounded readers for the file formats the game ships: PNG, JPEG, Ogg Vorbis, WAV, MIDI, TrueType.

Each reader takes the whole file as bytes and either returns what the asset check needs
(dimensions, duration, notes, covered characters) or raises FormatError with a reason a person
can act on. No reader trusts a length field: every read is checked against the data first.
Standard library only, so the check runs on a machine that has nothing but python3.
"""

import struct
import zlib


class FormatError(Exception):
    """The file does not decode; the message says where and why."""


class Reader:
    """A cursor over bytes whose every read is bounds-checked."""

    def __init__(self, data, what="file"):
        self.data = data
        self.pos = 0
        self.what = what

    def remaining(self):
        return len(self.data) - self.pos

    def take(self, n, purpose="data"):
        if n < 0 or self.pos + n > len(self.data):
            raise FormatError(
                f"{self.what} truncated: {purpose} needs {n} bytes at offset {self.pos}, "
                f"{self.remaining()} left")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u8(self, purpose="byte"):
        return self.take(1, purpose)[0]

    def be16(self, purpose="16-bit value"):
        return struct.unpack(">H", self.take(2, purpose))[0]

    def be32(self, purpose="32-bit value"):
        return struct.unpack(">I", self.take(4, purpose))[0]

    def le16(self, purpose="16-bit value"):
        return struct.unpack("<H", self.take(2, purpose))[0]

    def le32(self, purpose="32-bit value"):
        return struct.unpack("<I", self.take(4, purpose))[0]


# ---------------------------------------------------------------------------------------------
# PNG

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# colour type -> (allowed bit depths, samples per pixel)
_PNG_COLOUR = {0: ((1, 2, 4, 8, 16), 1), 2: ((8, 16), 3), 3: ((1, 2, 4, 8), 1),
               4: ((8, 16), 2), 6: ((8, 16), 4)}
_PNG_MAX_PIXELS = 64 * 1024 * 1024


def _png_scanline_bytes(width, height, bits_per_pixel, interlaced):
    """Size of the filtered image data that IDAT must inflate to."""
    def rows(w, h):
        if w == 0 or h == 0:
            return 0
        return h * (1 + (w * bits_per_pixel + 7) // 8)
    if not interlaced:
        return rows(width, height)
    total = 0
    # Adam7 passes: (x start, y start, x step, y step)
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                           (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        total += rows((width - x0 + dx - 1) // dx if width > x0 else 0,
                      (height - y0 + dy - 1) // dy if height > y0 else 0)
    return total


def parse_png(data):
    """Return (width, height). Checks the signature, every chunk's bounds and CRC, the IHDR
    fields, the chunk order and that the image data inflates to exactly the expected size."""
    r = Reader(data, "PNG")
    if r.take(8, "signature") != PNG_SIGNATURE:
        raise FormatError("not a PNG: bad signature")
    width = height = None
    expected = None
    idat = bytearray()
    seen_idat = seen_plte = False
    first = True
    while True:
        if r.remaining() == 0:
            raise FormatError("PNG truncated: no IEND chunk")
        start = r.pos
        length = r.be32("chunk length")
        if length > 0x7FFFFFFF:
            raise FormatError(f"PNG chunk at offset {start} has an invalid length {length}")
        ctype = r.take(4, "chunk type")
        if not all(65 <= c <= 90 or 97 <= c <= 122 for c in ctype):
            raise FormatError(f"PNG chunk at offset {start} has an invalid type {ctype!r}")
        body = r.take(length, f"{ctype.decode('ascii')} chunk body")
        crc = r.be32(f"{ctype.decode('ascii')} chunk CRC")
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            raise FormatError(f"PNG {ctype.decode('ascii')} chunk at offset {start} has a bad CRC")
        name = ctype.decode("ascii")
        if first:
            if name != "IHDR":
                raise FormatError(f"PNG first chunk is {name}, not IHDR")
            if length != 13:
                raise FormatError(f"PNG IHDR has length {length}, not 13")
            width, height, depth, colour, comp, filt, interlace = struct.unpack(">IIBBBBB", body)
            if width == 0 or height == 0 or width > 0x7FFFFFFF or height > 0x7FFFFFFF:
                raise FormatError(f"PNG has invalid dimensions {width}x{height}")
            if width * height > _PNG_MAX_PIXELS:
                raise FormatError(f"PNG of {width}x{height} is unreasonably large")
            if colour not in _PNG_COLOUR or depth not in _PNG_COLOUR[colour][0]:
                raise FormatError(f"PNG has invalid colour type {colour} with bit depth {depth}")
            if comp != 0 or filt != 0 or interlace not in (0, 1):
                raise FormatError("PNG IHDR has an unknown compression, filter or interlace method")
            expected = _png_scanline_bytes(width, height, depth * _PNG_COLOUR[colour][1],
                                           interlace == 1)
            first = False
            continue
        if name == "IHDR":
            raise FormatError("PNG has a second IHDR chunk")
        if name == "PLTE":
            seen_plte = True
        elif name == "IDAT":
            if idat and not seen_idat:
                raise FormatError("PNG IDAT chunks are not consecutive")
            seen_idat = True
            idat += body
        elif name == "IEND":
            if r.remaining():
                raise FormatError(f"PNG has {r.remaining()} bytes after IEND")
            break
        elif idat:
            seen_idat = False  # a later IDAT would not be consecutive
        if ctype[0] & 0x20 == 0 and name not in ("IHDR", "PLTE", "IDAT", "IEND"):
            raise FormatError(f"PNG has an unknown critical chunk {name}")
    if not idat:
        raise FormatError("PNG has no IDAT chunk")
    if colour == 3 and not seen_plte:
        raise FormatError("PNG with a palette colour type has no PLTE chunk")
    inflater = zlib.decompressobj()
    try:
        pixels = inflater.decompress(bytes(idat), expected + 1)
    except zlib.error as exc:
        raise FormatError(f"PNG image data does not inflate: {exc}") from None
    if len(pixels) != expected or not inflater.eof:
        raise FormatError(f"PNG image data inflates to {len(pixels)} bytes"
                          f"{'' if inflater.eof else ' (stream incomplete)'}, expected {expected}")
    return width, height


# ---------------------------------------------------------------------------------------------
# JPEG

_JPEG_SOF = {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}


def parse_jpeg(data):
    """Return (width, height). Walks every marker segment with its length, reads the frame
    header for the dimensions, skips entropy-coded data and requires the EOI marker."""
    r = Reader(data, "JPEG")
    if r.take(2, "SOI marker") != b"\xFF\xD8":
        raise FormatError("not a JPEG: no SOI marker")
    size = None
    seen_scan = False
    while True:
        if r.remaining() == 0:
            raise FormatError("JPEG truncated: no EOI marker")
        if r.u8("marker") != 0xFF:
            raise FormatError(f"JPEG: expected a marker at offset {r.pos - 1}")
        marker = r.u8("marker code")
        while marker == 0xFF:  # fill bytes
            marker = r.u8("marker code")
        if marker == 0xD9:
            if size is None:
                raise FormatError("JPEG has no frame header (SOF)")
            if not seen_scan:
                raise FormatError("JPEG has no scan (SOS)")
            return size
        if marker == 0xD8:
            raise FormatError(f"JPEG has a second SOI at offset {r.pos - 2}")
        if marker == 0x01 or 0xD0 <= marker <= 0xD7:
            continue
        if marker == 0x00:
            raise FormatError(f"JPEG: stray byte 0xFF00 at offset {r.pos - 2}")
        seg_len = r.be16("segment length")
        if seg_len < 2:
            raise FormatError(f"JPEG segment 0xFF{marker:02X} has invalid length {seg_len}")
        body = r.take(seg_len - 2, f"segment 0xFF{marker:02X}")
        if marker in _JPEG_SOF:
            if len(body) < 6:
                raise FormatError("JPEG frame header too short")
            _precision, height, width, comps = struct.unpack(">BHHB", body[:6])
            if len(body) != 6 + 3 * comps or comps == 0:
                raise FormatError("JPEG frame header does not match its component count")
            if width == 0 or height == 0:
                raise FormatError(f"JPEG has invalid dimensions {width}x{height}")
            size = (width, height)
        elif marker == 0xDA:
            if size is None:
                raise FormatError("JPEG scan (SOS) comes before the frame header (SOF)")
            seen_scan = True
            # Entropy-coded data runs to the next marker that is neither a stuffed zero nor a
            # restart marker.
            data_view = r.data
            i = r.pos
            n = len(data_view)
            while True:
                i = data_view.find(b"\xFF", i)
                if i < 0 or i + 1 >= n:
                    raise FormatError("JPEG truncated inside scan data: no EOI marker")
                nxt = data_view[i + 1]
                if nxt == 0x00 or 0xD0 <= nxt <= 0xD7 or nxt == 0xFF:
                    i += 1 if nxt == 0xFF else 2
                    continue
                break
            r.pos = i


# ---------------------------------------------------------------------------------------------
# Ogg Vorbis

def _ogg_crc_table():
    table = []
    for i in range(256):
        c = i << 24
        for _ in range(8):
            c = ((c << 1) ^ 0x04C11DB7) if c & 0x80000000 else (c << 1)
        table.append(c & 0xFFFFFFFF)
    return table


_OGG_CRC = _ogg_crc_table()


def ogg_crc_slow(data):
    """The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, not reflected, no pre/post xor)."""
    crc = 0
    for b in data:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ _OGG_CRC[((crc >> 24) ^ b) & 0xFF]
    return crc


_BIT_REVERSE = bytes(int(f"{i:08b}"[::-1], 2) for i in range(256))


def ogg_crc(data):
    """Same value as ogg_crc_slow, computed with zlib: the reflected CRC of the bit-reversed
    bytes is the bit-reversed plain CRC, which keeps whole songs fast to check."""
    raw = zlib.crc32(bytes(data).translate(_BIT_REVERSE), 0xFFFFFFFF) ^ 0xFFFFFFFF
    return int(f"{raw:032b}"[::-1], 2)


def ogg_pages(data):
    """Yield (offset, header_type, granule, serial, sequence, segments, body) for every page,
    checking capture pattern, version, bounds and CRC."""
    r = Reader(data, "Ogg")
    while r.remaining():
        start = r.pos
        if r.take(4, "capture pattern") != b"OggS":
            raise FormatError(f"Ogg page at offset {start} lacks the capture pattern OggS")
        version = r.u8("stream structure version")
        if version != 0:
            raise FormatError(f"Ogg page at offset {start} has unknown version {version}")
        header_type = r.u8("header type")
        granule, serial, sequence, crc = struct.unpack("<qIII", r.take(20, "page header"))
        nseg = r.u8("segment count")
        segments = r.take(nseg, "segment table")
        body = r.take(sum(segments), "page body")
        page = bytearray(data[start:r.pos])
        page[22:26] = b"\0\0\0\0"
        if ogg_crc(page) != crc:
            raise FormatError(f"Ogg page {sequence} at offset {start} has a bad CRC")
        yield start, header_type, granule, serial, sequence, segments, body


def parse_ogg_vorbis(data):
    """Return (sample_rate, channels, seconds). Requires one logical Vorbis stream whose pages
    are complete and in sequence, with the identification, comment and setup headers, ending on
    an end-of-stream page; the duration is the last granule position over the sample rate."""
    packets = []  # the first three packets: the Vorbis headers
    partial = bytearray()
    serial0 = None
    expected_seq = 0
    last_granule = None
    last_flags = 0
    pages = 0
    for offset, flags, granule, serial, seq, segments, body in ogg_pages(data):
        if serial0 is None:
            if not flags & 0x02:
                raise FormatError("Ogg first page is not a beginning-of-stream page")
            serial0 = serial
        elif serial != serial0:
            raise FormatError(f"Ogg page at offset {offset} belongs to a second logical stream")
        elif flags & 0x02:
            raise FormatError(f"Ogg page at offset {offset} restarts the stream")
        if last_flags & 0x04:
            raise FormatError(f"Ogg page at offset {offset} follows the end-of-stream page")
        if seq != expected_seq:
            raise FormatError(f"Ogg page sequence jumps from {expected_seq - 1} to {seq} "
                              f"at offset {offset} (a page is missing)")
        expected_seq = seq + 1
        pages += 1
        if len(packets) < 3:
            if flags & 0x01 and pages == 1:
                raise FormatError("Ogg stream starts with a continued packet")
            pos = 0
            for lace in segments:
                partial += body[pos:pos + lace]
                pos += lace
                if lace < 255:
                    packets.append(bytes(partial))
                    partial = bytearray()
                    if len(packets) == 3:
                        break
        if granule != -1:
            last_granule = granule
        last_flags = flags
    if serial0 is None:
        raise FormatError("empty file: no Ogg pages")
    ident = packets[0] if packets else b""
    if len(ident) < 30 or ident[0] != 1 or ident[1:7] != b"vorbis":
        raise FormatError("Ogg stream is not Vorbis: no Vorbis identification header")
    version, channels, rate = struct.unpack("<IBI", ident[7:16])
    blocksizes, framing = ident[28], ident[29]
    if version != 0:
        raise FormatError(f"Vorbis version {version} is not 0")
    if channels == 0 or rate == 0:
        raise FormatError(f"Vorbis header gives {channels} channels at {rate} Hz")
    b0, b1 = blocksizes & 0x0F, blocksizes >> 4
    if not (6 <= b0 <= b1 <= 13) or not framing & 1:
        raise FormatError("Vorbis identification header has invalid block sizes or framing bit")
    if len(packets) < 3:
        raise FormatError("Ogg stream ends before the three Vorbis headers")
    if packets[1][:7] != b"\x03vorbis":
        raise FormatError("Vorbis comment header missing")
    if packets[2][:7] != b"\x05vorbis":
        raise FormatError("Vorbis setup header missing")
    if not last_flags & 0x04:
        raise FormatError("Ogg stream truncated: the last page is not an end-of-stream page")
    if last_granule is None or last_granule <= 0:
        raise FormatError("Ogg stream holds no audio samples")
    return rate, channels, last_granule / rate


# ---------------------------------------------------------------------------------------------
# WAV

def parse_wav(data):
    """Return a dict with channels, rate, bits, data_offset, data_size and seconds. Walks the
    RIFF chunks with their bounds; requires one fmt chunk of integer PCM before the data chunk."""
    r = Reader(data, "WAV")
    if r.take(4, "RIFF tag") != b"RIFF":
        raise FormatError("not a WAV: no RIFF tag")
    riff_size = r.le32("RIFF size")
    if r.take(4, "WAVE tag") != b"WAVE":
        raise FormatError("not a WAV: RIFF form is not WAVE")
    if riff_size + 8 > len(data):
        raise FormatError(f"WAV truncated: RIFF size says {riff_size + 8} bytes, file has {len(data)}")
    end = riff_size + 8
    fmt = None
    info = None
    while r.pos + 8 <= end:
        start = r.pos
        cid = r.take(4, "chunk id")
        size = r.le32("chunk size")
        if start + 8 + size > end:
            raise FormatError(f"WAV chunk {cid!r} at offset {start} claims {size} bytes, "
                              f"only {end - start - 8} are left")
        body = r.take(size, f"chunk {cid!r}")
        if size & 1 and r.pos < end:
            r.take(1, "pad byte")
        if cid == b"fmt ":
            if fmt is not None:
                raise FormatError("WAV has two fmt chunks")
            if size < 16:
                raise FormatError(f"WAV fmt chunk too short ({size} bytes)")
            tag, channels, rate, byte_rate, align, bits = struct.unpack("<HHIIHH", body[:16])
            fmt = (tag, channels, rate, byte_rate, align, bits)
        elif cid == b"data":
            if fmt is None:
                raise FormatError("WAV data chunk comes before the fmt chunk")
            if info is not None:
                raise FormatError("WAV has two data chunks")
            tag, channels, rate, byte_rate, align, bits = fmt
            if tag != 1:
                raise FormatError(f"WAV format code {tag} is not integer PCM (1)")
            if channels == 0 or rate == 0 or bits == 0 or bits % 8:
                raise FormatError(f"WAV fmt gives {channels} channels, {rate} Hz, {bits} bits")
            if align != channels * bits // 8 or byte_rate != rate * align:
                raise FormatError("WAV fmt block align or byte rate does not match its fields")
            if size % align:
                raise FormatError(f"WAV data size {size} is not a whole number of frames")
            info = {"channels": channels, "rate": rate, "bits": bits, "data_offset": start,
                    "data_size": size, "seconds": size / align / rate}
    if r.pos != end and end - r.pos > 1:
        raise FormatError(f"WAV has {end - r.pos} stray bytes at the end of the RIFF form")
    if fmt is None:
        raise FormatError("WAV has no fmt chunk")
    if info is None:
        raise FormatError("WAV has no data chunk")
    return info


# ---------------------------------------------------------------------------------------------
# Standard MIDI File

def _vlq(r, purpose):
    value = 0
    for _ in range(4):
        b = r.u8(purpose)
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value
    raise FormatError(f"MIDI {purpose} at offset {r.pos - 4} is longer than 4 bytes")


def parse_midi(data):
    """Return a dict: format, division, tracks, notes (list of (on_s, off_s, number), sorted by
    start), open_notes (note-ons never ended: (on_s, number)), end_s (time of the last event).
    Every chunk and event is walked with bounds: running status, meta and system exclusive."""
    r = Reader(data, "MIDI")
    if r.take(4, "header tag") != b"MThd":
        raise FormatError("not a MIDI file: no MThd chunk")
    hlen = r.be32("header length")
    if hlen < 6:
        raise FormatError(f"MIDI header length {hlen} is below 6")
    header = Reader(r.take(hlen, "header"), "MIDI header")
    fmt, ntrks, division = header.be16(), header.be16(), header.be16()
    if fmt > 2:
        raise FormatError(f"MIDI format {fmt} is unknown")
    if ntrks == 0:
        raise FormatError("MIDI file has no tracks")
    if fmt == 0 and ntrks != 1:
        raise FormatError(f"MIDI format 0 file has {ntrks} tracks")
    if division & 0x8000:
        fps = 256 - (division >> 8)
        tpf = division & 0xFF
        if fps not in (24, 25, 29, 30) or tpf == 0:
            raise FormatError(f"MIDI SMPTE division {fps} fps, {tpf} ticks per frame is invalid")
        smpte_tick = 1.0 / ((29.97 if fps == 29 else fps) * tpf)
    elif division == 0:
        raise FormatError("MIDI division is 0 ticks per quarter note")
    else:
        smpte_tick = None

    events = []   # (tick, track, index, kind, number) for note-ons and note-offs
    tempos = []   # (tick, microseconds per quarter)
    last_tick = 0
    tracks = 0
    while r.remaining():
        start = r.pos
        tag = r.take(4, "chunk tag")
        length = r.be32("chunk length")
        body = r.take(length, f"chunk {tag!r} at offset {start}")
        if tag != b"MTrk":
            continue  # unknown chunks are skipped by the standard
        tracks += 1
        t = Reader(body, f"MIDI track {tracks}")
        tick = 0
        status = None
        ended = False
        index = 0
        while t.remaining():
            if ended:
                raise FormatError(f"MIDI track {tracks} has events after End of Track")
            tick += _vlq(t, "delta time")
            first = t.u8("status")
            if first >= 0x80:
                st = first
                databytes = []
            else:
                if status is None:
                    raise FormatError(f"MIDI track {tracks}: data byte at offset {t.pos - 1} "
                                      "without a running status")
                st = status
                databytes = [first]
            if st == 0xFF:
                mtype = t.u8("meta type")
                if mtype >= 0x80:
                    raise FormatError(f"MIDI track {tracks}: invalid meta type {mtype:#x}")
                mdata = t.take(_vlq(t, "meta length"), f"meta event {mtype:#x}")
                status = None
                if mtype == 0x2F:
                    if mdata:
                        raise FormatError(f"MIDI track {tracks}: End of Track carries data")
                    ended = True
                elif mtype == 0x51:
                    if len(mdata) != 3:
                        raise FormatError(f"MIDI track {tracks}: tempo event of length {len(mdata)}")
                    usec = int.from_bytes(mdata, "big")
                    if usec == 0:
                        raise FormatError(f"MIDI track {tracks}: tempo of 0 microseconds")
                    tempos.append((tick, len(tempos), usec))
            elif st in (0xF0, 0xF7):
                t.take(_vlq(t, "sysex length"), "system exclusive data")
                status = None
            elif st >= 0xF0:
                raise FormatError(f"MIDI track {tracks}: status {st:#x} is not allowed in a file")
            else:
                need = 1 if 0xC0 <= st <= 0xDF else 2
                while len(databytes) < need:
                    databytes.append(t.u8("channel message data"))
                if any(b >= 0x80 for b in databytes):
                    raise FormatError(f"MIDI track {tracks}: channel message data byte above 127 "
                                      f"at offset {t.pos - 1}")
                status = st
                kind = st & 0xF0
                if kind == 0x90 and databytes[1] > 0:
                    events.append((tick, tracks, index, 1, databytes[0]))
                elif kind == 0x80 or kind == 0x90:
                    events.append((tick, tracks, index, 0, databytes[0]))
            index += 1
            last_tick = max(last_tick, tick)
        if not ended:
            raise FormatError(f"MIDI track {tracks} has no End of Track event (truncated?)")
    if tracks != ntrks:
        raise FormatError(f"MIDI header announces {ntrks} tracks, file holds {tracks}")

    tempos.sort()

    def seconds(tick_at):
        if smpte_tick is not None:
            return tick_at * smpte_tick
        total = 0.0
        prev_tick, usec = 0, 500000
        for tt, _, u in tempos:
            if tt >= tick_at:
                break
            total += (tt - prev_tick) * usec / 1e6 / division
            prev_tick, usec = tt, u
        return total + (tick_at - prev_tick) * usec / 1e6 / division

    # At one tick note-offs come first, so a note that ends where the next one on the same
    # number begins closes the old note rather than the new one.
    events.sort(key=lambda e: (e[0], e[3], e[1], e[2]))
    open_by_number = {}
    notes = []
    for tick, _track, _index, is_on, number in events:
        if is_on:
            open_by_number.setdefault(number, []).append(tick)
        elif open_by_number.get(number):
            on_tick = open_by_number[number].pop(0)
            notes.append((seconds(on_tick), seconds(tick), number))
    notes.sort()
    open_notes = sorted((seconds(tk), n) for n, ticks in open_by_number.items() for tk in ticks)
    return {"format": fmt, "division": division, "tracks": tracks, "notes": notes,
            "open_notes": open_notes, "end_s": seconds(last_tick)}


# ---------------------------------------------------------------------------------------------
# TrueType: which characters have a glyph

def parse_ttf_cmap(data):
    """Return the set of code points that the font's Unicode cmap maps to a real glyph."""
    r = Reader(data, "font")
    version = r.take(4, "sfnt version")
    if version not in (b"\x00\x01\x00\x00", b"OTTO", b"true"):
        raise FormatError("not a TrueType/OpenType font")
    num_tables = r.be16("table count")
    r.take(6, "table directory header")
    cmap = None
    for _ in range(num_tables):
        tag = r.take(4, "table tag")
        _checksum, offset, length = r.be32(), r.be32(), r.be32()
        if offset + length > len(data):
            raise FormatError(f"font table {tag!r} runs past the end of the file")
        if tag == b"cmap":
            cmap = data[offset:offset + length]
    if cmap is None:
        raise FormatError("font has no cmap table")
    c = Reader(cmap, "font cmap")
    c.be16("cmap version")
    count = c.be16("cmap subtable count")
    best = None
    for _ in range(count):
        platform, encoding, offset = c.be16(), c.be16(), c.be32()
        rank = {(3, 10): 0, (0, 4): 1, (3, 1): 2, (0, 3): 3}.get((platform, encoding))
        if rank is not None and (best is None or rank < best[0]):
            best = (rank, offset)
    if best is None:
        raise FormatError("font has no Unicode cmap subtable")
    s = Reader(cmap, "font cmap subtable")
    s.pos = best[1]
    fmt = s.be16("cmap format")
    covered = set()
    if fmt == 4:
        s.be16()  # length
        s.be16()  # language
        segs = s.be16("segment count") // 2
        s.take(6, "search parameters")
        ends = [s.be16() for _ in range(segs)]
        s.be16("reserved pad")
        starts = [s.be16() for _ in range(segs)]
        deltas = [s.be16() for _ in range(segs)]
        ro_pos = s.pos
        offsets = [s.be16() for _ in range(segs)]
        for i in range(segs):
            if starts[i] > ends[i]:
                continue
            for code in range(starts[i], ends[i] + 1):
                if code == 0xFFFF:
                    continue
                if offsets[i] == 0:
                    glyph = (code + deltas[i]) & 0xFFFF
                else:
                    at = ro_pos + 2 * i + offsets[i] + 2 * (code - starts[i])
                    if at + 2 > len(cmap):
                        raise FormatError("font cmap glyph index runs past its table")
                    glyph = struct.unpack(">H", cmap[at:at + 2])[0]
                    if glyph:
                        glyph = (glyph + deltas[i]) & 0xFFFF
                if glyph:
                    covered.add(code)
    elif fmt == 12:
        s.take(10, "format 12 header")
        groups = s.be32("group count")
        if groups * 12 > s.remaining():
            raise FormatError("font cmap format 12 groups run past its table")
        for _ in range(groups):
            first, last, glyph = s.be32(), s.be32(), s.be32()
            if last < first or last > 0x10FFFF:
                raise FormatError("font cmap format 12 has an invalid group")
            start = first if glyph else first + 1
            covered.update(range(start, last + 1))
    else:
        raise FormatError(f"font cmap subtable format {fmt} is not supported")
    return covered
