"""Stage, HUD, store, interface and button-icon pictures."""
import math
from svg import (doc, g, path, circle, ellipse, poly, rect, line, text, lin_grad, rad_grad, blur_filter,
                 clip, f, darken, lighten, mix, sparkle_path, rounded_star_path, star_points, Rng, heart_path)
import badges
import logos


def _d(*x):
    return "<defs>%s</defs>" % "".join(x)


def glow(cx, cy, r, col, op=1.0):
    gid, gd = rad_grad([(0, col, op), (0.35, col, op * 0.55), (1, col, 0)])
    return _d(gd) + circle(cx, cy, r, fill="url(#%s)" % gid)


# ------------------------------------------------------------------ live stage pieces

def pad(lit=False):
    c1, c2 = ("#ff7ac8", "#7a4dff") if not lit else ("#fff2a8", "#ff6fb8")
    gid, gd = lin_grad([(0, c1), (1, c2)], 0, 0, 1, 1)
    out = [_d(gd)]
    if lit:
        out.append(glow(64, 64, 64, "#fff6c0", 0.9))
    out.append(circle(64, 64, 54, fill="#1a0f2e", fill_opacity=0.55))
    out.append(circle(64, 64, 52, fill="none", stroke="url(#%s)" % gid, stroke_width=10))
    out.append(circle(64, 64, 58, fill="none", stroke="#ffffff", stroke_width=3, opacity=0.9))
    out.append(circle(64, 64, 45, fill="none", stroke="#ffffff", stroke_width=2, opacity=0.6))
    for k in range(8):
        a = math.radians(k * 45 + 22.5)
        out.append(circle(64 + math.cos(a) * 52, 64 + math.sin(a) * 52, 3, fill="#ffffff", opacity=0.9))
    out.append(path("M24,44 A44,44 0 0 1 64,20", fill="none", stroke="#ffffff", stroke_width=4,
                    stroke_linecap="round", opacity=0.6))
    return doc(128, 128, out)


def pad_glow():
    out = [glow(64, 64, 64, "#ffe680", 0.0)]
    gid, gd = rad_grad([(0.55, "#fff6c0", 0), (0.78, "#ffe680", 0.95), (1, "#ff8ad0", 0)])
    out.append(_d(gd) + circle(64, 64, 64, fill="url(#%s)" % gid))
    return doc(128, 128, out)


def note(kind="head"):
    out = []
    if kind == "head":
        gid, gd = rad_grad([(0, "#ffffff"), (0.45, "#ffc2e6"), (1, "#ff3d9a")], 0.4, 0.35, 0.7)
        out.append(_d(gd))
        out.append(circle(48, 48, 44, fill="#ffffff"))
        out.append(circle(48, 48, 39, fill="url(#%s)" % gid, stroke="#b3186a", stroke_width=3))
        out.append(circle(48, 48, 22, fill="none", stroke="#ffffff", stroke_width=5, opacity=0.9))
        out.append(ellipse(38, 30, 16, 9, fill="#ffffff", opacity=0.7, transform="rotate(-30 38 30)"))
    else:
        # end of a hold: a gold disc with the head's ring, so the lane's letter sits on the same
        # clear middle, and a small star set in the rim above it
        gid, gd = rad_grad([(0, "#fffbe0"), (0.5, "#ffd23f"), (1, "#ff9a1c")], 0.4, 0.35, 0.7)
        out.append(_d(gd))
        out.append(circle(48, 48, 44, fill="#ffffff"))
        out.append(circle(48, 48, 39, fill="url(#%s)" % gid, stroke="#b36a00", stroke_width=3))
        out.append(circle(48, 48, 22, fill="none", stroke="#ffffff", stroke_width=5, opacity=0.9))
        out.append(path(rounded_star_path(48, 17, 11, 5), fill="#ffffff", stroke="#b36a00", stroke_width=2))
    return doc(96, 96, out)


def note_flick():
    out = []
    gid, gd = lin_grad([(0, "#7af0ff"), (1, "#2a8cff")])
    out.append(_d(gd))
    for k, y in enumerate((20, 44)):
        d = "M18,%d L48,%d L78,%d L78,%d L48,%d L18,%d Z" % (y + 22, y, y + 22, y + 36, y + 14, y + 36)
        out.append(path(d, fill="url(#%s)" % gid, stroke="#ffffff", stroke_width=4, stroke_linejoin="round",
                        opacity=1 - k * 0.2))
    return doc(96, 96, out)


