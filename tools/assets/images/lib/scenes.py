"""Painted-looking backgrounds, all on a 1280 x 720 canvas."""
import math
from svg import (g, path, circle, ellipse, poly, rect, line, lin_grad, rad_grad, clip, uid,
                 blur_filter, f, darken, lighten, mix, Rng, sparkle_path, star_points, text)

W, H = 1280, 720


def _defs(*d):
    return "<defs>%s</defs>" % "".join(d)


def sky(top, bottom, y0=0, y1=720, horizon=None):
    gid, gd = lin_grad([(0, top), (0.6, mix(top, bottom, 0.6)), (1, bottom)], 0, y0, 0, y1, units="user")
    return _defs(gd) + rect(0, 0, W, H, fill="url(#%s)" % gid)


def clouds(rng, n, y0, y1, col="#ffffff", op=0.85, scale=1.0):
    fid, fd = blur_filter(3)
    out = [_defs(fd)]
    for _ in range(n):
        x = rng.uniform(-50, W + 50)
        y = rng.uniform(y0, y1)
        s = rng.uniform(0.6, 1.4) * scale
        blobs = []
        for k in range(5):
            blobs.append(ellipse(x + (k - 2) * 38 * s, y - (10 if k in (1, 3) else 24 if k == 2 else 0) * s,
                                 46 * s, 30 * s))
        blobs.append(rect(x - 110 * s, y, 220 * s, 26 * s, 13 * s))
        out.append(g(blobs, fill=col, opacity=op, filter="url(#%s)" % fid))
        out.append(g([ellipse(x, y + 18 * s, 100 * s, 10 * s)], fill=darken(col, 0.15), opacity=op * 0.35))
    return "".join(out)


def light_beams(x, y, spread, length, col, op=0.18, n=5, angle=60):
    fid, fd = blur_filter(8)
    out = [_defs(fd)]
    for k in range(n):
        a = math.radians(angle + (k - (n - 1) / 2.0) * spread)
        x2 = x + math.cos(a) * length
        y2 = y + math.sin(a) * length
        w = 30 + k * 6
        nx, ny = -math.sin(a), math.cos(a)
        out.append(poly([(x - nx * 6, y - ny * 6), (x + nx * 6, y + ny * 6),
                         (x2 + nx * w, y2 + ny * w), (x2 - nx * w, y2 - ny * w)],
                        fill=col, opacity=op, filter="url(#%s)" % fid))
    return "".join(out)


def vignette(op=0.5):
    gid, gd = rad_grad([(0.55, "#000000", 0), (1, "#000000", op)], 0.5, 0.5, 0.75)
    return _defs(gd) + rect(0, 0, W, H, fill="url(#%s)" % gid)


def dust(rng, n, col="#fff6d0", op=0.6, region=(0, 0, W, H)):
    out = []
    for _ in range(n):
        x = rng.uniform(region[0], region[2])
        y = rng.uniform(region[1], region[3])
        out.append(circle(x, y, rng.uniform(1, 3.2), fill=col, opacity=rng.uniform(0.2, op)))
    return "".join(out)


# ------------------------------------------------------------------ school rooms

def _floor_planks(vx, vy, y0, col, n=22):
    gid, gd = lin_grad([(0, darken(col, 0.15)), (1, lighten(col, 0.1))], 0, y0, 0, H, units="user")
    out = [_defs(gd), rect(0, y0, W, H - y0, fill="url(#%s)" % gid)]
    for k in range(-n, n + 1):
        x = vx + k * 140
        out.append(line(vx + k * 22, y0, x, H, stroke=darken(col, 0.3), stroke_width=2, opacity=0.45))
    yy = y0
    step = 10
    while yy < H:
        out.append(line(0, yy, W, yy, stroke=darken(col, 0.3), stroke_width=1.5, opacity=0.25))
        step *= 1.35
        yy += step
    return "".join(out)


