#!/usr/bin/env python3
"""Writes the seeds of the pack, translation table, controller mapping and user-dirs fuzz targets,
and the hand-made GIF and PNG shapes of the cover target: small files, each a shape the game
meets. Run from the tree's root: python3 fuzz/seeds/make_text_seeds.py fuzz/corpus"""
import io
import os
import struct
import sys
import zipfile
import zlib

root = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus"


def put(name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


TABLE = (
    "key\ten\tes\n"
    "# Start-up\n"
    "LOADING\tLoading...\tCargando...\n"
    "SCORE_FMT\tScore: %d (%s) 100%%\tPuntos: %d (%s) 100%%\n"
    "TWO_LINES\tOne\\nTwo\\tTab \\\\ back\tUno\\nDos\n"
    "ONLY_EN\tEnglish only\t\n"
)

# Packs: the files a downloaded data pack carries, stored, deflated, in folders, with a comment.
def zip_bytes(entries, compression=zipfile.ZIP_DEFLATED, comment=b"", zip64=False):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        for name, data in entries:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                with z.open(zipfile.ZipInfo(name), "w", force_zip64=zip64) as f:
                    f.write(data.encode() if isinstance(data, str) else data)
        z.comment = comment
    return buf.getvalue()


song_ini = "[song]\nid = \"pack_song001\"\nname = \"Pack Song\"\nartist = \"Encore\"\nlevels = 1, 3, 5, 7\n"
put("pack/translations_deflated.zip", zip_bytes([("translations/messages.tsv", TABLE)]))
put("pack/song_folder_stored.zip",
    zip_bytes([("live_songs/", ""), ("live_songs/pack_song001/", ""),
               ("live_songs/pack_song001/song.ini", song_ini), ("assets/no_cover.jpg", b"\xff\xd8\xff\xd9")],
              compression=zipfile.ZIP_STORED))
put("pack/with_comment.zip", zip_bytes([("a/b/c/d.txt", "deep"), ("x.txt", "x" * 300)], comment=b"data pack v1"))
put("pack/zip64.zip", zip_bytes([("big/one.txt", "zip64 record " * 20)], zip64=True))
put("pack/empty.zip", zip_bytes([]))

# Translation tables.
put("translation/en_es.tsv", TABLE)
put("translation/bom_crlf.tsv", "\ufeff" + TABLE.replace("\n", "\r\n"))
put("translation/regions.tsv",
    "key\ten\tes\tes_AR\tpt-BR\n# regional columns\nHELLO\tHello\tHola\tChe, hola\tOlá\nBYE\tBye\n")
put("translation/damaged_lines.tsv",
    b"key\ten\tes\n\nNOTAB\n\tno key\tsin clave\nTOO\tmany\tcells\there\nBAD\t\xff\xfe\tmal\nOK\tfine\tbien\n")
put("translation/bad_header.tsv", "clave\ten\nA\tb\n")

# Controller mapping lines, as the settings file holds them (one line, SDL's format).
put("mapping/xinput_style.txt",
    "030000005e0400008e02000014010000,Lane Pad,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,guide:b8,"
    "leftshoulder:b4,rightshoulder:b5,leftstick:b9,rightstick:b10,leftx:a0,lefty:a1,rightx:a3,righty:a4,"
    "lefttrigger:a2,righttrigger:a5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,platform:Linux,")
put("mapping/half_axes.txt",
    "03000000aabb0000ccdd000001000000,Half Axes,a:b0,b:b1,-leftx:-a0,+leftx:+a0,lefty:a1~,"
    "righttrigger:+a5,dpup:-a7,dpdown:+a7,")
put("mapping/buttons_only.txt", "0300000011220000334400000000000,Short Guid,a:b0,")
put("mapping/hint_and_crc.txt",
    "03001234aabb0000ccdd000001000000,CRC Pad,a:b0,b:b1,hint:!SDL_GAMECONTROLLER_USE_BUTTON_LABELS:=1,"
    "misc1:b15,paddle1:b16,touchpad:b17,")
put("mapping/xinput_guid.txt", "xinput,XInput Controller,a:b0,b:b1,x:b2,y:b3,")
# The fuzz target's own virtual pad (its GUID printed by ENCORE_FUZZ_PRINT_GUID=1 fuzz_mapping -runs=1),
# so these lines apply to a plugged pad.
PAD = "ff00c2f3091200000c0e000000007600"
put("mapping/pad_full.txt",
    PAD + ",Encore Lane Pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
    "leftshoulder:b9,rightshoulder:b10,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,"
    "rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,")
put("mapping/pad_axes_as_buttons.txt",
    PAD + ",Axis Lanes,a:+a0,leftshoulder:-a1,rightshoulder:a2~,dpup:-a3,dpleft:+a3,y:a5,lefttrigger:b11,")
put("mapping/pad_shared_buttons.txt",
    PAD + ",Shared,a:b0,leftshoulder:b0,rightshoulder:b1,dpup:b2,dpleft:b2,y:h0.1,dpdown:h0.1,")

# user-dirs.dirs files as xdg-user-dirs writes them, and hand-edited ones.
put("user_dirs/xdg_default.dirs",
    "# This file is written by xdg-user-dirs-update\n# If you want to change or add directories, just edit\n"
    'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/Documents"\nXDG_MUSIC_DIR="$HOME/Music"\n')
put("user_dirs/absolute_escaped.dirs", 'XDG_DOCUMENTS_DIR="/srv/docs/My \\"Files\\"/"\r\n')
put("user_dirs/unquoted_last_wins.dirs",
    "  XDG_DOCUMENTS_DIR=$HOME/Documentos\t\n\tXDG_DOCUMENTS_DIR=/mnt/d///\nXDG_DOCUMENTS_DIR=relative\n")
put("user_dirs/home_only.dirs", 'XDG_DOCUMENTS_DIR="$HOME"\nXDG_DOCUMENTS_DIR="$HOMEWORK"\n')


# Pictures with shapes the SDL writer does not make: interlaced, paletted with transparency,
# 16-bit grey, and a GIF.
def png(width, height, color_type, depth, rows, interlace=0, extra=b""):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(rows)) + \
        chunk(b"IEND", b"")