def glow_center():
    return doc(96, 96, glow(48, 48, 48, "#fff2b0", 1.0) + glow(48, 48, 20, "#ffffff", 1.0))


def sync_bar():
    gid, gd = lin_grad([(0, "#ffffff", 0), (0.15, "#7af0ff", 0.9), (0.5, "#ffffff", 1), (0.85, "#7af0ff", 0.9),
                        (1, "#ffffff", 0)], 0, 0, 1, 0)
    hid, hd = lin_grad([(0, "#ffffff", 0), (0.5, "#ffffff", 1), (1, "#ffffff", 0)])
    out = [_d(gd, hd), rect(0, 6, 160, 20, 10, fill="url(#%s)" % gid), rect(10, 13, 140, 6, 3, fill="#ffffff", opacity=0.9)]
    return doc(160, 32, out)


def tail():
    gid, gd = lin_grad([(0, "#ff7ac8", 0), (0.12, "#ffffff", 0.95), (0.25, "#ff7ac8", 0.65),
                        (0.5, "#ffc2e6", 0.45), (0.75, "#ff7ac8", 0.65), (0.88, "#ffffff", 0.95),
                        (1, "#ff7ac8", 0)], 0, 0, 1, 0)
    return doc(64, 64, rect(0, 0, 64, 64, fill="url(#%s)" % gid) + _d(gd))


def link_line():
    gid, gd = lin_grad([(0, "#7af0ff", 0), (0.3, "#7af0ff", 0.8), (0.5, "#ffffff", 1), (0.7, "#7af0ff", 0.8),
                        (1, "#7af0ff", 0)])
    return doc(64, 16, _d(gd) + rect(0, 0, 64, 16, fill="url(#%s)" % gid))


def lightstick(col="#ffffff"):
    out = [glow(24, 60, 24, col, 0.5)]
    gid, gd = lin_grad([(0, lighten(col, 0.7)), (1, col)], 0, 0, 1, 0)
    out.append(_d(gd))
    out.append(rect(15, 8, 18, 92, 9, fill="url(#%s)" % gid, stroke=lighten(col, 0.5), stroke_width=2))
    out.append(rect(19, 14, 5, 80, 2.5, fill="#ffffff", opacity=0.8))
    out.append(rect(14, 98, 20, 28, 5, fill="#2a2a36", stroke="#000", stroke_width=2))
    out.append(rect(18, 104, 12, 4, fill="#666"))
    return doc(48, 128, out)


def stage_dark():
    gid, gd = lin_grad([(0, "#000000", 0.75), (0.5, "#000000", 0.92), (1, "#000000", 1)])
    return doc(1280, 720, _d(gd) + rect(0, 0, 1280, 720, fill="url(#%s)" % gid))


def particle(kind):
    if kind == 1:
        out = glow(32, 32, 32, "#fff2a0", 0.7)
        out += path(rounded_star_path(32, 33, 22, 10), fill="#fff7c8", stroke="#ffb000", stroke_width=2)
        out += circle(28, 28, 4, fill="#ffffff")
    else:
        out = glow(32, 32, 32, "#9af4ff", 0.7)
        out += path(sparkle_path(32, 32, 28, 0.16), fill="#ffffff", stroke="#4ad8ff", stroke_width=1.5)
    return doc(64, 64, out)


def stamina_bar(c1, c2):
    gid, gd = lin_grad([(0, lighten(c1, 0.35)), (0.5, c1), (1, c2)])
    out = [_d(gd), rect(0, 0, 400, 24, 12, fill="url(#%s)" % gid),
           rect(8, 3, 384, 7, 3.5, fill="#ffffff", opacity=0.45)]
    for x in range(24, 400, 24):
        out.append(path("M%d,22 L%d,2" % (x, x + 8), stroke="#ffffff", stroke_width=3, opacity=0.12))
    return doc(400, 24, out)


# ------------------------------------------------------------------ store items