def window_pane(pts4, sky_top="#6fc3ff", sky_bot="#d9f2ff", frame="#e8e2d6", rng=None):
    gid, gd = lin_grad([(0, sky_top), (1, sky_bot)])
    out = [_defs(gd), poly(pts4, fill="url(#%s)" % gid, stroke=frame, stroke_width=10,
                            stroke_linejoin="round")]
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = pts4
    mx0, my0 = (x0 + x3) / 2.0, (y0 + y3) / 2.0
    mx1, my1 = (x1 + x2) / 2.0, (y1 + y2) / 2.0
    out.append(line(mx0, my0, mx1, my1, stroke=frame, stroke_width=8))
    out.append(line((x0 + x1) / 2.0, (y0 + y1) / 2.0, (x3 + x2) / 2.0, (y3 + y2) / 2.0, stroke=frame, stroke_width=8))
    out.append(poly([(x0 + (x1 - x0) * 0.1, y0 + (y1 - y0) * 0.1 + 10), (x0 + (x1 - x0) * 0.3, y0 + (y1 - y0) * 0.3 + 10),
                     (x3 + (x2 - x3) * 0.1, y3 + (y2 - y3) * 0.1 - 40)], fill="#ffffff", opacity=0.25))
    return "".join(out)


def classroom(evening=False):
    rng = Rng(11)
    out = []
    wall = "#f4e7d2" if not evening else "#f0c9a0"
    vx, vy = 760, 360
    out.append(rect(0, 0, W, H, fill=wall))
    # ceiling
    gid, gd = lin_grad([(0, "#e9e3d8"), (1, "#fbf7ef")])
    out.append(_defs(gd) + poly([(0, 0), (W, 0), (W, 70), (210, 110), (0, 40)], fill="url(#%s)" % gid))
    # left window wall in perspective
    out.append(poly([(0, 0), (210, 110), (210, 500), (0, 720)], fill=darken(wall, 0.08)))
    for k in range(3):
        xa = 12 + k * 66
        xb = xa + 56
        ya0 = 40 + k * 24
        yb0 = ya0 + 20
        out.append(window_pane([(xa, ya0 + 30), (xb, yb0 + 30), (xb, 480 - k * 12), (xa, 520 - k * 14)],
                               sky_top="#4fb0ff" if not evening else "#ff9a5a",
                               sky_bot="#dff4ff" if not evening else "#ffe0a0"))
    # back wall
    out.append(rect(210, 70, W - 210, 430, fill=wall))
    out.append(rect(210, 440, W - 210, 60, fill=darken(wall, 0.12)))
    # chalkboard
    out.append(rect(380, 150, 640, 250, 6, fill="#8a6a44"))
    gid, gd = lin_grad([(0, "#2f5d4a"), (1, "#1f4436")])
    out.append(_defs(gd) + rect(394, 162, 612, 226, 3, fill="url(#%s)" % gid))
    out.append(path("M430,210 q40,-20 80,0 t80,0 M430,260 l180,0 M640,200 l120,40 M820,300 q30,-40 60,0",
                    fill="none", stroke="#ffffff", stroke_width=3, opacity=0.45, stroke_linecap="round"))
    out.append(text(900, 240, "\u266a", 46, fill="#ffffff", opacity=0.5))
    out.append(rect(380, 398, 640, 10, fill="#6b4c2c"))
    # clock and notices
    out.append(circle(1140, 150, 34, fill="#ffffff", stroke="#6a6a7a", stroke_width=6))
    out.append(path("M1140,150 L1140,128 M1140,150 L1156,158", stroke="#333", stroke_width=4, stroke_linecap="round"))
    for i, (x, y, c) in enumerate(((250, 170, "#ffd6e0"), (300, 230, "#d6ecff"), (1100, 250, "#fff2b3"), (1160, 300, "#d9ffd6"))):
        out.append(rect(x, y, 52, 66, fill=c, stroke="#caa", stroke_width=1.5, transform="rotate(%d %d %d)" % ((i % 2) * 6 - 3, x, y)))
        out.append(circle(x + 26, y + 6, 4, fill="#e44"))
    # ceiling lights
    for x in (420, 760, 1100):
        out.append(rect(x - 90, 18, 180, 14, 5, fill="#ffffff", stroke="#d9d2c4", stroke_width=2))
    # floor
    out.append(_floor_planks(vx, vy, 500, "#c99a62" if not evening else "#c58050"))
    # sunlight patches on the floor
    fid, fd = blur_filter(6)
    out.append(_defs(fd))
    for k in range(3):
        x = 120 + k * 190
        out.append(poly([(x, 520), (x + 110, 520), (x + 260, 720), (x + 60, 720)], fill="#fff6d8",
                        opacity=0.35, filter="url(#%s)" % fid))
    # desks in rows
    for row in range(3):
        y = 520 + row * 70
        sc = 1 + row * 0.35
        for col in range(-2, 4):
            x = vx + (col * 210 - 60) * sc * 0.8 - 80
            if x < 180 or x > W + 50:
                continue
            w, h = 150 * sc * 0.8, 22 * sc
            out.append(rect(x, y + 40 * sc, 8 * sc, 60 * sc, fill="#7d7d8a"))
            out.append(rect(x + w - 8 * sc, y + 40 * sc, 8 * sc, 60 * sc, fill="#7d7d8a"))
            out.append(rect(x - 6, y + 18 * sc, w + 12, 24 * sc, 3, fill="#8a7050"))
            out.append(rect(x - 10, y, w + 20, h, 4, fill="#d8a86a", stroke="#8a6236", stroke_width=2.5))
    out.append(light_beams(60, -60, 5, 900, "#fffbe0", op=0.12, n=4, angle=52))
    if evening:
        out.append(rect(0, 0, W, H, fill="#ff8a3a", opacity=0.12))
    out.append(dust(rng, 60))
    out.append(vignette(0.35))
    return "".join(out)


