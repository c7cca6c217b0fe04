"""Anime-style heads: face, eyes, brows, mouth, hair and head accessories.

A head is drawn in its own coordinates: (0, 0) sits between the eyes, the
chin is at y = 103, the top of the hair near y = -156.  `head()` returns two
layers, the hair that goes behind the body and everything in front of it.
"""
import math
from svg import (g, path, circle, ellipse, poly, rect, lin_grad, rad_grad, clip, uid,
                 outlined, f, darken, lighten, mix, sparkle_path, heart_path)
from members import SKIN

LASH = "#2a1626"

# ------------------------------------------------------------------ expressions
# eyes: open, happy, closed, half, angry, sad, wide, sparkle, teary, laugh, wink, look
# brows: neutral, up, angry, worried, raised, flat
# mouth: smile, grin, open, laugh, o, flat, frown, wavy, cat, pout, smirk, talk, shout, small
EXPR = {
    "neutral": dict(eyes="open", brows="neutral", mouth="flat"),
    "smile": dict(eyes="open", brows="neutral", mouth="smile"),
    "calm": dict(eyes="soft", brows="neutral", mouth="small"),
    "happy": dict(eyes="happy", brows="up", mouth="open", extras=["blush"]),
    "grin": dict(eyes="open", brows="up", mouth="grin", extras=[]),
    "shout": dict(eyes=("wink", "open"), brows="up", mouth="shout", extras=["sparkles"]),
    "tsun": dict(eyes="look", brows="angry", mouth="pout", extras=["blush_light"]),
    "tsun_blush": dict(eyes="look", brows="worried", mouth="talk", extras=["blush"]),
    "smirk": dict(eyes="half", brows="raised", mouth="smirk"),
    "evil": dict(eyes="half", brows="angry", mouth="fang", extras=["sparkles"]),
    "serious": dict(eyes="open", brows="angry", mouth="flat"),
    "distressed": dict(eyes="sad", brows="worried", mouth="wavy", extras=["sweat"]),
    "talking": dict(eyes="open", brows="neutral", mouth="talk"),
    "talking2": dict(eyes="look", brows="raised", mouth="talk"),
    "annoyed": dict(eyes="half", brows="angry", mouth="frown", extras=["anger"]),
    "confused": dict(eyes="wide", brows="worried", mouth="wavy", extras=["sweat", "question"]),
    "angry": dict(eyes="angry", brows="angry", mouth="shout", extras=["anger"]),
    "fed_up": dict(eyes="half", brows="flat", mouth="flat", extras=["sweat"]),
    "smile2": dict(eyes="happy", brows="neutral", mouth="smile", extras=["blush_light"]),
    "happy_talk": dict(eyes="sparkle", brows="up", mouth="open", extras=["blush_light"]),
    "laugh": dict(eyes="laugh", brows="up", mouth="laugh", extras=["blush"]),
    "talk": dict(eyes="soft", brows="neutral", mouth="talk"),
    "blush": dict(eyes="look", brows="worried", mouth="small", extras=["blush"]),
    "evil_smile": dict(eyes="half", brows="angry", mouth="smirk", extras=["shadow"]),
    "fujoshi": dict(eyes="sparkle", brows="up", mouth="grin", extras=["blush", "hearts"]),
    "pout": dict(eyes="angry", brows="angry", mouth="pout", extras=["puff", "blush_light"]),
    "sad": dict(eyes="teary", brows="worried", mouth="frown", extras=["gloom"]),
}


def _mirror(points, s):
    return [(x * s, y) for x, y in points]