def png_chunk(tag, body):
    return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))


# 4x4 grey, 16 bits: each row a filter byte then 4 samples of 2 bytes.
put("cover/grey16_4x4.png", png(4, 4, 0, 16, b"".join(b"\0" + bytes(range(r * 8, r * 8 + 8)) for r in range(4))))
# 4x4 paletted, 2 bits a pixel, with a transparent entry.
palette = png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255]))
trns = png_chunk(b"tRNS", bytes([0, 128]))
put("cover/palette_4x4.png", png(4, 4, 3, 2, b"".join(b"\0" + bytes([0x1B]) for _ in range(4)), extra=palette + trns))
# 5x5 RGB, Adam7 interlaced: the passes' rows, each with a filter byte.
passes = [(1, 1), (1, 1), (2, 1), (1, 2), (3, 1), (2, 3), (5, 2)]  # (pixels a row, rows) for 5x5
raw = b"".join((b"\0" + bytes([40 * p, 20 * p, 200]) * w) * h for p, (w, h) in enumerate(passes))
put("cover/interlaced_5x5.png", png(5, 5, 2, 8, raw, interlace=1))

# A 2x2 GIF89a with a global palette of two colours and a transparent index.
gif = (b"GIF89a" + struct.pack("<HHBBB", 2, 2, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255]) +
       b"\x21\xf9\x04\x01\x00\x00\x00\x00" +
       b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 2, 0) + b"\x02\x02\x84\x51\x00" + b"\x3b")
put("cover/two_colour.gif", gif)