def corridor():
    rng = Rng(23)
    out = []
    vx, vy = 640, 330
    wall = "#eee4d6"
    out.append(rect(0, 0, W, H, fill=wall))
    # ceiling
    out.append(poly([(0, 0), (W, 0), (vx + 90, vy - 80), (vx - 90, vy - 80)], fill="#faf6ee"))
    # floor
    gid, gd = lin_grad([(0, "#b9a78c"), (1, "#e6d6bc")], 0, vy + 60, 0, H, units="user")
    out.append(_defs(gd) + poly([(vx - 90, vy + 60), (vx + 90, vy + 60), (W, H), (0, H)], fill="url(#%s)" % gid))
    for k in range(-8, 9):
        out.append(line(vx + k * 11, vy + 60, vx + k * 160, H, stroke="#9a8568", stroke_width=1.5, opacity=0.35))
    # far wall
    out.append(rect(vx - 90, vy - 80, 180, 140, fill="#e2d5c2"))
    out.append(rect(vx - 30, vy - 40, 60, 100, fill="#c7b79c"))
    # left wall: windows with sky
    out.append(poly([(0, 0), (vx - 90, vy - 80), (vx - 90, vy + 60), (0, H)], fill="#e5d8c4"))
    t = [0.0, 0.3, 0.5, 0.64, 0.74, 0.81, 0.86]
    for i in range(len(t) - 1):
        a, b = t[i] + 0.03, t[i + 1] - 0.02
        xa, xb = a * (vx - 90), b * (vx - 90)
        top = lambda x: (vy - 80) * x / (vx - 90) + 60 * (1 - x / (vx - 90))
        bot = lambda x: H * (1 - x / (vx - 90)) * 0.62 + (vy + 30) * (x / (vx - 90)) + 0 * 1
        out.append(window_pane([(xa, top(xa) + 40), (xb, top(xb) + 40), (xb, bot(xb)), (xa, bot(xa))]))
    # sunlight on the floor from the windows
    fid, fd = blur_filter(5)
    out.append(_defs(fd))
    for i in range(4):
        x0 = 160 + i * 150
        out.append(poly([(x0, 720), (x0 + 120, 720), (vx - 20 - i * 10, vy + 80), (vx - 40 - i * 12, vy + 80)],
                        fill="#fff3cf", opacity=0.35 - i * 0.05, filter="url(#%s)" % fid))
    # right wall: classroom doors and lockers
    out.append(poly([(W, 0), (vx + 90, vy - 80), (vx + 90, vy + 60), (W, H)], fill="#eadfcd"))
    for i, (a, b) in enumerate(((0.05, 0.22), (0.4, 0.5), (0.62, 0.68))):
        xa = W - a * (W - vx - 90)
        xb = W - b * (W - vx - 90)
        ta = (vy - 80) * a + 0 * (1 - a) + 120 * (1 - a)
        tb = (vy - 80) * b + 120 * (1 - b)
        ba = (vy + 60) * a + H * (1 - a) - 40 * (1 - a)
        bb = (vy + 60) * b + H * (1 - b) - 40 * (1 - b)
        out.append(poly([(xa, ta), (xb, tb), (xb, bb), (xa, ba)], fill="#b88a5a", stroke="#7a5530", stroke_width=4))
        out.append(poly([(xa - (xa - xb) * 0.2, ta + 30), (xb + (xa - xb) * 0.2, tb + 20),
                         (xb + (xa - xb) * 0.2, tb + (bb - tb) * 0.4), (xa - (xa - xb) * 0.2, ta + (ba - ta) * 0.4)],
                        fill="#cfe8ff", opacity=0.8))
        out.append(poly([(xa, ta - 26), (xa - (xa - xb) * 0.5, ta - 24 + (tb - ta) * 0.5),
                         (xa - (xa - xb) * 0.5, ta - 6 + (tb - ta) * 0.5), (xa, ta - 6)], fill="#ffffff", stroke="#999", stroke_width=1.5))
    # lockers between the doors
    xa, xb = W - 0.25 * (W - vx - 90), W - 0.38 * (W - vx - 90)
    for k in range(4):
        x0 = xa + (xb - xa) * k / 4.0
        x1 = xa + (xb - xa) * (k + 1) / 4.0
        ta = lambda x: 120 + (vy - 200) * (W - x) / (W - vx - 90)
        ba = lambda x: H - 40 - (H - 40 - vy - 60) * (W - x) / (W - vx - 90)
        out.append(poly([(x0, ta(x0) + 40), (x1, ta(x1) + 40), (x1, ba(x1)), (x0, ba(x0))],
                        fill="#8fb3d9", stroke="#4e6d91", stroke_width=2.5))
    # ceiling lights
    for k, s in enumerate((1.0, 0.55, 0.33, 0.2)):
        y = 30 + (vy - 110) * (1 - s)
        out.append(rect(vx - 160 * s, y, 320 * s, 16 * s, 4 * s, fill="#ffffff", stroke="#dcd3c3", stroke_width=2))
    out.append(light_beams(80, -40, 6, 900, "#fffbe0", op=0.1, n=4, angle=50))
    out.append(dust(rng, 50))
    out.append(vignette(0.35))
    return "".join(out)


