"""Album covers for the built-in songs: an SVG per song, rasterised to JPEG."""

import math
import random
import subprocess
from xml.sax.saxutils import escape

import render

SIZE = 512


def _sunrise(rng, c1, c2, c3):
    parts = [
        '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
        '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (c3, c1, c2),
        '<rect width="512" height="512" fill="url(#sky)"/>',
    ]
    cx, cy = 256, 330
    for i in range(18):
        a0 = math.pi + i * math.pi / 18
        a1 = a0 + math.pi / 36
        pts = "%d,%d %.1f,%.1f %.1f,%.1f" % (cx, cy, cx + 700 * math.cos(a0), cy + 700 * math.sin(a0),
                                             cx + 700 * math.cos(a1), cy + 700 * math.sin(a1))
        parts.append('<polygon points="%s" fill="#fff" opacity="0.13"/>' % pts)
    parts.append('<circle cx="%d" cy="%d" r="120" fill="%s"/>' % (cx, cy, c2))
    parts.append('<circle cx="%d" cy="%d" r="96" fill="#fff6d5" opacity="0.9"/>' % (cx, cy))
    parts.append('<defs><linearGradient id="ground" x1="0" y1="0" x2="0" y2="1">'
                 '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="#1a0b2e"/>'
                 '</linearGradient></defs>' % c1)
    parts.append('<rect y="330" width="512" height="182" fill="url(#ground)"/>')
    # road to the horizon
    parts.append('<polygon points="40,512 472,512 268,330 244,330" fill="%s"/>' % c3)
    for i in range(6):
        y0 = 340 + i * i * 6
        y1 = y0 + 6 + i * 3
        w0, w1 = 3 + i * 2, 5 + i * 2.4
        parts.append('<polygon points="%.1f,%d %.1f,%d %.1f,%d %.1f,%d" fill="%s"/>' % (
            256 - w0, y0, 256 + w0, y0, 256 + w1, y1, 256 - w1, y1, c2))
    parts.append('<rect y="328" width="512" height="6" fill="%s"/>' % c3)
    return parts


def _neon(rng, c1, c2, c3):
    parts = [
        '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>' % (c3, c1),
        '<rect width="512" height="512" fill="url(#sky)"/>',
    ]
    # a big setting sun with stripes cut through it
    parts.append('<circle cx="256" cy="250" r="150" fill="%s"/>' % c2)
    for i in range(7):
        y = 260 + i * 20
        parts.append('<rect x="0" y="%d" width="512" height="%d" fill="%s"/>' % (y, 3 + i, c1))
    x = 0
    while x < 512:
        w = rng.randint(28, 64)
        h = rng.randint(90, 240)
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#120824"/>' % (x, 400 - h, w, h + 10))
        for wy in range(400 - h + 10, 395, 16):
            for wx in range(x + 5, x + w - 6, 11):
                if rng.random() < 0.35:
                    parts.append('<rect x="%d" y="%d" width="5" height="7" fill="%s" opacity="0.85"/>' % (
                        wx, wy, rng.choice([c2, "#7df9ff", "#fff3b0"])))
        x += w + rng.randint(0, 6)
    parts.append('<rect y="400" width="512" height="112" fill="#0b0418"/>')
    for i in range(9):
        y = 404 + i * i * 1.6
        parts.append('<line x1="0" y1="%.1f" x2="512" y2="%.1f" stroke="#ff3ea5" stroke-width="1.5"/>' % (y, y))
    for i in range(-8, 9):
        parts.append('<line x1="256" y1="400" x2="%d" y2="512" stroke="#ff3ea5" stroke-width="1.5"/>' % (256 + i * 70))
    return parts


def _blaze(rng, c1, c2, c3):
    parts = ['<rect width="512" height="512" fill="%s"/>' % c3]
    for i in range(-6, 10):
        x = i * 64
        parts.append('<polygon points="%d,0 %d,0 %d,512 %d,512" fill="%s"/>' % (
            x, x + 30, x - 170, x - 200, c1 if i % 2 else "#1a0a0a"))
    # a heart made of two circles and a triangle, cracked by a bolt
    parts.append('<g transform="translate(256 250)">'
                 '<circle cx="-58" cy="-40" r="70" fill="%s"/><circle cx="58" cy="-40" r="70" fill="%s"/>'
                 '<polygon points="-124,-16 124,-16 0,130" fill="%s"/>'
                 '<polygon points="14,-110 -30,-10 8,-10 -22,110 40,-30 2,-30 34,-110" fill="#fff8e0"/>'
                 '</g>' % (c2, c2, c2))
    for _ in range(40):
        x, y, r = rng.randint(0, 512), rng.randint(0, 512), rng.randint(1, 4)
        parts.append('<circle cx="%d" cy="%d" r="%d" fill="#ffd27a" opacity="0.7"/>' % (x, y, r))
    return parts


MOODS = {"sunrise": _sunrise, "neon": _neon, "blaze": _blaze}


def svg(info):
    cv = info["cover"]
    c1, c2, c3 = cv["colors"]
    rng = random.Random(info["id"])
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">']
    parts += MOODS[cv["mood"]](rng, c1, c2, c3)
    title = escape(info["name"].upper())
    size = min(64, int(470 / (0.66 * len(title))))
    parts.append('<rect x="0" y="0" width="512" height="116" fill="#000" opacity="0.35"/>')
    parts.append('<text x="256" y="%d" font-family="URW Gothic, DejaVu Sans" font-weight="bold" '
                 'font-size="%d" fill="#ffffff" text-anchor="middle" letter-spacing="2">%s</text>'
                 % (62 + size // 3, size, title))
    parts.append('<text x="256" y="104" font-family="DejaVu Sans" font-weight="bold" font-size="20" '
                 'fill="%s" text-anchor="middle" letter-spacing="8">%s</text>' % (c2, escape(info["artist"])))
    parts.append('<text x="496" y="500" font-family="DejaVu Sans" font-size="14" fill="#ffffff" '
                 'opacity="0.8" text-anchor="end">%s</text>' % escape(info["album"]))
    parts.append("</svg>")
    return "\n".join(parts)


def make(dst, info):
    src = render.work(info["folder"] + ".cover.svg")
    png = render.work(info["folder"] + ".cover.png")
    with open(src, "w") as f:
        f.write(svg(info))
    subprocess.run(["rsvg-convert", "-w", str(SIZE), "-h", str(SIZE), "-o", png, src], check=True)
    subprocess.run(["convert", png, "-strip", "-quality", "88", "-sampling-factor", "4:2:0",
                    dst], check=True)
    return dst