def eye(kind, s, m, ox=0.0):
    """One eye; s = -1 draws the viewer's left eye, +1 the right one."""
    X = lambda x: x * -s  # authored for the left eye (negative x)
    out = []
    lash = LASH
    if kind in ("happy", "closed", "laugh", "wink"):
        if kind in ("happy", "wink"):
            d = "M%s,30 Q%s,4 %s,28" % (f(X(-64)), f(X(-41)), f(X(-18)))
            out.append(path(d, fill="none", stroke=lash, stroke_width=6.5, stroke_linecap="round"))
            out.append(path("M%s,22 L%s,16" % (f(X(-62)), f(X(-72))), stroke=lash,
                            stroke_width=4, stroke_linecap="round"))
        elif kind == "closed":
            d = "M%s,22 Q%s,40 %s,22" % (f(X(-66)), f(X(-42)), f(X(-18)))
            out.append(path(d, fill="none", stroke=lash, stroke_width=5.5, stroke_linecap="round"))
        else:
            d = "M%s,8 L%s,25 L%s,42" % (f(X(-66)), f(X(-22)), f(X(-66)))
            out.append(path(d, fill="none", stroke=lash, stroke_width=6.5,
                            stroke_linecap="round", stroke_linejoin="round"))
        return "".join(out)

    white = ("M%s,14 C%s,-6 %s,-10 %s,12 C%s,34 %s,46 %s,48 C%s,47 %s,34 %s,14 Z" % (
        f(X(-68)), f(X(-62)), f(X(-30)), f(X(-14)), f(X(-18)), f(X(-26)), f(X(-42)),
        f(X(-58)), f(X(-66)), f(X(-68))))
    lid = None
    if kind == "half":
        lid = ((-72, 17), (-12, 15))
    elif kind == "soft":
        lid = ((-72, 9), (-12, 9))
    elif kind == "angry":
        lid = ((-72, 6), (-12, 20))
    elif kind == "sad":
        lid = ((-72, 20), (-12, 6))
    cid, cdef = clip(path(white))
    parts = [cdef]
    inner = []
    inner.append(path(white, fill="#ffffff"))
    inner.append(ellipse(X(-41), 4, 30, 16, fill="#c9cfee", opacity=0.8))
    if kind == "look":
        ox = 7
    ix = X(-41) + ox
    rx, ry = (18, 23) if kind != "wide" else (13, 17)
    gid, gdef = lin_grad([(0, darken(m["eye_dark"], 0.35)), (0.45, m["eye"]),
                          (1, lighten(m["eye"], 0.55))])
    parts.append("<defs>%s</defs>" % gdef)
    inner.append(ellipse(ix, 27, rx, ry, fill="url(#%s)" % gid, stroke=m["eye_dark"], stroke_width=2))
    inner.append(ellipse(ix, 29, rx * 0.48, ry * 0.52, fill=darken(m["eye_dark"], 0.45)))
    inner.append(ellipse(ix, 40, rx * 0.62, ry * 0.22, fill=lighten(m["eye"], 0.7), opacity=0.55))
    # highlights stay on the same side for both eyes: light from the upper left
    if kind == "sparkle":
        inner.append(path(sparkle_path(ix - 6, 17, 11), fill="#ffffff"))
        inner.append(path(sparkle_path(ix + 7, 37, 6), fill="#ffffff"))
    else:
        inner.append(circle(ix - 7, 16, 6.5 if kind != "wide" else 4.5, fill="#ffffff"))
        inner.append(circle(ix + 6, 37, 3, fill="#ffffff", opacity=0.9))
    if kind == "teary":
        inner.append(ellipse(X(-41), 44, 22, 6, fill="#bfe8ff", opacity=0.8))
    clipped = g(inner, clip_path="url(#%s)" % cid)
    if lid:
        (x0, y0), (x1, y1) = lid
        lcid, ldef = clip(poly([(X(x0), y0), (X(x1), y1), (X(x1), 90), (X(x0), 90)]))
        parts.append(ldef)
        clipped = g(clipped, clip_path="url(#%s)" % lcid)
        mx = (x0 + x1) / 2.0
        my = (y0 + y1) / 2.0 - 5
        lash_d = "M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z" % (
            f(X(x0)), f(y0), f(X(mx)), f(my - 3), f(X(x1)), f(y1),
            f(X(x1)), f(y1 + 5), f(X(mx)), f(my + 3), f(X(x0 + 3)), f(y0 + 6))
        parts.append(clipped)
        parts.append(path(lash_d, fill=lash))
        parts.append(path("M%s,%s L%s,%s" % (f(X(x0 + 2)), f(y0 + 3), f(X(x0 - 8)), f(y0 - 3)),
                          stroke=lash, stroke_width=4, stroke_linecap="round"))
    else:
        parts.append(clipped)
        lash_d = ("M%s,18 C%s,-8 %s,-14 %s,10 L%s,15 C%s,-4 %s,-2 %s,21 Z" % (
            f(X(-74)), f(X(-66)), f(X(-30)), f(X(-12)), f(X(-13)), f(X(-30)), f(X(-62)), f(X(-69))))
        parts.append(path(lash_d, fill=lash))
        parts.append(path("M%s,9 L%s,2 L%s,16 Z" % (f(X(-68)), f(X(-81)), f(X(-71))), fill=lash))
    parts.append(path("M%s,46 Q%s,51 %s,47" % (f(X(-58)), f(X(-44)), f(X(-30))),
                      fill="none", stroke=lash, stroke_width=2.4, stroke_linecap="round", opacity=0.65))
    if kind == "teary":
        parts.append(path("M%s,48 q-5,12 0,20 q5,-8 0,-20 Z" % f(X(-22)), fill="#8fd3ff",
                          stroke="#4aa3e0", stroke_width=1.5))
    return "".join(parts)


