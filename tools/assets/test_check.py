#!/usr/bin/env python3
"""Tests of the resource check: the format readers against good and broken fixtures, the message
table rules, and whole runs of the checker over small resource trees built in a temp folder.

Every fixture is built here from bytes, so the tests need python3 only:
    python3 tools/assets/test_check.py
"""

import importlib.machinery
import importlib.util
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "lib"))

import formats  # noqa: E402
import messages  # noqa: E402
import story  # noqa: E402
from formats import FormatError  # noqa: E402

_loader = importlib.machinery.SourceFileLoader("assetcheck", os.path.join(HERE, "check"))
_spec = importlib.util.spec_from_loader("assetcheck", _loader)
check = importlib.util.module_from_spec(_spec)
_loader.exec_module(check)


# -------------------------------------------------------------------------------------------
# Fixture builders

def png_chunk(ctype, body, crc=None):
    if crc is None:
        crc = zlib.crc32(ctype + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + ctype + body + struct.pack(">I", crc)


def make_png(width=4, height=3, colour=2, depth=8, raw=None):
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    row = 1 + width * channels * depth // 8
    if raw is None:
        raw = bytes(row * height)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return (formats.PNG_SIGNATURE + png_chunk(b"IHDR", ihdr) + png_chunk(b"tEXt", b"a\0b")
            + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def make_jpeg(width=16, height=8, eoi=True):
    sof = struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0])
    sos = bytes([1, 1, 0, 0, 63, 0])
    # scan data with a stuffed 0xFF00 and a restart marker, as real encoders write
    scan = b"\x12\x34\xFF\x00\x56\xFF\xD0\x78\x9A"
    data = (b"\xFF\xD8" + jpeg_segment(0xE0, b"JFIF\0\1\1\0\0\1\0\1\0\0")
            + jpeg_segment(0xDB, bytes(65)) + jpeg_segment(0xC0, sof)
            + jpeg_segment(0xC4, bytes(17 + 1)) + jpeg_segment(0xDA, sos) + scan)
    return data + (b"\xFF\xD9" if eoi else b"")


def make_wav(frames=441, channels=1, rate=44100, bits=16, extra_chunk=b"", data_size=None):
    align = channels * bits // 8
    samples = bytes(frames * align)
    size = len(samples) if data_size is None else data_size
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + extra_chunk
            + b"data" + struct.pack("<I", size) + samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def make_midi(tracks, division=480, fmt=1):
    data = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    for body in tracks:
        data += b"MTrk" + struct.pack(">I", len(body)) + body
    return data


END_OF_TRACK = b"\x00\xFF\x2F\x00"


def tempo_track(bpm_changes):
    """bpm_changes: [(tick, bpm)] in order."""
    body, now = b"", 0
    for tick, bpm in bpm_changes:
        body += vlq(tick - now) + b"\xFF\x51\x03" + int(round(60e6 / bpm)).to_bytes(3, "big")
        now = tick
    return body + END_OF_TRACK


def notes_track(notes, running_status=False):
    """notes: [(tick_on, tick_off, number)]; note-offs as note-on velocity 0 when running."""
    events = []
    for on, off, n in notes:
        events.append((on, 1, n))
        events.append((off, 0, n))
    events.sort(key=lambda e: (e[0], e[1]))
    body, now, status = b"", 0, None
    for tick, is_on, n in events:
        if running_status:
            msg = bytes([n, 100 if is_on else 0])
            if status != 0x90:
                msg = b"\x90" + msg
                status = 0x90
        else:
            msg = bytes([0x90 if is_on else 0x80, n, 100 if is_on else 0])
        body += vlq(tick - now) + msg
        now = tick
    return body + END_OF_TRACK


