"""The game logo, the studio and engine splash logos and the event key visual."""
import math
from svg import (g, path, circle, ellipse, poly, rect, line, text, lin_grad, rad_grad, blur_filter,
                 f, darken, lighten, sparkle_path, rounded_star_path, Rng)
import scenes
import figure


def _d(*x):
    return "<defs>%s</defs>" % "".join(x)


def encore_logo(cx, cy, s=1.0):
    """'ENCORE' in chunky letters with a star burst; centred on (cx, cy), about 620*s wide."""
    gid, gd = lin_grad([(0, "#fff3a0"), (0.35, "#ffb13b"), (0.7, "#ff4f8b"), (1, "#b63cff")], 0, 0, 0, 1)
    fid, fd = blur_filter(14)
    out = [_d(gd, fd)]
    size = 150 * s
    y = cy + size * 0.34
    out.append(g(path(rounded_star_path(cx, cy - 6 * s, 210 * s, 100 * s, n=8, rot=-90), fill="#ffffff",
                      opacity=0.18), filter="url(#%s)" % fid))
    out.append(path(rounded_star_path(cx, cy - 4 * s, 190 * s, 120 * s, n=12, rot=-90), fill="#2a0f4a", opacity=0.35))
    common = dict(family="URW Gothic", weight="bold", letter_spacing=f(4 * s))
    out.append(text(cx, y + 8 * s, "ENCORE", size, fill="#12051f", stroke="#12051f", stroke_width=30 * s,
                    stroke_linejoin="round", **common))
    out.append(text(cx, y, "ENCORE", size, fill="#ffffff", stroke="#ffffff", stroke_width=20 * s,
                    stroke_linejoin="round", **common))
    out.append(text(cx, y, "ENCORE", size, fill="url(#%s)" % gid, stroke="#2a0f4a", stroke_width=5 * s,
                    stroke_linejoin="round", **common))
    # shine across the letters
    out.append(text(cx, y, "ENCORE", size, fill="#ffffff", opacity=0.25, **common))
    for (dx, dy, r) in ((-300, -70, 26), (290, -80, 20), (250, 70, 12), (-250, 70, 10)):
        out.append(path(sparkle_path(cx + dx * s, cy + dy * s, r * s), fill="#ffffff", stroke="#ffd23f",
                        stroke_width=2 * s))
    out.append(rect(cx - 150 * s, y + 26 * s, 300 * s, 34 * s, 17 * s, fill="#2a0f4a", stroke="#ffffff",
                    stroke_width=3 * s))
    out.append(text(cx, y + 51 * s, "BAND  \u2605  LIVE  \u2605  STORY", 20 * s, fill="#ffe07a",
                    family="DejaVu Sans", weight="bold"))
    return "".join(out)


def maker_logo(w=512, h=256):
    """Lumen Tide Studio: a rising light over a stylised wave."""
    cx, cy = 128, 128
    gid, gd = rad_grad([(0, "#fff7c2"), (0.5, "#ffc45a"), (1, "#ff7a59")])
    wid, wd = lin_grad([(0, "#5ad1ff"), (1, "#2a5cff")])
    fid, fd = blur_filter(10)
    out = [_d(gd, wd, fd)]
    out.append(g(circle(cx, cy - 10, 70, fill="#ffd27a", opacity=0.55), filter="url(#%s)" % fid))
    out.append(circle(cx, cy - 10, 52, fill="url(#%s)" % gid))
    for k in range(12):
        a = math.radians(k * 30)
        out.append(line(cx + math.cos(a) * 62, cy - 10 + math.sin(a) * 62, cx + math.cos(a) * 80,
                        cy - 10 + math.sin(a) * 80, stroke="#ffc45a", stroke_width=6, stroke_linecap="round"))
    wave = ("M40,150 C70,120 100,120 128,142 C156,164 186,164 216,134 L216,200 Q128,226 40,200 Z")
    out.append(path(wave, fill="url(#%s)" % wid, stroke="#ffffff", stroke_width=5, stroke_linejoin="round"))
    out.append(path("M56,178 C84,160 108,160 128,172 C150,186 176,186 200,170", fill="none", stroke="#ffffff",
                    stroke_width=5, stroke_linecap="round", opacity=0.8))
    out.append(text(246, 128, "LUMEN TIDE", 50, anchor="start", fill="#ffffff", family="URW Gothic", weight="bold",
                    letter_spacing="2"))
    out.append(text(250, 170, "S T U D I O", 28, anchor="start", fill="#ffd27a", family="URW Gothic", weight="bold"))
    return "".join(out)


def engine_logo():
    """Encore engine badge, 'powered by SDL' written out plainly."""
    cx, cy = 128, 128
    out = []
    gid, gd = lin_grad([(0, "#7affd1"), (1, "#2a8cff")])
    out.append(_d(gd))
    teeth = []
    for k in range(10):
        teeth.append(rect(-12, -92, 24, 28, 5, transform="rotate(%d)" % (k * 36)))
    out.append(g(teeth, fill="url(#%s)" % gid, transform="translate(%d,%d)" % (cx, cy)))
    out.append(circle(cx, cy, 72, fill="url(#%s)" % gid))
    out.append(circle(cx, cy, 52, fill="#10142a"))
    # a little play triangle made of a note head
    out.append(path("M112,96 L160,128 L112,160 Z", fill="#ffffff", stroke="#ffffff", stroke_width=8,
                    stroke_linejoin="round"))
    out.append(text(248, 122, "ENCORE ENGINE", 44, anchor="start", fill="#ffffff", family="URW Gothic", weight="bold"))
    out.append(text(250, 166, "powered by SDL2", 28, anchor="start", fill="#8fd0ff", family="DejaVu Sans",
                    weight="bold"))
    return "".join(out)


def event_banner():
    out = [scenes.concert("night", seed=31)]
    gid, gd = lin_grad([(0, "#2a0f4a", 0), (0.6, "#2a0f4a", 0), (1, "#12051f", 0.75)])
    cast = [("duvid", "uniform", "phones", "smirk", 150, 200, 0.44),
            ("ziv", "uniform", "sticks", "grin", 1130, 200, 0.44),
            ("roriva", "uniform", "bass", "calm", 340, 170, 0.47),
            ("zuvado", "uniform", "keytar", "happy", 940, 170, 0.47),
            ("darozo", "live_darozo", "guitar", "tsun_blush", 535, 140, 0.5),
            ("reded", "live_reded", "mic", "shout", 745, 140, 0.5)]
    for mk, o, p, e, x, y, s in cast:
        fig = figure.figure(mk, o, p, e)
        out.append(g(fig, transform="translate(%s,%s) scale(%s) translate(-326,0)" % (f(x), f(y), f(s))))
    out.append(_d(gd) + rect(0, 0, 1280, 720, fill="url(#%s)" % gid))
    rng = Rng(99)
    for _ in range(40):
        x, y = rng.uniform(0, 1280), rng.uniform(0, 500)
        out.append(path(sparkle_path(x, y, rng.uniform(4, 12)), fill="#ffffff", opacity=rng.uniform(0.4, 0.9)))
    return "".join(out)