def star_coin():
    gid, gd = lin_grad([(0, "#fff3a0"), (0.5, "#ffc531"), (1, "#d97a00")], 0, 0, 1, 1)
    out = [_d(gd), circle(64, 66, 56, fill="#a35400"), circle(64, 62, 56, fill="url(#%s)" % gid, stroke="#a35400", stroke_width=4),
           circle(64, 62, 44, fill="none", stroke="#fff3c0", stroke_width=3, opacity=0.8),
           path(rounded_star_path(64, 64, 30, 14), fill="#fffbe0", stroke="#c77800", stroke_width=3),
           ellipse(46, 36, 16, 9, fill="#ffffff", opacity=0.6, transform="rotate(-35 46 36)")]
    return doc(128, 128, out)


def gacha_sticker():
    gid, gd = lin_grad([(0, "#8fe8ff"), (0.5, "#c77aff"), (1, "#ff7ac8")], 0, 0, 1, 1)
    out = [_d(gd), rect(14, 14, 100, 100, 24, fill="#ffffff", stroke="#8a4dd0", stroke_width=4, transform="rotate(-8 64 64)"),
           rect(22, 22, 84, 84, 18, fill="url(#%s)" % gid, transform="rotate(-8 64 64)"),
           path(heart_path(64, 62, 22), fill="#ffffff", stroke="#ff4fa0", stroke_width=3),
           path(sparkle_path(92, 34, 10), fill="#fff7a0"),
           path("M114,84 L114,114 L84,114 Z", fill="#e9e0f5", stroke="#8a4dd0", stroke_width=3, stroke_linejoin="round",
                transform="rotate(-8 64 64)")]
    return doc(128, 128, out)


def ticket(stars):
    c1, c2 = ("#ffd36b", "#ff8a1c") if stars == 3 else ("#ff9ae0", "#8f4dff")
    gid, gd = lin_grad([(0, c1), (1, c2)], 0, 0, 1, 1)
    d = ("M10,34 L118,34 L118,54 A10,10 0 0 0 118,74 L118,94 L10,94 L10,74 A10,10 0 0 0 10,54 Z")
    out = [_d(gd), g([path(d, fill="url(#%s)" % gid, stroke="#ffffff", stroke_width=5, stroke_linejoin="round"),
                       path(d, fill="none", stroke=darken(c2, 0.3), stroke_width=2),
                       line(88, 40, 88, 88, stroke="#ffffff", stroke_width=3, stroke_dasharray="5 4"),
                       text(103, 72, "%d" % stars, 24, fill="#ffffff", family="URW Gothic", weight="bold"),
                       badges.stars_row(stars, 26 if stars == 3 else 20, 64, 9 if stars == 3 else 8,
                                        gap=20 if stars == 3 else 18),
                       text(50, 50, "GACHA", 11, fill="#ffffff", family="DejaVu Sans", weight="bold", opacity=0.9)],
                      transform="rotate(-10 64 64)")]
    return doc(128, 128, out)


def energy_drink():
    gid, gd = lin_grad([(0, "#3fd0ff"), (0.5, "#7affd1"), (1, "#1f8cff")], 0, 0, 1, 0)
    out = [_d(gd), rect(36, 14, 56, 10, 4, fill="#c9ccd8", stroke="#6a6e80", stroke_width=3),
           path("M34,24 L94,24 L98,34 L98,106 Q98,116 88,116 L40,116 Q30,116 30,106 L30,34 Z",
                fill="url(#%s)" % gid, stroke="#0f4a8a", stroke_width=4, stroke_linejoin="round"),
           rect(30, 36, 68, 6, fill="#ffffff", opacity=0.7),
           path("M70,44 L50,76 L64,76 L56,104 L80,68 L66,68 L74,44 Z", fill="#fff36b", stroke="#c77800",
                stroke_width=3, stroke_linejoin="round"),
           rect(38, 46, 6, 56, 3, fill="#ffffff", opacity=0.45)]
    return doc(128, 128, out)