def brows(kind, m):
    c = darken(m["hair_line"], 0.1)
    shapes = {
        "neutral": ((-64, -24), (-44, -33), (-20, -27)),
        "up": ((-64, -32), (-44, -42), (-20, -35)),
        "angry": ((-66, -34), (-44, -31), (-18, -19)),
        "worried": ((-66, -22), (-44, -27), (-20, -38)),
        "flat": ((-64, -26), (-44, -28), (-20, -26)),
    }
    out = []
    for s in (-1, 1):
        k = kind
        if kind == "raised":
            k = "up" if s == 1 else "flat"
        (x0, y0), (x1, y1), (x2, y2) = shapes[k]
        X = lambda x: x * -s
        out.append(path("M%s,%s Q%s,%s %s,%s" % (f(X(x0)), f(y0), f(X(x1)), f(y1), f(X(x2)), f(y2)),
                        fill="none", stroke=c, stroke_width=5, stroke_linecap="round"))
    return "".join(out)


def mouth(kind):
    red = "#9b2c44"
    ln = "#6e2a33"
    if kind == "smile":
        return path("M-13,66 Q0,78 13,66", fill="none", stroke=ln, stroke_width=3.5, stroke_linecap="round")
    if kind == "small":
        return path("M-7,69 Q0,74 7,69", fill="none", stroke=ln, stroke_width=3.2, stroke_linecap="round")
    if kind == "flat":
        return path("M-9,71 L9,71", fill="none", stroke=ln, stroke_width=3.2, stroke_linecap="round")
    if kind == "frown":
        return path("M-11,74 Q0,65 11,74", fill="none", stroke=ln, stroke_width=3.4, stroke_linecap="round")
    if kind == "wavy":
        return path("M-15,71 q4,-6 7.5,0 t7.5,0 t7.5,0 t7.5,0", fill="none", stroke=ln,
                    stroke_width=3.2, stroke_linecap="round", stroke_linejoin="round")
    if kind == "cat":
        return path("M-15,66 Q-7,76 0,68 Q7,76 15,66", fill="none", stroke=ln, stroke_width=3.4,
                    stroke_linecap="round")
    if kind == "pout":
        return path("M-6,72 Q0,67 6,72", fill="none", stroke=ln, stroke_width=3.4, stroke_linecap="round")
    if kind == "smirk":
        return path("M-13,71 Q2,75 15,62", fill="none", stroke=ln, stroke_width=3.4, stroke_linecap="round")
    if kind == "o":
        return ellipse(0, 72, 6, 8, fill=red, stroke=ln, stroke_width=2.5)
    if kind == "talk":
        d = "M-10,66 Q0,65 10,66 Q7,80 0,80 Q-7,80 -10,66 Z"
        return path(d, fill=red, stroke=ln, stroke_width=2.5) + \
            ellipse(0, 76, 5, 3, fill="#ff8a9a")
    if kind in ("open", "grin"):
        d = "M-17,64 Q0,67 17,64 Q13,88 0,89 Q-13,88 -17,64 Z"
        out = path(d, fill=red, stroke=ln, stroke_width=2.8, stroke_linejoin="round")
        out += ellipse(0, 83, 9, 5, fill="#ff8a9a")
        if kind == "grin":
            out += path("M-15,65.5 Q0,68.5 15,65.5 L14,70 Q0,72 -14,70 Z", fill="#ffffff")
        return out
    if kind == "laugh":
        d = "M-22,62 Q0,66 22,62 Q18,96 0,98 Q-18,96 -22,62 Z"
        return path(d, fill=red, stroke=ln, stroke_width=3, stroke_linejoin="round") + \
            ellipse(0, 90, 12, 6, fill="#ff8a9a")
    if kind == "shout":
        d = "M-16,62 L16,62 Q14,92 0,94 Q-14,92 -16,62 Z"
        return path(d, fill=red, stroke=ln, stroke_width=3, stroke_linejoin="round") + \
            path("M-15,62.5 L15,62.5 L14,68 L-14,68 Z", fill="#ffffff") + \
            ellipse(0, 88, 9, 5, fill="#ff8a9a")
    if kind == "fang":
        return path("M-14,67 Q0,77 14,67", fill="none", stroke=ln, stroke_width=3.5,
                    stroke_linecap="round") + path("M6,70.5 L9,79 L12,69 Z", fill="#ffffff",
                                                   stroke=ln, stroke_width=1.5, stroke_linejoin="round")
    return ""