def _amp(x, y, w, h):
    out = [rect(x, y, w, h, 8, fill="#24242c", stroke="#0c0c10", stroke_width=4),
           rect(x + 10, y + 10, w - 20, 22, 3, fill="#3a3a44")]
    for k in range(5):
        out.append(circle(x + 24 + k * (w - 48) / 4.0, y + 21, 4.5, fill="#d8c080"))
    out.append(rect(x + 12, y + 42, w - 24, h - 54, 4, fill="#3b3b46"))
    for yy in range(int(y + 48), int(y + h - 14), 8):
        out.append(line(x + 14, yy, x + w - 14, yy, stroke="#2a2a32", stroke_width=2.5))
    return "".join(out)


def _drumkit(cx, cy, s=1.0):
    out = []
    def drum(x, y, rx, ry, hgt, col):
        o = [rect(x - rx, y, rx * 2, hgt, fill=col, stroke="#222", stroke_width=3),
             ellipse(x, y + hgt, rx, ry, fill="#6a1028", stroke="#222", stroke_width=3),
             ellipse(x, y, rx, ry, fill="#f2f0ea", stroke="#888", stroke_width=3)]
        return "".join(o)
    out.append(line(cx - 150 * s, cy - 140 * s, cx - 150 * s, cy + 90 * s, stroke="#999", stroke_width=5))
    out.append(ellipse(cx - 150 * s, cy - 140 * s, 62 * s, 12 * s, fill="#e0b23a", stroke="#8a6a10", stroke_width=3))
    out.append(line(cx + 160 * s, cy - 160 * s, cx + 160 * s, cy + 90 * s, stroke="#999", stroke_width=5))
    out.append(ellipse(cx + 160 * s, cy - 160 * s, 70 * s, 13 * s, fill="#e0b23a", stroke="#8a6a10", stroke_width=3))
    gid, gd = lin_grad([(0, "#ff5a7a"), (1, "#a01a3a")], 0, 0, 1, 0)
    out.append(_defs(gd))
    c = "url(#%s)" % gid
    out.append(drum(cx - 70 * s, cy - 40 * s, 42 * s, 12 * s, 40 * s, c))
    out.append(drum(cx + 70 * s, cy - 50 * s, 46 * s, 13 * s, 44 * s, c))
    out.append(circle(cx, cy + 40 * s, 88 * s, fill=c, stroke="#222", stroke_width=4))
    out.append(circle(cx, cy + 40 * s, 70 * s, fill="#f6f2ea", stroke="#888", stroke_width=3))
    out.append(text(cx, cy + 54 * s, "RZV", 40 * s, fill="#c0163c", family="URW Gothic", weight="bold"))
    out.append(drum(cx + 150 * s, cy + 10 * s, 50 * s, 14 * s, 70 * s, c))
    return "".join(out)