def live_pass():
    gid, gd = lin_grad([(0, "#ff5f9e"), (1, "#8a4dff")], 0, 0, 1, 1)
    out = [_d(gd), path("M40,4 L64,40 L88,4", fill="none", stroke="#2a2a40", stroke_width=8, stroke_linejoin="round"),
           rect(22, 34, 84, 88, 12, fill="url(#%s)" % gid, stroke="#ffffff", stroke_width=4),
           rect(50, 30, 28, 12, 4, fill="#c9ccd8", stroke="#555", stroke_width=2),
           text(64, 70, "LIVE", 22, fill="#ffffff", family="URW Gothic", weight="bold"),
           text(64, 96, "PASS", 22, fill="#ffe07a", family="URW Gothic", weight="bold"),
           path(sparkle_path(90, 52, 8), fill="#ffffff"),
           rect(34, 104, 60, 8, 4, fill="#ffffff", opacity=0.6)]
    return doc(128, 128, out)


def no_cover():
    out = []
    gid, gd = lin_grad([(0, "#3a1a6a"), (1, "#ff5f9e")], 0, 0, 1, 1)
    out.append(_d(gd) + rect(0, 0, 512, 512, fill="url(#%s)" % gid))
    rng = Rng(4)
    for _ in range(30):
        x, y = rng.uniform(0, 512), rng.uniform(0, 512)
        out.append(path(sparkle_path(x, y, rng.uniform(3, 9)), fill="#ffffff", opacity=rng.uniform(0.3, 0.8)))
    out.append(circle(256, 236, 150, fill="#14101e"))
    for r in range(60, 150, 12):
        out.append(circle(256, 236, r, fill="none", stroke="#2a2438", stroke_width=3))
    out.append(path("M256,86 A150,150 0 0 1 396,186", fill="none", stroke="#ffffff", stroke_width=6, opacity=0.25))
    out.append(circle(256, 236, 52, fill="#ffd23f"))
    out.append(circle(256, 236, 8, fill="#14101e"))
    out.append(path("M240,212 L240,262 M240,212 L272,204 L272,254", fill="none", stroke="#14101e", stroke_width=6))
    # No word: the game writes it in the player's language over the picture's lower band.
    return doc(512, 512, out)


def pad_empty():
    gid, gd = rad_grad([(0, "#5a4a8a"), (1, "#1f1836")], 0.5, 0.4, 0.7)
    out = [_d(gd), circle(64, 64, 60, fill="url(#%s)" % gid, stroke="#ffffff", stroke_width=4, stroke_opacity=0.8),
           circle(64, 64, 48, fill="none", stroke="#8a7acc", stroke_width=2, stroke_dasharray="6 6"),
           path("M56,42 L56,80 M56,42 L80,36 L80,72", fill="none", stroke="#d9d0ff", stroke_width=6, stroke_linecap="round"),
           ellipse(50, 82, 10, 8, fill="#d9d0ff"), ellipse(74, 74, 10, 8, fill="#d9d0ff")]
    return doc(128, 128, out)


def game_icon():
    gid, gd = lin_grad([(0, "#ff5f9e"), (1, "#5a2aff")], 0, 0, 1, 1)
    out = [_d(gd), rect(8, 8, 240, 240, 52, fill="url(#%s)" % gid, stroke="#ffffff", stroke_width=8)]
    for k in range(12):
        a = math.radians(k * 30)
        out.append(poly([(128, 128), (128 + math.cos(a) * 200, 128 + math.sin(a) * 200),
                         (128 + math.cos(a + 0.15) * 200, 128 + math.sin(a + 0.15) * 200)], fill="#ffffff", opacity=0.08))
    out.append(path(rounded_star_path(128, 124, 84, 40), fill="#fff3a0", stroke="#2a0f4a", stroke_width=7,
                    stroke_linejoin="round"))
    out.append(text(128, 150, "E", 84, fill="#ff4f8b", family="URW Gothic", weight="bold", stroke="#2a0f4a",
                    stroke_width=4))
    out.append(path(sparkle_path(200, 60, 18), fill="#ffffff"))
    out.append(path(sparkle_path(56, 200, 12), fill="#ffffff"))
    cid, cd = clip(rect(8, 8, 240, 240, 52))
    out.append(cd + g(ellipse(100, 40, 140, 50, fill="#ffffff", opacity=0.15), clip_path="url(#%s)" % cid))
    return doc(256, 256, out)