FACE_D = ("M-88,-50 C-90,10 -84,40 -54,72 C-32,94 -12,103 0,104 "
          "C12,103 32,94 54,72 C84,40 90,10 88,-50 Z")


# ------------------------------------------------------------------ hair

def bangs_d(m):
    """Front hair: the crown, then one pointed clump per tip, right to left.
    Each clump leaves its notch straight down and closes in on its tip from
    above, which gives full strands with sharp ends."""
    tips = sorted([(x - (5 if x > 0 else -5) * (abs(x) > 20), y - 8) for x, y in m["bangs"]],
                  key=lambda t: -t[0])
    notch = m["notch"]
    d = ["M-106,-8 C-114,-104 -62,-154 0,-154 C62,-154 114,-104 106,-8"]
    prev = (106, -8)
    for i, (tx, ty) in enumerate(tips):
        if i > 0:
            px, py = tips[i - 1]
            nx = (px + tx) / 2.0
            ny = notch + (8 if i % 2 else -6)
            d.append("C%s,%s %s,%s %s,%s" % (f(px - (px - nx) * 0.3), f(py - 14), f(nx + (px - nx) * 0.08),
                                            f(ny + (py - ny) * 0.45), f(nx), f(ny)))
            d.append("C%s,%s %s,%s %s,%s" % (f(nx - (nx - tx) * 0.08), f(ny + (ty - ny) * 0.45),
                                            f(tx + (nx - tx) * 0.3), f(ty - 14), f(tx), f(ty)))
        else:
            d.append("Q%s,%s %s,%s" % (f(104), f(ty - 20), f(tx), f(ty)))
        prev = (tx, ty)
    d.append("Q%s,%s -106,-8 Z" % (f(-104), f(prev[1] - 20)))
    return " ".join(d)


def lock_d(s, length, width=30):
    """Side lock hanging in front of the ear; s = -1 left, +1 right."""
    X = lambda x: x * s
    top = -70
    tip_y = 40 + length
    return ("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z" % (
        f(X(78)), f(top),
        f(X(112)), f(top + 30), f(X(112)), f(tip_y - 60), f(X(100 + width * 0.2)), f(tip_y),
        f(X(92)), f(tip_y - 30), f(X(86)), f(tip_y - 50), f(X(80 - width * 0.1)), f(tip_y - 70),
        f(X(70)), f(10), f(X(70)), f(top + 10), f(X(78)), f(top)))