def music_room(evening=True):
    rng = Rng(37)
    out = []
    wall = "#3d3552"
    out.append(rect(0, 0, W, H, fill=wall))
    # acoustic foam tiles
    for yy in range(40, 470, 54):
        for xx in range(0 if (yy // 54) % 2 else 27, W, 54):
            out.append(rect(xx + 3, yy + 3, 48, 48, 5, fill="#4a4163", opacity=0.8))
            out.append(path("M%d,%d l24,-10 l24,10" % (xx + 3, yy + 30), fill="none", stroke="#372f4a", stroke_width=3))
    # window with warm evening sky
    out.append(rect(860, 70, 340, 250, 6, fill="#2a2438"))
    gid, gd = lin_grad([(0, "#ff7a59"), (0.55, "#ffb36b"), (1, "#ffe3a6")])
    out.append(_defs(gd) + rect(874, 84, 312, 222, fill="url(#%s)" % gid))
    out.append(circle(1090, 260, 40, fill="#fff2c4", opacity=0.9))
    out.append(path("M874,280 L930,250 L980,270 L1040,236 L1110,268 L1186,246 L1186,306 L874,306 Z", fill="#6a4a78", opacity=0.8))
    out.append(line(1030, 84, 1030, 306, stroke="#2a2438", stroke_width=10))
    out.append(line(874, 196, 1186, 196, stroke="#2a2438", stroke_width=10))
    # posters
    for (x, y, c1, c2, r) in ((90, 90, "#ff4f8b", "#ffd23f", -4), (250, 120, "#3fb8ff", "#ffffff", 3), (620, 80, "#8a5cff", "#3cf0c0", -2)):
        gid, gd = lin_grad([(0, c1), (1, darken(c1, 0.4))])
        out.append(_defs(gd))
        out.append(g([rect(x, y, 120, 170, 4, fill="url(#%s)" % gid, stroke="#fff", stroke_width=4),
                      path(sparkle_path(x + 60, y + 70, 40), fill=c2, opacity=0.9),
                      rect(x + 16, y + 130, 88, 12, 3, fill=c2, opacity=0.8)],
                     transform="rotate(%d %d %d)" % (r, x + 60, y + 85)))
    # wooden floor and rug
    out.append(_floor_planks(640, 300, 470, "#8a5a3a"))
    out.append(ellipse(640, 610, 470, 90, fill="#b3304a", opacity=0.9))
    out.append(ellipse(640, 610, 430, 72, fill="none", stroke="#ffd27a", stroke_width=4, opacity=0.7))
    out.append(_amp(80, 330, 210, 200))
    out.append(_amp(980, 360, 180, 160))
    out.append(_drumkit(600, 400, 1.0))
    # a guitar on its stand
    out.append(g([path("M-40,0 C-60,-50 -10,-60 0,-40 C10,-60 60,-50 40,0 C60,50 30,80 0,76 C-30,80 -60,50 -40,0 Z",
                       fill="#3fb8ff", stroke="#0c3a5a", stroke_width=4),
                  rect(-8, -200, 16, 160, 3, fill="#8a5a32", stroke="#3a2010", stroke_width=3),
                  circle(0, 10, 14, fill="#1a1a1a")], transform="translate(880,470) rotate(-8)"))
    out.append(line(850, 560, 910, 560, stroke="#222", stroke_width=6))
    # warm light from the window
    out.append(light_beams(1000, 120, 8, 900, "#ffcf8a", op=0.14, n=4, angle=130))
    gid, gd = rad_grad([(0, "#ffb36b", 0.25), (1, "#ffb36b", 0)], 0.75, 0.3, 0.6)
    out.append(_defs(gd) + rect(0, 0, W, H, fill="url(#%s)" % gid))
    out.append(dust(rng, 70, col="#ffe0b0"))
    out.append(vignette(0.45))
    return "".join(out)


def road():
    rng = Rng(41)
    out = []
    out.append(sky("#3f8fe8", "#ffd6a8", 0, 520))
    out.append(clouds(rng, 9, 60, 300, col="#ffffff", op=0.8))
    # distant town
    for k in range(26):
        x = k * 52 - 20
        h = rng.uniform(40, 150)
        out.append(rect(x, 420 - h, 50, h + 10, fill=mix("#8fa7d6", "#c9b8e0", rng.rand()), opacity=0.8))
        for wy in range(int(430 - h), 420, 18):
            if rng.rand() > 0.5:
                out.append(rect(x + 10, wy, 8, 8, fill="#ffffff", opacity=0.5))
    # houses on both sides in perspective
    vx, vy = 640, 410
    def house(x0, x1, top0, top1, bot, col, roof):
        o = [poly([(x0, top0), (x1, top1), (x1, bot), (x0, bot)], fill=col, stroke=darken(col, 0.3), stroke_width=3)]
        o.append(poly([(x0 - 10 * (1 if x0 < vx else -1), top0), (x1, top1), (x1, top1 - 30), (x0, top0 - 70)],
                      fill=roof, stroke=darken(roof, 0.3), stroke_width=3))
        for k in range(2):
            wx = x0 + (x1 - x0) * (0.2 + k * 0.45)
            ww = (x1 - x0) * 0.25
            o.append(rect(min(wx, wx + ww), top0 + (bot - top0) * 0.2 * (1 if True else 1), abs(ww), (bot - top0) * 0.25,
                          fill="#cfe8ff", stroke="#ffffff", stroke_width=3))
        return "".join(o)
    out.append(house(-40, 240, 200, 300, 560, "#f3e3c6", "#c0563a"))
    out.append(house(240, 420, 300, 350, 480, "#e6eef5", "#4a6fa5"))
    out.append(house(420, 540, 350, 372, 440, "#f5d7d0", "#7a4a8a"))
    out.append(house(1320, 1050, 180, 290, 560, "#e9f0dc", "#3f8a5a"))
    out.append(house(1050, 860, 290, 345, 480, "#fff1d0", "#c0563a"))
    out.append(house(860, 740, 345, 372, 440, "#e2e0f5", "#c07a3a"))
    # road and sidewalks
    out.append(poly([(vx - 40, vy + 20), (vx + 40, vy + 20), (W + 200, H), (-200, H)], fill="#6d6f7e"))
    out.append(poly([(vx - 40, vy + 20), (-200, H), (-200, H + 10), (0, H), (0, 560), (vx - 60, vy + 20)], fill="#c9c2b8"))
    out.append(poly([(vx + 40, vy + 20), (W + 200, H), (W, H), (W, 560), (vx + 60, vy + 20)], fill="#c9c2b8"))
    for k in range(6):
        t0 = (k / 6.0) ** 1.6
        t1 = ((k + 0.5) / 6.0) ** 1.6
        y0 = vy + 20 + (H - vy - 20) * t0
        y1 = vy + 20 + (H - vy - 20) * t1
        w0, w1 = 2 + 14 * t0, 2 + 14 * t1
        out.append(poly([(vx - w0, y0), (vx + w0, y0), (vx + w1, y1), (vx - w1, y1)], fill="#ffffff", opacity=0.85))
    # utility poles and wires
    for (x, top, bot, w) in ((170, 60, 640, 22), (470, 300, 470, 9), (1110, 40, 640, 22), (810, 300, 470, 9)):
        out.append(rect(x - w / 2.0, top, w, bot - top, fill="#7a7064"))
        out.append(rect(x - w * 3, top + 30, w * 6, w * 0.6, fill="#5a5248"))
    out.append(path("M0,120 Q300,180 470,330 Q560,390 640,400", fill="none", stroke="#2a2a30", stroke_width=2.5))
    out.append(path("M0,150 Q250,210 470,340", fill="none", stroke="#2a2a30", stroke_width=2))
    out.append(path("M1280,110 Q980,170 810,330 Q720,390 640,400", fill="none", stroke="#2a2a30", stroke_width=2.5))
    out.append(path("M1280,140 Q1030,200 810,340", fill="none", stroke="#2a2a30", stroke_width=2))
    # cherry trees
    for (x, y, s) in ((60, 470, 1.2), (1220, 460, 1.3)):
        out.append(rect(x - 8 * s, y, 16 * s, 120 * s, fill="#6a4030"))
        for k in range(9):
            out.append(circle(x + rng.uniform(-70, 70) * s, y - rng.uniform(0, 90) * s, rng.uniform(34, 52) * s,
                              fill=mix("#ffb7d5", "#ffd9e8", rng.rand()), opacity=0.95))
    for _ in range(60):
        x, y = rng.uniform(0, W), rng.uniform(100, 700)
        out.append(ellipse(x, y, 5, 3, fill="#ffc1da", transform="rotate(%d %d %d)" % (rng.uniform(0, 180), x, y)))
    gid, gd = rad_grad([(0, "#fff0c0", 0.45), (1, "#fff0c0", 0)], 0.5, 0.55, 0.5)
    out.append(_defs(gd) + rect(0, 0, W, H, fill="url(#%s)" % gid))
    out.append(vignette(0.3))
    return "".join(out)


# ------------------------------------------------------------------ concert stage

def crowd(rng, y0, n_rows=3, col="#140c24", sticks=True, stick_cols=None):
    out = []
    stick_cols = stick_cols or ["#ff4fa0", "#3fd0ff", "#ffd23f", "#8a5cff", "#3cf0a0"]
    for row in range(n_rows):
        y = y0 + row * 34
        c = mix(col, "#000000", row * 0.25)
        heads = []
        x = -30 + rng.uniform(0, 30)
        while x < W + 40:
            r = rng.uniform(17, 24) + row * 3
            hy = y + rng.uniform(-8, 8)
            heads.append(circle(x, hy, r))
            heads.append(ellipse(x, hy + r + 40, r * 1.6, 46))
            if sticks and rng.rand() > 0.45:
                a = rng.uniform(-35, 35)
                sc = rng.choice(stick_cols)
                ax, ay = x + rng.uniform(-10, 10), hy - r - 6
                ex = ax + math.sin(math.radians(a)) * 60
                ey = ay - math.cos(math.radians(a)) * 60
                out.append(line(ax, ay + 40, ex, ey, stroke=sc, stroke_width=14, stroke_linecap="round", opacity=0.3))
                out.append(line(ax, ay + 40, ex, ey, stroke=lighten(sc, 0.5), stroke_width=6, stroke_linecap="round"))
            x += r * 2.1
        out.append(g(heads, fill=c))
    return "".join(out)


def concert(mode="night", seed=5, stage_only=False):
    """mode: night (show running), prev (before the show), live (gameplay), hell."""
    rng = Rng(seed)
    out = []
    if mode == "hell":
        top, bot = "#1a0208", "#6a0a1c"
    elif mode == "prev":
        top, bot = "#0c0a1a", "#2a1e3e"
    else:
        top, bot = "#07051a", "#2a0f4a"
    out.append(sky(top, bot))
    beam_cols = {"night": ["#ff4fa0", "#3fd0ff", "#ffd23f", "#8a5cff"], "live": ["#ff4fa0", "#3fd0ff", "#b07aff", "#3fd0ff"],
                 "prev": ["#ffcf8a", "#ffcf8a"], "hell": ["#ff3030", "#ff8a2a", "#ff3030"]}[mode]
    # truss and lamps
    out.append(rect(0, 40, W, 26, fill="#2a2a36"))
    for x in range(0, W, 40):
        out.append(path("M%d,40 l20,26 l20,-26" % x, fill="none", stroke="#4a4a5a", stroke_width=3))
    # back screen / backdrop
    sy0, sy1 = 110, 430
    if mode == "prev":
        # closed curtain
        gid, gd = lin_grad([(0, "#7a1028"), (0.5, "#b3203e"), (1, "#5a0a1c")], 0, 0, 1, 0)
        out.append(_defs(gd))
        for k in range(16):
            x = 150 + k * 61
            out.append(rect(x, sy0, 62, 420, fill="url(#%s)" % gid))
        out.append(path("M150,%d Q640,%d 1130,%d L1130,%d L150,%d Z" % (sy0, sy0 + 70, sy0, sy0, sy0), fill="#5a0a1c"))
        gid, gd = rad_grad([(0, "#ffd9a0", 0.55), (1, "#ffd9a0", 0)], 0.5, 0.75, 0.4)
        out.append(_defs(gd) + ellipse(640, 470, 360, 120, fill="url(#%s)" % gid))
    else:
        gid, gd = lin_grad([(0, "#1a1040"), (1, "#3a1a6a" if mode != "hell" else "#4a0a18")])
        out.append(_defs(gd) + rect(180, sy0, 920, sy1 - sy0, 8, fill="url(#%s)" % gid, stroke="#444458", stroke_width=6))
        # big logo glow on the screen
        gcol = "#ff4fa0" if mode != "hell" else "#ff3a1a"
        gid2, gd2 = rad_grad([(0, gcol, 0.8), (0.5, gcol, 0.25), (1, gcol, 0)], 0.5, 0.5, 0.5)
        out.append(_defs(gd2) + ellipse(640, 270, 300, 140, fill="url(#%s)" % gid2))
        if mode == "hell":
            for k in range(14):
                x = 200 + k * 64
                h = rng.uniform(60, 200)
                out.append(path("M%d,430 q20,-%d 10,-%d q30,40 26,%d Z" % (x, h * 0.6, h, h * 0.9), fill="#ff7a1a", opacity=0.55))
            out.append(text(640, 250, "HIGHWAY", 80, fill="#ffd0a0", family="URW Gothic", opacity=0.9))
        else:
            out.append(path(sparkle_path(640, 175, 60), fill="#ffffff", opacity=0.85))
            out.append(text(640, 270, "RODEZOVOD", 54, fill="#ffffff", family="URW Gothic", opacity=0.85))
        for k in range(40):
            out.append(circle(rng.uniform(190, 1090), rng.uniform(120, 420), rng.uniform(1, 3), fill="#ffffff", opacity=0.6))
    # speakers stacks
    for x in (30, 1130):
        for k in range(3):
            out.append(_amp(x, 150 + k * 100, 120, 96))
    # stage floor
    gid, gd = lin_grad([(0, "#2a2238"), (1, "#0c0a14")], 0, 430, 0, 560, units="user")
    out.append(_defs(gd) + poly([(120, 430), (1160, 430), (1280, 560), (0, 560)], fill="url(#%s)" % gid))
    out.append(poly([(0, 560), (1280, 560), (1280, 580), (0, 580)], fill="#05040a"))
    for k in range(9):
        x = 200 + k * 110
        out.append(rect(x, 540, 50, 14, 3, fill="#ffe08a" if mode == "prev" else beam_cols[k % len(beam_cols)], opacity=0.9))
    if mode != "prev":
        # drum riser and mic stand silhouettes
        out.append(rect(530, 410, 220, 34, fill="#1a1624"))
        out.append(_drumkit(640, 372, 0.5))
        for x in (380, 900):
            out.append(line(x, 440, x, 350, stroke="#222", stroke_width=5))
            out.append(ellipse(x, 345, 10, 8, fill="#444"))
    fid, fd = blur_filter(10)
    out.append(_defs(fd))
    n = 8 if mode != "prev" else 3
    for k in range(n):
        x = 90 + k * (W - 180) / max(1, n - 1)
        col = beam_cols[k % len(beam_cols)]
        ang = 90 + (k - (n - 1) / 2.0) * (9 if mode != "prev" else 14)
        a = math.radians(ang)
        L = 760
        x2, y2 = x + math.cos(a) * L, 66 + math.sin(a) * L
        w = 90 if mode != "prev" else 130
        op = 0.28 if mode != "prev" else 0.16
        out.append(poly([(x - 8, 66), (x + 8, 66), (x2 + w, y2), (x2 - w, y2)], fill=col, opacity=op,
                        filter="url(#%s)" % fid))
        out.append(rect(x - 14, 60, 28, 22, 4, fill="#1a1a22", stroke="#555", stroke_width=2))
        out.append(circle(x, 80, 9, fill=lighten(col, 0.6)))
    # smoke
    fid2, fd2 = blur_filter(22)
    out.append(_defs(fd2))
    for k in range(7):
        out.append(ellipse(k * 200 + 40, 520 + rng.uniform(-20, 20), 220, 40, fill="#c9b8ff" if mode != "hell" else "#ff9a7a",
                           opacity=0.16, filter="url(#%s)" % fid2))
    if not stage_only:
        cc = ["#ff3030", "#ff8a2a"] if mode == "hell" else None
        out.append(crowd(rng, 610, 3, sticks=(mode != "prev"), stick_cols=cc))
    out.append(vignette(0.5))
    return "".join(out)


def logo_bg():
    rng = Rng(77)
    out = [sky("#2a1060", "#ff5f9e")]
    for k in range(24):
        a = math.radians(k * 15)
        out.append(poly([(640, 360), (640 + math.cos(a) * 1200, 360 + math.sin(a) * 1200),
                         (640 + math.cos(a + 0.12) * 1200, 360 + math.sin(a + 0.12) * 1200)],
                        fill="#ffffff", opacity=0.06))
    for _ in range(70):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        out.append(path(sparkle_path(x, y, rng.uniform(3, 12)), fill="#ffffff", opacity=rng.uniform(0.3, 0.9)))
    out.append(vignette(0.45))
    return "".join(out)