# ------------------------------------------------------------------ button icons (64 x 64)

def _face_button(symbol_svg, ring="#2a2a36"):
    gid, gd = lin_grad([(0, "#4a4a5a"), (1, "#15151d")])
    return [_d(gd), circle(32, 34, 29, fill="#000000", opacity=0.35), circle(32, 32, 29, fill="url(#%s)" % gid,
                                                                              stroke="#ffffff", stroke_width=2.5),
            ellipse(32, 19, 18, 8, fill="#ffffff", opacity=0.18), symbol_svg]


def icon_play(name):
    if name == "CIRCLE":
        sym = circle(32, 32, 13, fill="none", stroke="#ff5a6e", stroke_width=5.5)
    elif name == "CROSS":
        sym = path("M21,21 L43,43 M43,21 L21,43", stroke="#6ab4ff", stroke_width=5.5, stroke_linecap="round")
    elif name == "SQUARE":
        sym = rect(20, 20, 24, 24, 2, fill="none", stroke="#ff7ad9", stroke_width=5)
    else:
        sym = path("M32,17 L46,42 L18,42 Z", fill="none", stroke="#3fe0a6", stroke_width=5, stroke_linejoin="round")
    return doc(64, 64, _face_button(sym))


def icon_letter(name):
    cols = {"A": "#3fd06a", "B": "#ff4a5a", "X": "#3a8dff", "Y": "#ffc531"}
    sym = text(32, 43, name, 30, fill=cols[name], family="DejaVu Sans", weight="bold")
    return doc(64, 64, _face_button(sym))


def icon_shoulder(name):
    gid, gd = lin_grad([(0, "#4a4a5a"), (1, "#15151d")])
    d = "M8,50 L8,26 Q8,12 24,12 L40,12 Q56,12 56,26 L56,50 Z"
    return doc(64, 64, [_d(gd), path(d, fill="#000", opacity=0.35, transform="translate(0,2)"),
                        path(d, fill="url(#%s)" % gid,
                             stroke="#ffffff", stroke_width=2.5, stroke_linejoin="round"),
                        rect(14, 16, 36, 6, 3, fill="#ffffff", opacity=0.18),
                        text(32, 43, name, 20, fill="#ffffff", family="DejaVu Sans", weight="bold")])


def icon_dpad(direction):
    gid, gd = lin_grad([(0, "#4a4a5a"), (1, "#15151d")])
    cross = "M24,6 L40,6 L40,24 L58,24 L58,40 L40,40 L40,58 L24,58 L24,40 L6,40 L6,24 L24,24 Z"
    rot = {"UP": 0, "RIGHT": 90, "DOWN": 180, "LEFT": 270}[direction]
    arrow = g([rect(24, 6, 16, 20, 3, fill="#ffd23f"), path("M32,10 L38,20 L26,20 Z", fill="#2a1a00")],
              transform="rotate(%d 32 32)" % rot)
    return doc(64, 64, [_d(gd), path(cross, fill="#000", opacity=0.35, transform="translate(0,2)"),
                        path(cross, fill="url(#%s)" % gid,
                             stroke="#ffffff", stroke_width=2.5, stroke_linejoin="round"),
                        circle(32, 32, 5, fill="#2a2a36"), arrow])


def keycap(label=None, small=False, arrow=False):
    gid, gd = lin_grad([(0, "#ffffff"), (1, "#d5d9e6")])
    out = [_d(gd), rect(4, 6, 56, 54, 10, fill="#6a7088"), rect(4, 3, 56, 52, 10, fill="#aab0c4"),
           rect(9, 6, 46, 40, 8, fill="url(#%s)" % gid)]
    if label:
        out.append(text(32, 32 if arrow else 33, label, 13 if small else 22, fill="#2a2e44", family="DejaVu Sans",
                        weight="bold"))
    if arrow:
        out.append(path("M44,36 L44,42 L22,42 M27,37 L22,42 L27,47", fill="none", stroke="#2a2e44", stroke_width=2.5,
                        stroke_linecap="round", stroke_linejoin="round"))
    return doc(64, 64, out)


# ------------------------------------------------------------------ interface looks