def back_d(m):
    st = m["style"]
    top = "M-106,-20 C-114,-110 -62,-160 0,-160 C62,-160 114,-110 106,-20 "
    if st == "bob":
        return (top + "C118,40 128,110 120,150 L104,128 L96,158 L80,118 Q40,128 0,124 "
                "Q-40,128 -80,118 L-96,158 L-104,128 L-120,150 C-128,110 -118,40 -106,-20 Z")
    if st == "short":
        return (top + "C116,30 118,70 110,100 L96,84 L86,108 L70,86 Q0,100 -70,86 "
                "L-86,108 L-96,84 L-110,100 C-118,70 -116,30 -106,-20 Z")
    if st == "buns":
        return (top + "C120,40 126,120 114,170 L98,146 L88,176 L72,140 Q0,150 -72,140 "
                "L-88,176 L-98,146 L-114,170 C-126,120 -120,40 -106,-20 Z")
    if st == "low_tail":
        return (top + "C118,30 122,90 114,128 L98,110 L88,136 L70,104 Q0,116 -70,104 "
                "L-88,136 L-98,110 L-114,128 C-122,90 -118,30 -106,-20 Z")
    if st == "twintails":
        return (top + "C116,40 118,90 108,120 Q0,134 -108,120 C-118,90 -116,40 -106,-20 Z")
    if st == "wavy":
        d = top + "C122,60 140,160 146,260 "
        # scalloped wavy ends
        xs = [146, 120, 92, 60, 30, 0, -30, -60, -92, -120, -146]
        ys = [440, 470, 452, 480, 460, 486, 460, 480, 452, 470, 440]
        d += "C150,330 160,400 %s,%s " % (xs[0], ys[0])
        for i in range(1, len(xs)):
            d += "Q%s,%s %s,%s " % (f((xs[i] + xs[i - 1]) / 2.0), f(max(ys[i], ys[i - 1]) + 22), xs[i], ys[i])
        d += "C-160,400 -150,330 -146,260 C-140,160 -122,60 -106,-20 Z"
        return d
    if st == "spiky_long":
        d = top + "C126,60 150,200 158,330 L176,420 L140,390 L150,500 L112,440 L100,520 " \
                  "L70,450 L40,530 L20,460 L0,540 L-20,460 L-40,530 L-70,450 L-100,520 " \
                  "L-112,440 L-150,500 L-140,390 L-176,420 L-158,330 C-150,200 -126,60 -106,-20 Z"
        return d
    return top + "Q110,60 100,90 Q0,100 -100,90 Q-110,60 -106,-20 Z"


def twin_tail_d(s):
    X = lambda x: x * s
    return ("M%s,-110 C%s,-120 %s,0 %s,170 C%s,300 %s,400 %s,500 C%s,430 %s,330 %s,250 "
            "C%s,160 %s,40 %s,-30 Z" % (
                f(X(84)), f(X(190)), f(X(214)), f(X(200)), f(X(190)), f(X(176)), f(X(150)),
                f(X(136)), f(X(136)), f(X(128)), f(X(122)), f(X(112)), f(X(96))))


def side_tail_d(s):
    X = lambda x: x * s
    return ("M%s,-96 C%s,-110 %s,-40 %s,40 C%s,110 %s,170 %s,230 C%s,170 %s,120 %s,60 "
            "C%s,10 %s,-40 %s,-60 Z" % (
                f(X(92)), f(X(146)), f(X(160)), f(X(158)), f(X(156)), f(X(148)), f(X(124)),
                f(X(124)), f(X(122)), f(X(122)), f(X(116)), f(X(108)), f(X(98))))


def low_tail_d():
    return ("M70,90 C112,110 128,170 124,240 C120,290 108,330 96,370 C92,320 86,280 82,240 "
            "C76,180 66,140 56,110 Z")