def ogg_page(body_packets, serial=7, seq=0, granule=0, flags=0, continued_last=False):
    """One page holding whole packets (the last one left open when continued_last)."""
    lacing = b""
    for i, packet in enumerate(body_packets):
        n = len(packet)
        lacing += b"\xFF" * (n // 255)
        if not (continued_last and i == len(body_packets) - 1):
            lacing += bytes([n % 255])
    body = b"".join(body_packets)
    header = (b"OggS" + bytes([0, flags]) + struct.pack("<qIII", granule, serial, seq, 0)
              + bytes([len(lacing)]) + lacing)
    page = bytearray(header + body)
    page[22:26] = struct.pack("<I", formats.ogg_crc_slow(page))
    return bytes(page)


def vorbis_ident(channels=2, rate=44100):
    return (b"\x01vorbis" + struct.pack("<IBIiiiBB", 0, channels, rate, 0, 128000, 0,
                                        (11 << 4) | 8, 1))


def make_ogg(seconds=2.0, rate=44100, eos=True, pages_audio=3):
    comment = b"\x03vorbis" + struct.pack("<I", 4) + b"test" + struct.pack("<I", 0) + b"\x01"
    setup = b"\x05vorbis" + bytes(40)
    out = ogg_page([vorbis_ident(rate=rate)], seq=0, flags=0x02)
    out += ogg_page([comment, setup], seq=1)
    total = int(seconds * rate)
    for i in range(pages_audio):
        last = i == pages_audio - 1
        out += ogg_page([bytes([0x00, i]) * 30], seq=2 + i, granule=total * (i + 1) // pages_audio,
                        flags=0x04 if (last and eos) else 0)
    return out


# -------------------------------------------------------------------------------------------
# Format readers

class PngTest(unittest.TestCase):
    def test_good_pictures_give_their_size(self):
        for colour, depth in ((2, 8), (6, 8), (0, 16), (4, 8)):
            with self.subTest(colour=colour, depth=depth):
                self.assertEqual(formats.parse_png(make_png(7, 5, colour, depth)), (7, 5))

    def test_broken_pictures_are_refused_with_a_reason(self):
        good = make_png(4, 3)
        ihdr_crc_at = 8 + 8 + 13
        bad_crc = bytearray(good)
        bad_crc[ihdr_crc_at] ^= 0x01
        pixel_flip = bytearray(good)
        pixel_flip[-20] ^= 0x40  # inside the IDAT body: its CRC no longer matches
        short_idat = (formats.PNG_SIGNATURE + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 2, 0, 0, 0))
                      + png_chunk(b"IDAT", zlib.compress(bytes(10))) + png_chunk(b"IEND", b""))
        zero_width = (formats.PNG_SIGNATURE + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 0, 3, 8, 2, 0, 0, 0))
                      + png_chunk(b"IDAT", zlib.compress(b"")) + png_chunk(b"IEND", b""))
        cases = {
            "truncated": (good[:len(good) // 2], "truncated"),
            "no IEND": (good[:-12], "no IEND"),
            "bad IHDR CRC": (bytes(bad_crc), "bad CRC"),
            "changed pixel data": (bytes(pixel_flip), "bad CRC"),
            "not a PNG": (b"GIF89a" + good[6:], "signature"),
            "image data too short": (short_idat, "inflates to 10 bytes"),
            "zero width": (zero_width, "invalid dimensions"),
            "trailing bytes": (good + b"xx", "after IEND"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(name):
                with self.assertRaises(FormatError) as ctx:
                    formats.parse_png(data)
                self.assertIn(reason, str(ctx.exception))

    def test_interlaced_size_is_counted_per_pass(self):
        # 3x3 RGB under Adam7, pass by pass (columns x rows, each row led by its filter byte):
        # 1x1, none, none, 1x1, 2x1, 1x2, 3x1
        expected = formats._png_scanline_bytes(3, 3, 24, True)
        self.assertEqual(expected, (1 + 3) + 0 + 0 + (1 + 3) + (1 + 6) + 2 * (1 + 3) + (1 + 9))
        ihdr = struct.pack(">IIBBBBB", 3, 3, 8, 2, 0, 0, 1)
        data = (formats.PNG_SIGNATURE + png_chunk(b"IHDR", ihdr)
                + png_chunk(b"IDAT", zlib.compress(bytes(expected))) + png_chunk(b"IEND", b""))
        self.assertEqual(formats.parse_png(data), (3, 3))


class JpegTest(unittest.TestCase):
    def test_good_jpeg_gives_its_size(self):
        self.assertEqual(formats.parse_jpeg(make_jpeg(640, 360)), (640, 360))

    def test_broken_jpegs_are_refused(self):
        good = make_jpeg()
        no_sof = good.replace(jpeg_segment(0xC0, struct.pack(">BHHB", 8, 8, 16, 1) + bytes([1, 0x11, 0])), b"")
        cases = {
            "no EOI": (make_jpeg(eoi=False), "no EOI"),
            "cut inside a segment": (good[:30], "truncated"),
            "not a JPEG": (b"\x89PNG" + good[4:], "SOI"),
            "no frame header": (no_sof, "before the frame header"),
            "segment length below 2": (b"\xFF\xD8\xFF\xE0\x00\x01" + good[2:], "invalid length"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(name):
                with self.assertRaises(FormatError) as ctx:
                    formats.parse_jpeg(data)
                self.assertIn(reason, str(ctx.exception))


class WavTest(unittest.TestCase):
    def test_good_wav_gives_its_layout(self):
        info = formats.parse_wav(make_wav(frames=22050, channels=2, rate=44100))
        self.assertEqual((info["channels"], info["rate"], info["bits"]), (2, 44100, 16))
        self.assertEqual(info["data_offset"], 36)
        self.assertAlmostEqual(info["seconds"], 0.5)

    def test_broken_wavs_are_refused(self):
        good = make_wav(frames=100)
        cases = {
            "data chunk larger than the file": (make_wav(frames=100, data_size=1 << 20), "claims"),
            "truncated": (good[:60], "truncated"),
            "not RIFF": (b"RIFX" + good[4:], "RIFF"),
            "odd data for 16-bit frames": (make_wav(frames=100, data_size=199), "whole number"),
            "no data chunk": (good[:36].replace(struct.pack("<I", len(good) - 8), struct.pack("<I", 28)),
                              "no data chunk"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(name):
                with self.assertRaises(FormatError) as ctx:
                    formats.parse_wav(data)
                self.assertIn(reason, str(ctx.exception))


class MidiTest(unittest.TestCase):
    def test_notes_follow_the_tempo_map(self):
        # 120 bpm for one bar (4 beats = 2 s), then 60 bpm: beat 5 lies at 3 s
        data = make_midi([tempo_track([(0, 120), (1920, 60)]),
                          notes_track([(0, 240, 72), (1920, 2400, 77)])])
        chart = formats.parse_midi(data)
        self.assertEqual(chart["tracks"], 2)
        (on1, off1, n1), (on2, off2, n2) = chart["notes"]
        self.assertEqual((n1, n2), (72, 77))
        self.assertAlmostEqual(on1, 0.0)
        self.assertAlmostEqual(off1, 0.25)
        self.assertAlmostEqual(on2, 2.0)
        self.assertAlmostEqual(off2, 3.0)

    def test_running_status_meta_and_sysex_are_walked(self):
        sysex = b"\x00\xF0" + vlq(5) + b"\x7E\x7F\x09\x01\xF7"
        meta_text = b"\x00\xFF\x01" + vlq(4) + b"riff"
        body = sysex + meta_text + notes_track([(0, 480, 60), (480, 960, 62)], running_status=True)
        chart = formats.parse_midi(make_midi([body], fmt=0))
        self.assertEqual([n for _, _, n in chart["notes"]], [60, 62])
        self.assertAlmostEqual(chart["notes"][1][1], 1.0)  # default tempo: 120 bpm

    def test_a_note_left_open_is_reported(self):
        body = b"\x00\x90\x48\x64" + END_OF_TRACK
        chart = formats.parse_midi(make_midi([body], fmt=0))
        self.assertEqual(chart["open_notes"], [(0.0, 72)])

    def test_broken_midis_are_refused(self):
        good = make_midi([notes_track([(0, 480, 60)])], fmt=0)
        two_announced = bytearray(make_midi([notes_track([])]))
        two_announced[10:12] = b"\x00\x02"
        two_announced = bytes(two_announced)
        cases = {
            "truncated": (good[:-3], "truncated"),
            "no End of Track": (make_midi([b"\x00\x90\x3C\x64\x10\x80\x3C\x00"], fmt=0), "no End of Track"),
            "data byte without status": (make_midi([b"\x00\x3C\x64" + END_OF_TRACK], fmt=0), "running status"),
            "running status after meta": (make_midi([b"\x00\x90\x3C\x64\x00\xFF\x01\x00\x10\x3C\x00" + END_OF_TRACK],
                                                    fmt=0), "running status"),
            "meta length past the track": (make_midi([b"\x00\xFF\x01\x7F" + END_OF_TRACK], fmt=0), "truncated"),
            "track count mismatch": (two_announced, "announces 2 tracks"),
            "endless delta time": (make_midi([b"\xFF\xFF\xFF\xFF\x00" + END_OF_TRACK], fmt=0), "longer than 4"),
            "not MIDI": (b"RIFF" + good[4:], "MThd"),
            "system realtime in a file": (make_midi([b"\x00\xF8" + END_OF_TRACK], fmt=0), "not allowed"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(name):
                with self.assertRaises(FormatError) as ctx:
                    formats.parse_midi(data)
                self.assertIn(reason, str(ctx.exception))


class OggTest(unittest.TestCase):
    def test_ogg_crc_matches_the_reference_value(self):
        # CRC-32 with polynomial 0x04C11DB7, no reflection, init 0, no final xor, of "123456789"
        self.assertEqual(formats.ogg_crc_slow(b"123456789"), 0x89A1897F)
        self.assertEqual(formats.ogg_crc(b"123456789"), 0x89A1897F)
        blob = bytes(range(256)) * 9
        self.assertEqual(formats.ogg_crc(blob), formats.ogg_crc_slow(blob))

    def test_duration_is_the_last_granule_over_the_rate(self):
        rate, channels, seconds = formats.parse_ogg_vorbis(make_ogg(seconds=3.5, rate=48000))
        self.assertEqual((rate, channels), (48000, 2))
        self.assertAlmostEqual(seconds, 3.5)

    def test_broken_oggs_are_refused(self):
        good = make_ogg()
        pages = []
        pos = 0
        while pos < len(good):
            nseg = good[pos + 26]
            size = 27 + nseg + sum(good[pos + 27:pos + 27 + nseg])
            pages.append(good[pos:pos + size])
            pos += size
        flipped = bytearray(good)
        flipped[-5] ^= 0x10
        cases = {
            "truncated": (good[:-10], "truncated"),
            "no end-of-stream page": (make_ogg(eos=False), "end-of-stream"),
            "a page missing": (b"".join(pages[:3] + pages[4:]), "sequence jumps"),
            "bad CRC": (bytes(flipped), "bad CRC"),
            "no capture pattern": (good[:len(pages[0])] + b"Oggs" + good[len(pages[0]) + 4:], "OggS"),
            "not Vorbis": (ogg_page([b"\x80theora" + bytes(40)], flags=0x02) + pages[1][:0], "not Vorbis"),
            "empty": (b"", "no Ogg pages"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(name):
                with self.assertRaises(FormatError) as ctx:
                    formats.parse_ogg_vorbis(data)
                self.assertIn(reason, str(ctx.exception))

    @unittest.skipUnless(shutil.which("sox") or shutil.which("oggenc"), "no Ogg encoder installed")
    def test_an_encoded_file_reads_back_its_duration(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "tone.ogg")
            if shutil.which("sox"):
                cmd = ["sox", "-n", "-r", "22050", "-c", "1", path, "synth", "1.25", "sine", "440"]
            else:
                raw = os.path.join(tmp, "tone.wav")
                with open(raw, "wb") as f:
                    f.write(make_wav(frames=27562, rate=22050))
                cmd = ["oggenc", "-Q", "-o", path, raw]
            subprocess.run(cmd, check=True, capture_output=True)
            with open(path, "rb") as f:
                rate, channels, seconds = formats.parse_ogg_vorbis(f.read())
        self.assertEqual((rate, channels), (22050, 1))
        self.assertAlmostEqual(seconds, 1.25, places=2)


class FontTest(unittest.TestCase):
    FONT = os.path.join(os.path.dirname(os.path.dirname(HERE)), "res", "fonts", "DejaVuSans.ttf")

    @unittest.skipUnless(os.path.isfile(FONT), "font not in res/fonts")
    def test_shipped_font_covers_spanish(self):
        with open(self.FONT, "rb") as f:
            glyphs = formats.parse_ttf_cmap(f.read())
        for ch in "áéíóúüñÁÉÍÓÚÜÑ¿¡«»€":
            self.assertIn(ord(ch), glyphs, ch)
        self.assertNotIn(0xFFFF, glyphs)

    def test_a_font_without_cmap_is_refused(self):
        fake = b"\x00\x01\x00\x00" + struct.pack(">HHHH", 1, 16, 0, 0) + b"head" + struct.pack(">III", 0, 28, 4) + b"abcd"
        with self.assertRaises(FormatError) as ctx:
            formats.parse_ttf_cmap(fake)
        self.assertIn("no cmap", str(ctx.exception))


# -------------------------------------------------------------------------------------------
# Message table

def table(*rows, header="key\ten\tes"):
    return ("\n".join([header, *rows]) + "\n").encode("utf-8")


class MessagesTest(unittest.TestCase):
    def test_escapes_and_placeholders_are_read(self):
        entries, problems = messages.parse(table(
            "# a comment", "", "A\tLine one\\nTwo \\\\ %s\tLínea uno\\nDos \\\\ %s",
            "B\t%d of %d, 50 %%\t%d de %d, 50 %%"))
        self.assertEqual(problems, [])
        self.assertEqual(entries["A"]["en"], "Line one\nTwo \\ %s")
        self.assertEqual(entries["A"]["es"], "Línea uno\nDos \\ %s")
        self.assertEqual(entries["B"]["line"], 5)

    def test_rule_breaks_are_reported_on_their_line(self):
        cases = {
            "placeholders in another order": (table("K\t%d coins for %s\t%s por %d monedas"), 2, "placeholders differ"),
            "placeholder missing in Spanish": (table("K\tYou have %d\tTienes"), 2, "placeholders differ"),
            "duplicate key": (table("K\ta\tb", "K\tc\td"), 3, "duplicate of line 2"),
            "empty Spanish": (table("K\ttext\t "), 2, "no es text"),
            "two fields": (table("K\tonly english"), 2, "2 tab-separated fields"),
            "unknown escape": (table("K\ta\\qb\tc"), 2, "unknown escape \\q"),
            "stray percent": (table("K\t100% sure\t100% seguro"), 2, "stray %"),
            "bad header": (table("K\ta\tb", header="key\ten\tfr"), 1, "header"),
            "space at the end": (table("K\ttext \ttexto"), 2, "ends with a space"),
        }
        for name, (data, line, reason) in cases.items():
            with self.subTest(name):
                _, problems = messages.parse(data)
                self.assertTrue(any(l == line and reason in r for l, r in problems), problems)

    def test_encoding_rules(self):
        cases = {
            "byte-order mark": (b"\xef\xbb\xbf" + table("K\ta\tb"), "byte-order mark"),
            "CRLF": (table("K\ta\tb").replace(b"\n", b"\r\n"), "CR"),
            "Latin-1 bytes": (table("K\ta\tb") + "Ñ\ta\tb\n".encode("latin-1"), "not valid UTF-8"),
            "no final line end": (table("K\ta\tb")[:-1], "no line end"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(name):
                _, problems = messages.parse(data)
                self.assertTrue(any(reason in r for _, r in problems), problems)

    def test_shipped_table_is_clean(self):
        path = os.path.join(os.path.dirname(os.path.dirname(HERE)), "res", "translations", "messages.tsv")
        with open(path, "rb") as f:
            entries, problems = messages.parse(f.read())
        self.assertEqual(problems, [])
        for key in ("YOURSTAMINABARISEMPTY", "EVENT1DESC", "EVENT1ENDDATE", "desc_score_increase",
                    "ARESUREBUY", "COMINGSOON", "HELP_HOWPLAY_1"):
            self.assertIn(key, entries)
        # the game fills these by position: the order of values is fixed
        self.assertEqual(messages.placeholders(entries["ARESUREBUY"]["es"])[0], ["%d", "%s", "%d", "%s"])
        self.assertEqual(messages.placeholders(entries["desc_score_increase"]["en"])[0], ["%s", "%d", "%d"])


# -------------------------------------------------------------------------------------------
# Whole runs of the checker

class ResTree:
    """A resource tree in a temp folder, removed after the test."""

    def make_tree(self, prefix):
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self.res = os.path.join(self.tmp, "res")
        os.makedirs(self.res)
        self.addCleanup(shutil.rmtree, self.tmp)

    def put(self, rel, data):
        path = os.path.join(self.res, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


class CheckerRunTest(ResTree, unittest.TestCase):
    def setUp(self):
        self.make_tree("encore-check-")
        self.filelist = os.path.join(self.tmp, "filelist.txt")

    def listing(self, *lines):
        with open(self.filelist, "w") as f:
            f.write("# test list\n" + "\n".join(lines) + "\n")

    def run_check(self, allow_missing=False):
        out = io.StringIO()
        checker = check.Checker(self.res, self.filelist, allow_missing=allow_missing,
                                use_vorbis_tools=False, out=out)
        report = checker.run()
        return report.counts(), out.getvalue()

    def add_song(self, folder="one", song_id="example_song000", lock="1_3", audio_s=100.0,
                 chart=None, preview_s=25.0):
        self.put(f"live_songs/{folder}/song.ini",
                 f'[song]\nid = "{song_id}"\nname = "Song"\nartist = "Band"\nlock_id = "{lock}"\n\n'
                 '[diff]\neasy = 2\nmedium = 4\nhard = 7\npro = 10\n'.encode())
        if chart is None:
            # per difficulty k, 1+k notes; a flick marker; everything ends by 10 s at 120 bpm
            notes = [(0, 480, 116)]
            for k, row in enumerate(check.LANE_NOTES):
                for i in range(k + 1):
                    lane = [0, 2, 3, 5][i % 4] if k == 0 else i % 6
                    notes.append((960 * (i + 1), 960 * (i + 1) + 240, row[lane]))
            chart = make_midi([tempo_track([(0, 120)]), notes_track(notes)])
        self.put(f"live_songs/{folder}/notes.mid", chart)
        self.put(f"live_songs/{folder}/guitar.ogg", make_ogg(seconds=audio_s))
        self.put(f"live_songs/{folder}/preview.ogg", make_ogg(seconds=preview_s))
        self.put(f"live_songs/{folder}/cover.jpg", make_jpeg(64, 64))

    def test_missing_listed_files_fail_unless_allowed(self):
        self.put("assets/sfx/alert.wav", make_wav())
        self.listing("assets/sfx/alert.{wav,ogg}", "assets/sfx/btn_back.{wav,ogg}", "assets/pad.png")
        self.add_song("a", "example_song000")
        self.add_song("b", "s2", lock="no_id")
        self.add_song("c", "s3", lock="no_id")
        (passed, failed), out = self.run_check()
        self.assertEqual(failed, 2, out)
        self.assertIn("FAIL assets/sfx/btn_back.{wav,ogg}: is missing", out)
        self.assertIn("FAIL assets/pad.png: is missing", out)
        (passed2, failed2), out2 = self.run_check(allow_missing=True)
        self.assertEqual(failed2, 0, out2)
        self.assertIn("WARN assets/pad.png: is missing", out2)

    def test_a_cue_in_both_formats_is_ambiguous(self):
        self.put("assets/sfx/alert.wav", make_wav())
        self.put("assets/sfx/alert.ogg", make_ogg())
        self.listing("assets/sfx/alert.{wav,ogg}")
        (_, failed), out = self.run_check(allow_missing=True)
        self.assertIn("keep only one", out)
        self.assertEqual(failed, 1)

    def test_broken_and_misfit_files_are_named_with_their_reason(self):
        self.put("assets/broken.png", make_png()[:40])
        self.put("assets/no_cover.jpg", make_jpeg(eoi=False))
        self.put("assets/vn/chars/ake_smile.png", make_png(650, 1226))
        self.put("assets/vn/bg/bg road.jpg", make_jpeg(1024, 576))
        self.put("assets/sfx/far.wav", make_wav(extra_chunk=b"LIST" + struct.pack("<I", 60) + bytes(60)))
        self.put("assets/sfx/loud.wav", make_wav(bits=24))
        self.put("assets/sfx/huge.wav", make_wav(data_size=1 << 24))
        self.put("assets/bgm/bgm_regret.ogg", make_ogg(seconds=30))
        self.put("chart.mid", make_midi([notes_track([(0, 10, 60)])])[:-2])
        self.put(".nomedia", b"x")
        self.listing()
        (_, failed), out = self.run_check(allow_missing=True)
        expectations = [
            ("assets/broken.png", "truncated"),
            ("assets/no_cover.jpg", "no EOI"),
            ("assets/vn/chars/ake_smile.png", "is 650x1226"),
            ("assets/vn/bg/bg road.jpg", "at least 1280x720"),
            ("assets/sfx/far.wav", "within the first 100 bytes"),
            ("assets/sfx/loud.wav", "24-bit"),
            ("assets/sfx/huge.wav", "claims"),
            ("assets/bgm/bgm_regret.ogg", "lasts 30.0 s"),
            ("chart.mid", "truncated"),
            (".nomedia", "must be empty"),
        ]
        for rel, reason in expectations:
            self.assertTrue(any(line.startswith(f"FAIL {rel}:") and reason in line for line in out.splitlines()),
                            f"{rel}: {reason}\n{out}")
        self.assertEqual(failed, len(expectations), out)

    def test_a_good_song_set_passes(self):
        self.listing()
        self.add_song("a", "example_song000", lock="no_id")
        self.add_song("b", "second", lock="1_3")
        self.add_song("c", "third", lock="no_id")
        (passed, failed), out = self.run_check()
        self.assertEqual(failed, 0, out)
        self.assertGreater(passed, 15)

    def test_chart_rules(self):
        row = check.LANE_NOTES
        full = [(0, 480, 116)] + [(960 * (i + 1), 960 * (i + 1) + 240, row[k][[0, 2, 3, 5][i % 4]])
                                  for k in range(4) for i in range(k + 1)]
        cases = {
            "note-off after the audio ends": (full + [(960 * 30, 960 * 30 + 960, row[3][0])], 10.0,
                                              "beyond the end of guitar.ogg"),
            "hidden lane on Easy": (full + [(960, 1200, row[0][1])], 100.0, "Easy plays only lanes"),
            "a difficulty without notes": ([n for n in full if n[2] not in row[1]], 100.0, "no notes for medium"),
            "density does not rise": (full + [(960 * j, 960 * j + 100, row[0][0]) for j in range(8, 14)], 100.0,
                                      "do not rise"),
            "no flick passage": (full[1:], 100.0, "no flick passage"),
        }
        for name, (notes, audio_s, reason) in cases.items():
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.res, "live_songs"), ignore_errors=True)
                self.listing()
                self.add_song("a", "example_song000", audio_s=audio_s,
                              chart=make_midi([tempo_track([(0, 120)]), notes_track(notes)]))
                (_, failed), out = self.run_check(allow_missing=True)
                self.assertIn(reason, out)
                self.assertGreaterEqual(failed, 1)

    def test_song_folder_rules(self):
        self.listing()
        self.add_song("a", "example_song000")
        self.add_song("b", "example_song000", lock="no_id")
        os.remove(os.path.join(self.res, "live_songs", "b", "cover.jpg"))
        self.put("live_songs/c/song.ini", b'[song]\nname = "No id"\n[diff]\neasy = 0\n')
        (_, failed), out = self.run_check()
        self.assertIn("same id 'example_song000'", out)
        self.assertIn("FAIL live_songs/b: lacks cover.jpg", out)
        self.assertIn("FAIL live_songs/c/song.ini: has no id", out)
        self.assertIn("[diff] easy must be a level above 0", out)
        self.assertGreaterEqual(failed, 3)

    def test_table_and_font_run_together(self):
        self.listing("translations/messages.tsv")
        self.put("translations/messages.tsv", table("K\tYou have %d\tTienes %s", "J\tok\t☃"))
        font = os.path.join(os.path.dirname(os.path.dirname(HERE)), "res", "fonts", "DejaVuSans.ttf")
        if os.path.isfile(font):
            with open(font, "rb") as f:
                self.put("fonts/DejaVuSans.ttf", f.read())
        (_, failed), out = self.run_check(allow_missing=True)
        self.assertIn("placeholders differ: en %d, es %s", out)
        if os.path.isfile(font):
            self.assertNotIn("U+2603", out)  # DejaVu has the snowman: no glyph problem expected
        self.assertGreaterEqual(failed, 1)

    def test_size_budget(self):
        self.listing()
        self.put("assets/big.bin", bytes(2000))
        saved = check.RES_BUDGET
        check.RES_BUDGET = 1000
        try:
            (_, failed), out = self.run_check(allow_missing=True)
        finally:
            check.RES_BUDGET = saved
        self.assertIn("the budget is", out)
        self.assertEqual(failed, 1)

    def test_command_line_exit_status_and_summary(self):
        self.listing("assets/pad.png")
        cmd = [sys.executable, os.path.join(HERE, "check"), "--res", self.res, "--filelist", self.filelist,
               "--no-vorbis-tools"]
        strict = subprocess.run(cmd, capture_output=True, text=True)
        lenient = subprocess.run(cmd + ["--allow-missing"], capture_output=True, text=True)
        self.assertEqual(strict.returncode, 1)
        self.assertRegex(strict.stdout.splitlines()[-1], r"^\d+ passed, [1-9]\d* failed$")
        self.assertEqual(lenient.returncode, 0, lenient.stdout)
        self.assertRegex(lenient.stdout.splitlines()[-1], r"^\d+ passed, 0 failed$")


class FilelistTest(unittest.TestCase):
    def test_brace_entries_expand(self):
        self.assertEqual(check.expand("a/{x,y}.{wav,ogg}"), ["a/x.wav", "a/x.ogg", "a/y.wav", "a/y.ogg"])
        self.assertEqual(check.expand("assets/vn/bg/bg road.jpg"), ["assets/vn/bg/bg road.jpg"])

    def test_shipped_list_is_well_formed(self):
        entries, problems = check.read_filelist(os.path.join(HERE, "filelist.txt"))
        self.assertEqual(problems, [])
        names = [p for _, p in entries]
        self.assertEqual(len(names), len(set(names)))
        self.assertIn("assets/sfx/people_cheer.wav", names)
        self.assertIn("assets/vn/chars/kon_happy.png", names)


# -------------------------------------------------------------------------------------------
# Story chapters

def make_chapter(chapter, says=None):
    """A chapter that keeps every rule: (tables text, English lines, Spanish lines)."""
    lines_total = story.CHAPTER_LINES[chapter]
    says = int(lines_total * 0.45) if says is None else says
    tables = [f"speaker\t{k}\t{story.SPEAKER_NAMES[k][0]}\t{story.SPEAKER_NAMES[k][1]}"
              for k in story.CHAPTER_SPEAKERS[chapter]]
    tables += ["image\troom\tbg\tassets/vn/bg/room.jpg", "image\thall\tbg\tassets/vn/bg/hall.jpg",
               "sound\ttune\tassets/vn/bgm/tune.ogg"]
    if chapter > 1:
        tables.append("image\take smile\tchar\tassets/vn/chars/ake_smile.png")
    opening = ["scene_bg\troom", "play_bgm\ttune", "fade_out"]
    change = ["fade_in", "scene_bg\thall", "stop_bgm", "fade_out"]
    filler_count = lines_total - says - len(opening) - len(change) - 1
    fillers = ["play_sfx\ttune" if chapter == 1 else ("sprite_char\take smile\tchar1" if i % 2 else "focus\tchar1")
               for i in range(filler_count)]
    body_en, body_es = [], []
    for i in range(says):
        speaker = story.CHAPTER_SPEAKERS[chapter][i % len(story.CHAPTER_SPEAKERS[chapter])] if i % 3 else "-"
        body_en.append(f"say\t{speaker}\tLine {i} in English.")
        body_es.append(f"say\t{speaker}\tLínea {i} en español.")
        if fillers:
            f = fillers.pop()
            body_en.append(f)
            body_es.append(f)
    body_en += fillers
    body_es += fillers
    half = len(body_en) // 2
    en = opening + body_en[:half] + change + body_en[half:] + ["fade_in"]
    es = opening + body_es[:half] + change + body_es[half:] + ["fade_in"]
    return "\n".join(["# tables"] + tables) + "\n", en, es


class StoryCheckTest(ResTree, unittest.TestCase):
    def setUp(self):
        self.make_tree("encore-story-")
        self.put("assets/vn/bg/room.jpg", make_jpeg(1280, 720))
        self.put("assets/vn/bg/hall.jpg", make_jpeg(1280, 720))
        self.put("assets/vn/bgm/tune.ogg", make_ogg(seconds=3))
        self.put("assets/vn/chars/ake_smile.png", make_png(4, 4))
        self.chapters = {c: make_chapter(c) for c in story.CHAPTER_LINES}
        self.write_all()

    def write_all(self):
        for c, (tables, en, es) in self.chapters.items():
            base = f"{story.STORY_DIR}/chapter{c}"
            self.put(base + ".tables.tsv", tables.encode())
            self.put(base + ".en.tsv", ("\n".join(en) + "\n").encode())
            self.put(base + ".es.tsv", ("\n".join(es) + "\n").encode())

    def failures(self):
        _passed, fails, _warnings = story.check_story(self.res)
        return fails

    def test_chapters_that_keep_the_rules_pass(self):
        passed, fails, warnings = story.check_story(self.res)
        self.assertEqual(fails, [])
        self.assertEqual(len(passed), 7)
        self.assertEqual(warnings, [])
        for c, (_t, en, es) in self.chapters.items():
            self.assertEqual(len(en), story.CHAPTER_LINES[c])

    def test_no_story_folder_is_a_warning_only(self):
        shutil.rmtree(os.path.join(self.res, "story"))
        passed, fails, warnings = story.check_story(self.res)
        self.assertEqual((passed, fails), ([], []))
        self.assertEqual(len(warnings), 1)

    def test_each_broken_rule_is_named_on_its_file_and_line(self):
        def edit(chapter, lang, fn):
            def apply(chapters):
                tables, en, es = chapters[chapter]
                if lang == "tables":
                    chapters[chapter] = (fn(tables), en, es)
                else:
                    lines = list(en if lang == "en" else es)
                    fn(lines)
                    chapters[chapter] = (tables, lines, es) if lang == "en" else (tables, en, lines)
            return apply

        def both(chapter, fn):
            def apply(chapters):
                edit(chapter, "en", fn)(chapters)
                edit(chapter, "es", fn)(chapters)
            return apply

        def first(lines, prefix):
            return next(i for i, line in enumerate(lines) if line.startswith(prefix))

        def set_line(prefix, value):
            def fn(lines):
                lines[first(lines, prefix)] = value
            return fn

        cases = [
            ("a line too few", both(3, lambda l: l.pop(first(l, "focus"))),
             "chapter3.en.tsv", "has 87 script lines, chapter 3 has 88"),
            ("not parallel", edit(2, "es", set_line("sprite_char", "sprite_char\take smile\tchar2")),
             "chapter2.es.tsv:", "is not parallel"),
            ("a speaker differs between the languages", edit(2, "es", set_line("say\tsay", "say\tnao\tHola.")),
             "chapter2.es.tsv:", "is not parallel"),
            ("unknown command", both(4, set_line("focus", "wave\tchar1")), "chapter4.en.tsv:", "unknown command"),
            ("wrong argument count", both(4, set_line("focus", "focus")), "chapter4.en.tsv:", "takes 1 arguments"),
            ("unknown background", both(5, set_line("scene_bg\thall", "scene_bg\tbeach")), "chapter5.en.tsv:",
             "background 'beach'"),
            ("a character picture as background", both(5, set_line("scene_bg\thall", "scene_bg\take smile")),
             "chapter5.en.tsv:", "background 'ake smile'"),
            ("unknown sound", both(6, set_line("play_bgm", "play_bgm\tsilence")), "chapter6.en.tsv:",
             "sound 'silence'"),
            ("unknown slot", both(6, set_line("focus", "focus\tchar4")), "chapter6.en.tsv:", "slot 'char4'"),
            ("a speaker not in the table", both(3, set_line("say\tsay", "say\tprof\tQuiet.")),
             "chapter3.en.tsv:", "speaker 'prof'"),
            ("the chapter's speakers", edit(2, "tables", lambda t: t.replace("speaker\tprof", "# speaker\tprof")),
             "chapter2.tables.tsv", "lacking prof"),
            ("an extra speaker", edit(1, "tables", lambda t: t + "speaker\tsay\tDarozo\tDarozo\n"),
             "chapter1.tables.tsv", "extra say"),
            ("a speaker's name", edit(2, "tables", lambda t: t.replace("Professor\tProfesor", "Teacher\tProfesor")),
             "chapter2.tables.tsv:", "named 'Teacher'"),
            ("background changed in view", both(7, lambda l: l.pop(first(l, "fade_in"))), "chapter7.en.tsv:",
             "outside fade_in"),
            ("no fade_in at the end", both(7, lambda l: l.__setitem__(len(l) - 1, "stop_bgm")), "chapter7.en.tsv:",
             "ends with fade_in"),
            ("a text too long", edit(5, "es", set_line("say\t-", "say\t-\t" + "a" * 161)), "chapter5.es.tsv:",
             "161 characters, at most 160"),
            ("a text exactly at the limit", edit(5, "es", set_line("say\t-", "say\t-\t" + "a" * 160)), None, None),
            ("an unknown escape", edit(5, "es", set_line("say\t-", "say\t-\tTab\\there")), "chapter5.es.tsv:",
             "escape"),
            ("too few say lines", both(2, lambda l: [l.__setitem__(i, "focus\tchar1") for i in
                                                    [j for j, x in enumerate(l) if x.startswith("say")][:20]]),
             "chapter2.en.tsv", "lines are say lines"),
            ("pictures in chapter 1", both(1, set_line("play_sfx", "focus\tchar1")), "chapter1.en.tsv",
             "chapter 1 shows no character pictures"),
            ("too few pictures", both(4, lambda l: [l.__setitem__(i, "screen_shake") for i in
                                                   [j for j, x in enumerate(l) if x.startswith(("focus", "sprite"))]]),
             "chapter4.en.tsv", "they make most of them"),
            ("a picture that is not there", edit(6, "tables", lambda t: t.replace("room.jpg", "gone.jpg")),
             "chapter6.tables.tsv:", "assets/vn/bg/gone.jpg is not in the resources"),
            ("a path out of the resources", edit(6, "tables", lambda t: t.replace("assets/vn/bgm/tune.ogg",
                                                                                  "../tune.ogg")),
             "chapter6.tables.tsv:", "../tune.ogg is not in the resources"),
            ("a malformed table row", edit(3, "tables", lambda t: t + "image\tx\tportrait\tassets/x.png\n"),
             "chapter3.tables.tsv:", "is not a speaker"),
        ]
        pristine = dict(self.chapters)
        for name, mutate, where, reason in cases:
            with self.subTest(name):
                self.chapters = dict(pristine)
                mutate(self.chapters)
                self.write_all()
                fails = self.failures()
                if where is None:
                    self.assertEqual(fails, [])
                    continue
                self.assertTrue(any(where in item and reason in why for item, why in fails), fails)
        self.chapters = dict(pristine)

    def test_say_lines_make_two_fifths_to_a_half_give_or_take_a_line(self):
        for says, ok in [(14, False), (15, True), (21, True), (22, True), (23, False)]:
            with self.subTest(says=says):
                self.chapters[1] = make_chapter(1, says)
                self.write_all()
                share_fails = [f for f in self.failures() if "lines are say lines" in f[1]]
                self.assertEqual(share_fails == [], ok, share_fails)

    def test_form_of_the_bytes(self):
        base = f"{story.STORY_DIR}/chapter1.en.tsv"
        _t, en, _es = self.chapters[1]
        text = ("\n".join(en) + "\n").encode()
        cases = [(b"\xef\xbb\xbf" + text, "byte-order mark"), (text.replace(b"\n", b"\r\n"), "ends with CR"),
                 (text + b"say\t-\t\xff\n", "is not UTF-8")]
        for data, reason in cases:
            with self.subTest(reason):
                self.put(base, data)
                self.assertTrue(any(base in item and reason in why for item, why in self.failures()))

    def test_a_missing_file_fails_the_chapter(self):
        os.remove(os.path.join(self.res, story.STORY_DIR, "chapter4.es.tsv"))
        self.assertIn((f"{story.STORY_DIR}/chapter4.es.tsv", "is missing"), self.failures())

    def test_the_checker_runs_the_story_check(self):
        out = io.StringIO()
        filelist = os.path.join(self.tmp, "filelist.txt")
        with open(filelist, "w") as f:
            f.write("# none\n")
        self.put(f"{story.STORY_DIR}/chapter4.es.tsv", b"fade_in\n")
        report = check.Checker(self.res, filelist, use_vorbis_tools=False, out=out).run()
        self.assertGreaterEqual(report.counts()[1], 1)
        self.assertIn("chapter4.es.tsv: has 1 script lines", out.getvalue())


if __name__ == "__main__":
    unittest.main()