def button(w, h, state, big=False):
    """The button looks. Each state reads apart from the others at a glance: normal is glossy pink,
    pressed is dark and sunk, selected is a pale lit plate with a strong magenta edge (the game
    writes dark text on it), disabled is grey. The focus is a ring the game draws around any of them."""
    r = 14 if not big else 20
    edge_w = 2.5
    if state == "disabled":
        c1, c2, edge, shine = "#b9bccb", "#8d91a6", "#6d7188", 0.15
    elif state == "pressed":
        c1, c2, edge, shine = "#8e2462", "#b8327e", "#5a103a", 0.0
    elif state == "selected":
        c1, c2, edge, shine = "#fffafd", "#ffcfe7", "#c21f74", 0.5
        edge_w = 4
    else:
        c1, c2, edge, shine = "#ff8cc6", "#e0408e", "#8a1f58", 0.35
    gid, gd = lin_grad([(0, c1), (1, c2)])
    dy = 3 if state == "pressed" else 0
    out = [_d(gd), rect(2, 5, w - 4, h - 7, r, fill=darken(edge, 0.2))]
    out.append(rect(2, 2 + dy, w - 4, h - 8, r, fill="url(#%s)" % gid, stroke=edge, stroke_width=edge_w))
    if shine > 0:
        out.append(rect(8, 5 + dy, w - 16, (h - 8) * 0.38, r * 0.6, fill="#ffffff", opacity=shine))
    return doc(w, h, out)


def panel():
    gid, gd = lin_grad([(0, "#2e2250", 0.94), (1, "#1a1330", 0.94)])
    out = [_d(gd), rect(2, 2, 124, 124, 22, fill="url(#%s)" % gid, stroke="#ff8cc6", stroke_width=3),
           rect(7, 7, 114, 114, 18, fill="none", stroke="#ffffff", stroke_width=1.5, opacity=0.25)]
    return doc(128, 128, out)


def slider_track():
    gid, gd = lin_grad([(0, "#1a1330"), (1, "#3a2d60")])
    return doc(256, 16, [_d(gd), rect(1, 2, 254, 12, 6, fill="url(#%s)" % gid, stroke="#ff8cc6", stroke_width=2)])


def slider_fill():
    gid, gd = lin_grad([(0, "#ffb3de"), (1, "#ff4fa0")])
    return doc(256, 16, [_d(gd), rect(1, 2, 254, 12, 6, fill="url(#%s)" % gid), rect(6, 4, 244, 3, 1.5, fill="#ffffff", opacity=0.4)])


def slider_grabber(focus=False):
    out = [circle(16, 17, 13, fill="#000", opacity=0.3), circle(16, 15, 13, fill="#ffffff", stroke="#e0408e", stroke_width=3),
           circle(16, 15, 5, fill="#ff6fb8")]
    if focus:
        out.append(circle(16, 15, 15, fill="none", stroke="#fff36b", stroke_width=2.5))
    return doc(32, 32, out)


def checkbox(on):
    out = [rect(3, 5, 34, 34, 9, fill="#000", opacity=0.3),
           rect(3, 3, 34, 34, 9, fill="#ffffff" if not on else "#ff6fb8", stroke="#e0408e", stroke_width=3)]
    if on:
        out.append(path("M11,20 L18,28 L30,12", fill="none", stroke="#ffffff", stroke_width=5, stroke_linecap="round",
                        stroke_linejoin="round"))
    return doc(40, 40, out)