def hair_grads(m):
    g1, d1 = lin_grad([(0, lighten(m["hair"], 0.18)), (0.45, m["hair"]), (1, m["hair_shade"])],
                      0, -160, 0, 120, units="user")
    bottom = m.get("tips", darken(m["hair_shade"], 0.15))
    g2, d2 = lin_grad([(0, darken(m["hair"], 0.15)), (0.35, m["hair_shade"]), (1, bottom)],
                      0, -160, 0, 520, units="user")
    return g1, g2, "<defs>%s%s</defs>" % (d1, d2)


def strand_lines(m, base_y=-120):
    """A few darker inner strand lines on the bangs for texture."""
    out = []
    for tx, ty in m["bangs"][1:-1]:
        d = "M%s,%s Q%s,%s %s,%s" % (f(tx * 0.5), f(base_y + 10), f(tx * 0.9), f(ty - 40),
                                     f(tx), f(ty - 8))
        out.append(path(d, fill="none", stroke=m["hair_shade"], stroke_width=2.2,
                        stroke_linecap="round", opacity=0.55))
    return "".join(out)


def ring_highlight(m):
    d = ("M-78,-96 Q0,-128 78,-96 L70,-84 L58,-96 L46,-80 L30,-94 L16,-78 L0,-92 L-16,-78 "
         "L-30,-94 L-46,-80 L-58,-96 L-70,-84 Z")
    return path(d, fill=m["hair_light"], opacity=0.55)


def accessory_front(m):
    a = m["acc"]
    c = m["acc_col"]
    if a == "star_clip":
        from svg import rounded_star_path
        return path(rounded_star_path(-84, -70, 20, 9, rot=-80), fill=c, stroke="#c7801a", stroke_width=3,
                    stroke_linejoin="round") + circle(-88, -74, 4, fill="#fff6c8")
    if a == "pins":
        return (g([rect(52, -92, 44, 9, 4, fill=c, stroke="#1b4f9a", stroke_width=2.5),
                   rect(56, -76, 40, 9, 4, fill="#ff5a7a", stroke="#a3203f", stroke_width=2.5)],
                  transform="rotate(-28 74 -84)"))
    if a == "bun_ribbons":
        out = []
        for s in (-1, 1):
            x = 70 * s
            out.append(path("M%s,-96 l%s,-16 l0,30 Z M%s,-96 l%s,-16 l0,30 Z" % (
                f(x), f(-26), f(x), f(26)), fill=c, stroke="#e0559c", stroke_width=3, stroke_linejoin="round"))
            out.append(circle(x, -96, 7, fill="#ff6fb8", stroke="#e0559c", stroke_width=2))
        return "".join(out)
    if a == "tail_ribbons":
        out = []
        for s in (-1, 1):
            x = 100 * s
            out.append(path("M%s,-92 l%s,-24 l%s,44 Z M%s,-92 l%s,-30 l%s,42 Z" % (
                f(x), f(-30 * s), f(4 * s), f(x), f(28 * s), f(8 * s)),
                fill=c, stroke="#000000", stroke_width=2.5, stroke_linejoin="round"))
            out.append(circle(x, -92, 8, fill="#e0163c", stroke="#000", stroke_width=2))
        return "".join(out)
    if a == "horns":
        out = []
        for s in (-1, 1):
            X = lambda x: x * s
            d = "M%s,-128 C%s,-170 %s,-196 %s,-214 C%s,-186 %s,-150 %s,-118 Z" % (
                f(X(38)), f(X(44)), f(X(70)), f(X(96)), f(X(84)), f(X(78)), f(X(70)))
            gid, gd = lin_grad([(0, "#ff4a6a"), (1, "#3a0a18")], 0, 1, 0, 0)
            out.append("<defs>%s</defs>" % gd)
            out.append(path(d, fill="url(#%s)" % gid, stroke="#1a0008", stroke_width=3, stroke_linejoin="round"))
        return "".join(out)
    return ""


def glasses():
    out = []
    for s in (-1, 1):
        out.append(ellipse(41 * s, 24, 33, 29, fill="#ffffff", fill_opacity=0.12,
                           stroke="#5b3a7a", stroke_width=4))
        out.append(path("M%s,6 L%s,16" % (f(s * 58), f(s * 50)), stroke="#ffffff",
                        stroke_width=3, stroke_linecap="round", opacity=0.7))
    out.append(path("M-9,18 Q0,12 9,18", fill="none", stroke="#5b3a7a", stroke_width=4))
    out.append(path("M-74,18 L-90,12 M74,18 L90,12", stroke="#5b3a7a", stroke_width=4))
    return "".join(out)


def extras_front(ex, m):
    out = []
    if "blush" in ex or "blush_light" in ex or "puff" in ex:
        op = 0.6 if "blush" in ex else 0.38
        for s in (-1, 1):
            out.append(ellipse(50 * s, 60, 19, 9, fill=SKIN["blush"], opacity=op))
            if "blush" in ex:
                for k in range(3):
                    x = 50 * s - 10 + k * 9
                    out.append(path("M%s,64 L%s,55" % (f(x - 2), f(x + 3)), stroke="#ff5c7c",
                                    stroke_width=2, stroke_linecap="round", opacity=0.8))
    if "shadow" in ex:
        gid, gd = lin_grad([(0, "#3b1d5e", 0.55), (0.6, "#3b1d5e", 0.15), (1, "#3b1d5e", 0)])
        cid, cd = clip(path(FACE_D))
        out.append("<defs>%s</defs>%s" % (gd, cd))
        out.append(rect(-100, -60, 200, 110, fill="url(#%s)" % gid, clip_path="url(#%s)" % cid))
    if "gloom" in ex:
        cid, cd = clip(path(FACE_D))
        out.append(cd)
        lines = "".join(line_(x) for x in range(-60, 70, 14))
        out.append(g(lines, clip_path="url(#%s)" % cid, opacity=0.55))
    return "".join(out)


def line_(x):
    return path("M%s,-50 L%s,-10" % (f(x), f(x)), stroke="#5a6bd0", stroke_width=3)


def extras_over(ex):
    out = []
    if "sweat" in ex:
        out.append(path("M96,-60 q-14,22 0,30 q14,-8 0,-30 Z", fill="#bfe8ff", stroke="#4aa3e0",
                        stroke_width=2.5, stroke_linejoin="round"))
    if "anger" in ex:
        d = ("M70,-118 q10,8 20,0 M98,-110 q-8,10 0,20 M90,-82 q-10,-8 -20,0 M62,-90 q8,-10 0,-20")
        out.append(path(d, fill="none", stroke="#ffffff", stroke_width=9, stroke_linecap="round"))
        out.append(path(d, fill="none", stroke="#e8283c", stroke_width=5, stroke_linecap="round"))
    if "question" in ex:
        from svg import text
        out.append(text(-120, -110, "?", 64, fill="#ffffff", stroke="#3a3a6a", stroke_width=3,
                        family="DejaVu Sans", weight="bold", transform="rotate(-12 -120 -130)"))
    if "sparkles" in ex:
        for (x, y, r) in ((-132, -100, 16), (128, -40, 12), (120, -140, 9)):
            out.append(path(sparkle_path(x, y, r), fill="#fff7b0", stroke="#ffb82e", stroke_width=1.5))
    if "hearts" in ex:
        for (x, y, s) in ((-128, -96, 13), (130, -60, 11), (112, -140, 8)):
            out.append(path(heart_path(x, y, s), fill="#ff5c8a", stroke="#ffffff", stroke_width=2.5))
    return "".join(out)