def groups(add):
    def stage():
        add("stage", "assets/pad.png", pad(False), 128, 128)
        add("stage", "assets/pad_pressed.png", pad(True), 128, 128)
        add("stage", "assets/pad_glow.png", pad_glow(), 128, 128)
        add("stage", "assets/pad_empty.png", pad_empty(), 128, 128)
        add("stage", "assets/note.png", note("head"), 96, 96)
        add("stage", "assets/note_end.png", note("end"), 96, 96)
        add("stage", "assets/note_flick.png", note_flick(), 96, 96)
        add("stage", "assets/glow_center.png", glow_center(), 96, 96)
        add("stage", "assets/sync_bar.png", sync_bar(), 160, 32)
        add("stage", "assets/tail.png", tail(), 64, 64)
        add("stage", "assets/link_line.png", link_line(), 64, 16)
        add("stage", "assets/lightstick.png", lightstick("#ffffff"), 48, 128)
        for name, col in (("pink", "#ff4fa0"), ("blue", "#3fd0ff"), ("yellow", "#ffd23f"), ("green", "#3cf0a0"),
                          ("purple", "#a24dff")):
            add("stage", "assets/lightstick_%s.png" % name, lightstick(col), 48, 128)
        add("stage", "assets/stage_dark.png", stage_dark(), 1280, 720)
        add("stage", "assets/star.png", particle(1), 64, 64)
        add("stage", "assets/star2.png", particle(2), 64, 64)
        add("stage", "assets/stamina_red_bar.png", stamina_bar("#ff4a5a", "#b3102f"), 400, 24)
        add("stage", "assets/stamina_green_bar.png", stamina_bar("#4ee07a", "#16994a"), 400, 24)
        add("stage", "assets/stamina_blue_bar.png", stamina_bar("#4ab8ff", "#2a4dd9"), 400, 24)
        add("stage", "assets/star_coin_icon.png", star_coin(), 128, 128)
        add("stage", "assets/gacha_sticker.png", gacha_sticker(), 128, 128)
        add("stage", "assets/gacha_ticket_3.png", ticket(3), 128, 128)
        add("stage", "assets/gacha_ticket_4.png", ticket(4), 128, 128)
        add("stage", "assets/energy_drink.png", energy_drink(), 128, 128)
        add("stage", "assets/live_pass.png", live_pass(), 128, 128)
        for a in ("cool", "glam", "happy", "shiny"):
            add("stage", "assets/%s_icon.png" % a, doc(128, 128, badges.attr_icon(a, 64, 64, 62)), 128, 128)
        add("stage", "assets/no_cover.jpg", no_cover(), 512, 512)
        add("stage", "assets/logo_encore.png", doc(800, 400, logos.encore_logo(400, 190, 1.0)), 800, 400)
        add("stage", "assets/logo_maker.png", doc(640, 256, logos.maker_logo()), 640, 256)
        add("stage", "assets/logo_engine.png", doc(640, 256, logos.engine_logo()), 640, 256)
        add("stage", "icon.png", game_icon(), 256, 256)

    def icons():
        for n in ("CIRCLE", "CROSS", "SQUARE", "TRIANGLE"):
            add("icons", "assets/icons/%s.png" % n, icon_play(n), 64, 64)
        for n in ("A", "B", "X", "Y"):
            add("icons", "assets/icons/%s.png" % n, icon_letter(n), 64, 64)
        for n in ("L1", "R1", "LB", "RB"):
            add("icons", "assets/icons/%s.png" % n, icon_shoulder(n), 64, 64)
        for n in ("UP", "DOWN", "LEFT", "RIGHT"):
            add("icons", "assets/icons/%s.png" % n, icon_dpad(n), 64, 64)
        add("icons", "assets/icons/ENTER.png", keycap("Enter", small=True, arrow=True), 64, 64)
        add("icons", "assets/icons/ESC.png", keycap("Esc"), 64, 64)
        add("icons", "assets/icons/key_plate.png", keycap(), 64, 64)

    def ui():
        for st in ("normal", "pressed", "selected", "disabled"):
            add("ui", "assets/ui/button_%s.png" % st, button(96, 48, st), 96, 48)
            add("ui", "assets/ui/bigbutton_%s.png" % st, button(320, 80, st, big=True), 320, 80)
        add("ui", "assets/ui/panel.png", panel(), 128, 128)
        add("ui", "assets/ui/slider_track.png", slider_track(), 256, 16)
        add("ui", "assets/ui/slider_fill.png", slider_fill(), 256, 16)
        add("ui", "assets/ui/slider_grabber.png", slider_grabber(False), 32, 32)
        add("ui", "assets/ui/slider_grabber_focus.png", slider_grabber(True), 32, 32)
        add("ui", "assets/ui/checkbox_on.png", checkbox(True), 40, 40)
        add("ui", "assets/ui/checkbox_off.png", checkbox(False), 40, 40)

    return {"stage": stage, "icons": icons, "ui": ui}