def head(m, expr="smile", detail=True, squash=1.0):
    """Returns (behind, front): behind = hair drawn before the body."""
    e = EXPR.get(expr, expr) if isinstance(expr, str) else expr
    ex = e.get("extras", [])
    g1, g2, gd = hair_grads(m)
    ln = m["hair_line"]
    behind = [gd]
    hang = []
    # hair that hangs behind the shoulders
    bd = back_d(m)
    hang.append(outlined(path(bd), "url(#%s)" % g2, ln, 3))
    if m["style"] == "twintails":
        for s in (-1, 1):
            hang.append(outlined(path(twin_tail_d(s)), "url(#%s)" % g2, ln, 3))
            hang.append(path("M%s,0 Q%s,200 %s,420" % (f(150 * s), f(176 * s), f(150 * s)),
                               fill="none", stroke=m["hair_shade"], stroke_width=3, opacity=0.6))
    if m.get("side_tail"):
        s = -1 if m["side_tail"] == "left" else 1
        hang.append(outlined(path(side_tail_d(s)), "url(#%s)" % g2, ln, 3))
    behind.append(g(hang, transform="scale(1,%s)" % f(squash)) if squash != 1.0 else "".join(hang))
    if m["style"] == "buns":
        for s in (-1, 1):
            behind.append(outlined(circle(74 * s, -118, 44), "url(#%s)" % g1, ln, 3))
            behind.append(path("M%s,-140 Q%s,-118 %s,-96" % (f(56 * s), f(92 * s), f(74 * s)),
                               fill="none", stroke=m["hair_shade"], stroke_width=3, opacity=0.7))
    front = [gd]
    # ears, face and neck shadow
    skin_line = SKIN["line"]
    for s in (-1, 1):
        front.append(ellipse(88 * s, 22, 13, 21, fill=SKIN["base"], stroke=skin_line, stroke_width=3))
        front.append(ellipse(88 * s, 22, 6, 12, fill=SKIN["shade"]))
    front.append(path(FACE_D, fill=SKIN["base"], stroke=skin_line, stroke_width=3))
    if "puff" in ex:
        front.append(path("M-80,40 Q-100,64 -62,84 M80,40 Q100,64 62,84", fill=SKIN["base"],
                          stroke=skin_line, stroke_width=3))
    # shadow the bangs throw on the forehead
    cid, cd = clip(path(FACE_D))
    front.append(cd)
    front.append(g(path(bangs_d(m), fill=SKIN["shade"], transform="translate(0,14)"),
                   clip_path="url(#%s)" % cid))
    eyes = e["eyes"]
    el, er = (eyes if isinstance(eyes, tuple) else (eyes, eyes))
    front.append(eye(el, -1, m))
    front.append(eye(er, 1, m))
    front.append(path("M-1,47 L3,52", stroke=skin_line, stroke_width=2.6, stroke_linecap="round"))
    front.append(mouth(e["mouth"]))
    front.append(extras_front(ex, m))
    if m["acc"] == "glasses":
        front.append(glasses())
    # side locks and bangs
    for s in (-1, 1):
        ln_len = m["locks"]
        front.append(outlined(path(lock_d(s, ln_len)), "url(#%s)" % g1, ln, 3))
    if m["style"] == "low_tail":
        front.append(g(outlined(path(low_tail_d()), "url(#%s)" % g2, ln, 3) +
                       path("M64,112 L84,104 L90,124 L70,130 Z", fill=m["acc_col"], stroke="#111",
                            stroke_width=2), transform="scale(1,%s)" % f(squash)))
    bcid, bcd = clip(path(bangs_d(m)))
    front.append(bcd)
    front.append(outlined(path(bangs_d(m)), "url(#%s)" % g1, ln, 3))
    if detail:
        front.append(g(strand_lines(m) + ring_highlight(m), clip_path="url(#%s)" % bcid))
    if m.get("tips"):
        gid, gdd = lin_grad([(0, m["tips"], 0), (0.55, m["tips"], 0), (1, m["tips"], 0.9)],
                            0, -150, 0, 30, units="user")
        front.append("<defs>%s</defs>" % gdd)
        front.append(path(bangs_d(m), fill="url(#%s)" % gid))
    if m.get("ahoge"):
        d = "M-6,-150 C-10,-200 30,-214 46,-196 C26,-200 10,-190 8,-150 Z"
        front.append(outlined(path(d), "url(#%s)" % g1, ln, 3))
    front.append(accessory_front(m))
    front.append(brows(e["brows"], m))
    front.append(extras_over(ex))
    return "".join(behind), "".join(front)
