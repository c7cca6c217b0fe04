"""Full standing figures of the members (652 x 1226 canvas), reused for the
standing pictures, card illustrations and story pictures."""
import math
from svg import (g, path, circle, ellipse, poly, rect, line, lin_grad, rad_grad, clip, uid,
                 outlined, tube, f, darken, lighten, mix, rounded_star_path, sparkle_path)
from members import SKIN, MEMBERS
import face

W, H = 652, 1226
HX, HY = 326, 222          # head placement
SH_L, SH_R = (240, 392), (412, 392)
HIP_L, HIP_R = (296, 690), (356, 690)

OUTFITS = {
    "uniform": {
        "top": "#2f3c72", "top_line": "#161c3d", "trim": "#f2c14e", "shirt": "#fbfbff",
        "skirt": "#39457c", "skirt2": "#56639e", "skirt_line": "#1a2148",
        "sleeve": "#2f3c72", "cuff": "#fbfbff", "socks": "#2b2a3a", "shoe": "#6b3d2e",
        "sock_top": 880, "kind": "blazer",
    },
    "live_reded": {
        "top": "#ff3d55", "top_line": "#8a0f2a", "trim": "#ffd23f", "shirt": "#ffffff",
        "skirt": "#ff3d55", "skirt2": "#ffffff", "skirt_line": "#8a0f2a",
        "sleeve": None, "puff": "#ffffff", "glove": "#ffffff", "socks": "#ffffff",
        "shoe": "#ff3d55", "sock_top": 860, "kind": "idol",
    },
    "live_darozo": {
        "top": "#1e1a2e", "top_line": "#05040a", "trim": "#9d8cff", "shirt": "#6e5cff",
        "skirt": "#b3173a", "skirt2": "#1e1a2e", "skirt_line": "#3a0612",
        "sleeve": "#1e1a2e", "sleeve_to": 1.0, "band": "#9d8cff", "socks": "#1e1a2e",
        "shoe": "#1e1a2e", "sock_top": 800, "kind": "punk", "stripes": "#9d8cff",
    },
    "live_satanya": {
        "top": "#19121f", "top_line": "#000000", "trim": "#e0163c", "shirt": "#b3102f",
        "skirt": "#19121f", "skirt2": "#e0163c", "skirt_line": "#000000",
        "sleeve": "#19121f", "cuff": "#e0163c", "socks": "#19121f", "shoe": "#2a0a14",
        "sock_top": 790, "kind": "goth",
    },
}

# Arm poses: (elbow, wrist, hand kind) for the viewer's left arm (L) and right arm (R).
ARMS = {
    "down": ((214, 540), (210, 672), "open"),
    "down_r": ((438, 540), (442, 672), "open"),
    "hip": ((168, 515), (246, 600), "fist"),
    "hip_r": ((484, 515), (406, 600), "fist"),
    "wave_r": ((486, 330), (470, 212), "open_up"),
    "peace_l": ((176, 470), (226, 330), "peace"),
    "chest_l": ((228, 548), (300, 470), "fist"),
    "chest_r": ((424, 548), (352, 470), "fist"),
    "mic_l": ((192, 500), (262, 380), "hold"),
    "fist_up_r": ((484, 320), (462, 196), "fist"),
    "strum_l": ((206, 520), (282, 610), "fist"),
    "fret_r": ((470, 500), (500, 430), "hold"),
    "cheek_l": ((196, 520), (252, 330), "open_up"),
    "cheek_r": ((456, 520), (400, 330), "open_up"),
    "stick_up_l": ((168, 330), (188, 210), "hold"),
    "stick_r": ((452, 530), (480, 640), "hold"),
    "key_l": ((214, 530), (252, 600), "fist"),
    "key_r": ((436, 520), (404, 560), "fist"),
    "phones_l": ((208, 520), (290, 460), "fist"),
    "behind_l": ((204, 530), (256, 616), "none"),
    "behind_r": ((448, 530), (396, 616), "none"),
}

POSES = {
    "stand": ("down", "down_r", "stand"),
    "wave": ("down", "wave_r", "stand"),
    "mic": ("mic_l", "fist_up_r", "apart"),
    "hip": ("hip", "down_r", "apart"),
    "sticks": ("stick_up_l", "stick_r", "apart"),
    "bass": ("strum_l", "fret_r", "stand"),
    "guitar": ("strum_l", "fret_r", "apart"),
    "vguitar": ("strum_l", "fret_r", "apart"),
    "keytar": ("key_l", "key_r", "stand"),
    "phones": ("phones_l", "hip_r", "stand"),
    "chest": ("chest_l", "down_r", "stand"),
    "cheeks": ("cheek_l", "cheek_r", "stand"),
    "behind": ("behind_l", "behind_r", "stand"),
    "fist": ("down", "fist_up_r", "stand"),
    "peace": ("peace_l", "down_r", "stand"),
    "fists": ("chest_l", "chest_r", "apart"),
}

LEGS = {
    "stand": [((300, 700), (298, 905), (300, 1110)), ((352, 700), (354, 905), (352, 1110))],
    "apart": [((298, 700), (280, 905), (266, 1110)), ((354, 700), (372, 905), (386, 1110))],
}


def _hand(wrist, elbow, kind, skin):
    if kind == "none":
        return ""
    dx, dy = wrist[0] - elbow[0], wrist[1] - elbow[1]
    ln = math.hypot(dx, dy) or 1
    ux, uy = dx / ln, dy / ln
    ang = math.degrees(math.atan2(uy, ux)) - 90
    cx, cy = wrist[0] + ux * 14, wrist[1] + uy * 14
    sl = SKIN["line"]
    t = "translate(%s,%s) rotate(%s)" % (f(cx), f(cy), f(ang))
    if kind in ("fist", "hold"):
        shapes = [ellipse(0, 2, 17, 16), ellipse(-13, -2, 7, 9)]
        detail = path("M-8,10 Q0,14 8,10 M-10,3 Q0,7 10,3", fill="none", stroke=sl, stroke_width=2,
                      opacity=0.6)
    elif kind == "peace":
        shapes = [ellipse(0, 0, 15, 15), rect(-10, 6, 8, 30, 4, transform="rotate(-10)"),
                  rect(2, 6, 8, 30, 4, transform="rotate(10)"), ellipse(-13, -2, 6, 9)]
        detail = ""
    else:
        shapes = [ellipse(0, 4, 14, 20), ellipse(-13, -4, 6, 11, transform="rotate(-25 -13 -4)")]
        detail = path("M-5,16 L-5,22 M2,17 L2,23 M8,15 L8,20", stroke=sl, stroke_width=1.8,
                      stroke_linecap="round", opacity=0.6)
    return g(outlined(shapes, skin, sl, 2.5) + detail, transform=t)


def _arm(sh, pose_key, o, layer_skin=True):
    el, wr, hk = ARMS[pose_key]
    pts = [sh, el, wr]
    out = []
    out.append(outlined(tube(pts, [38, 32, 27]), SKIN["base"], SKIN["line"], 2.6))
    kind = o["kind"]
    if o.get("sleeve"):
        to = o.get("sleeve_to", 2.0)
        if to >= 2.0:
            spts = [sh, el, (wr[0] - (wr[0] - el[0]) * 0.05, wr[1] - (wr[1] - el[1]) * 0.05)]
            out.append(outlined(tube(spts, [44, 38, 34]), o["sleeve"], o["top_line"], 2.6))
            if o.get("cuff"):
                c0 = (wr[0] - (wr[0] - el[0]) * 0.18, wr[1] - (wr[1] - el[1]) * 0.18)
                c1 = (wr[0] - (wr[0] - el[0]) * 0.02, wr[1] - (wr[1] - el[1]) * 0.02)
                out.append(outlined(tube([c0, c1], [35, 34]), o["cuff"], darken(o["cuff"], 0.35), 2.4))
        else:
            mid = (sh[0] + (el[0] - sh[0]) * to, sh[1] + (el[1] - sh[1]) * to)
            out.append(outlined(tube([sh, el], [46, 42]), o["sleeve"], o["top_line"], 2.6))
            if o.get("band"):
                b0 = (wr[0] - (wr[0] - el[0]) * 0.2, wr[1] - (wr[1] - el[1]) * 0.2)
                out.append(outlined(tube([b0, wr], [31, 30]), o["band"], darken(o["band"], 0.4), 2.2))
    if o.get("puff"):
        out.append(outlined(circle(sh[0], sh[1] + 6, 30), o["puff"], o["top_line"], 2.6))
        out.append(path("M%s,%s q8,8 16,0 q8,8 16,0" % (f(sh[0] - 16), f(sh[1] + 30)), fill="none",
                        stroke=o["top_line"], stroke_width=2, opacity=0.5))
    if o.get("glove"):
        b0 = (wr[0] - (wr[0] - el[0]) * 0.25, wr[1] - (wr[1] - el[1]) * 0.25)
        out.append(outlined(tube([b0, wr], [31, 30]), o["glove"], darken(o["glove"], 0.3), 2.2))
        out.append(outlined(tube([b0, (b0[0] + (wr[0] - b0[0]) * 0.3, b0[1] + (wr[1] - b0[1]) * 0.3)],
                                 [34, 34]), "#ff3d55", "#8a0f2a", 2))
    out.append(_hand(wr, el, hk, SKIN["base"]))
    return "".join(out)


def _legs(leg_key, o):
    out = []
    for (hip, knee, ank) in LEGS[leg_key]:
        out.append(outlined(tube([hip, knee, ank], [78, 52, 36]), SKIN["base"], SKIN["line"], 2.6))
        st = o["sock_top"]
        # socks from sock_top to the ankle
        t = (st - hip[1]) / float(knee[1] - hip[1]) if st < knee[1] else None
        if t is not None:
            p0 = (hip[0] + (knee[0] - hip[0]) * t, st)
            w0 = 78 + (52 - 78) * t
            out.append(outlined(tube([p0, knee, ank], [w0 + 4, 56, 40], cap_start=False), o["socks"],
                                darken(o["socks"], 0.5), 2.6))
            if o.get("stripes"):
                for k in range(3):
                    yy = st + 16 + k * 16
                    tt = (yy - hip[1]) / float(knee[1] - hip[1])
                    xx = hip[0] + (knee[0] - hip[0]) * tt
                    ww = (78 + (52 - 78) * tt) / 2 + 2
                    out.append(rect(xx - ww, yy, ww * 2, 6, fill=o["stripes"]))
        else:
            t2 = (st - knee[1]) / float(ank[1] - knee[1])
            p0 = (knee[0] + (ank[0] - knee[0]) * t2, st)
            out.append(outlined(tube([p0, ank], [56, 40], cap_start=False), o["socks"], darken(o["socks"], 0.5), 2.6))
        # shoe, seen from the front, toes turned a little outwards
        sx, sy = ank
        toe = 1 if sx > 326 else -1
        d = ("M%s,%s C%s,%s %s,%s %s,%s L%s,%s C%s,%s %s,%s %s,%s Z" % (
            f(sx - 21), f(sy - 8),
            f(sx - 30 + toe * 4), f(sy + 14), f(sx - 30 + toe * 8), f(sy + 46), f(sx - 12 + toe * 10), f(sy + 52),
            f(sx + 12 + toe * 10), f(sy + 52),
            f(sx + 30 + toe * 8), f(sy + 46), f(sx + 30 + toe * 4), f(sy + 14), f(sx + 21), f(sy - 8)))
        out.append(outlined(path(d), o["shoe"], darken(o["shoe"], 0.55), 2.6))
        out.append(path("M%s,%s Q%s,%s %s,%s" % (f(sx - 24 + toe * 6), f(sy + 40), f(sx + toe * 8), f(sy + 48),
                                               f(sx + 24 + toe * 6), f(sy + 40)),
                        fill="none", stroke=darken(o["shoe"], 0.55), stroke_width=2.5, opacity=0.6))
        out.append(ellipse(sx - 8 + toe * 6, sy + 14, 7, 12, fill=lighten(o["shoe"], 0.4), opacity=0.45))
    return "".join(out)


TORSO_D = ("M298,336 C268,342 244,352 232,376 C224,402 234,450 250,490 C260,515 264,540 260,565 "
           "C256,585 252,600 250,612 Q326,632 402,612 C400,600 396,585 392,565 C388,540 392,515 "
           "402,490 C418,450 428,402 420,376 C408,352 384,342 354,336 Z")


def _skirt(o, flare=1.0):
    top = 556
    hem = 742
    xl, xr = 326 - 70, 326 + 70
    hl, hr = 326 - 132 * flare, 326 + 132 * flare
    d = "M%s,%s L%s,%s L%s,%s Q326,%s %s,%s Z" % (f(xl), top, f(xr), top, f(hr), hem, hem + 22, f(hl), hem)
    out = []
    gid, gd = lin_grad([(0, lighten(o["skirt"], 0.12)), (1, darken(o["skirt"], 0.18))])
    out.append("<defs>%s</defs>" % gd)
    if o["kind"] in ("idol", "goth"):
        # petticoat peeking out beneath
        d2 = "M%s,%s L%s,%s L%s,%s Q326,%s %s,%s Z" % (f(xl), top, f(xr), top, f(hr + 10), hem + 22,
                                                       hem + 44, f(hl - 10), hem + 22)
        out.append(outlined(path(d2), o["skirt2"], o["skirt_line"], 2.6))
        for k in range(9):
            x = hl - 10 + (hr - hl + 20) * (k + 0.5) / 9.0
            out.append(circle(x, hem + 26 + 10 * math.sin(k / 8.0 * math.pi), 10, fill=o["skirt2"],
                              stroke=o["skirt_line"], stroke_width=2))
    out.append(outlined(path(d), "url(#%s)" % gid, o["skirt_line"], 2.8))
    cid, cd = clip(path(d))
    out.append(cd)
    pleats = []
    for k in range(-3, 4):
        x0 = 326 + k * 20
        x1 = 326 + k * 40 * flare
        pleats.append(path("M%s,%s L%s,%s L%s,%s Z" % (f(x0), top, f(x1 + 18), hem + 30, f(x1), hem + 30),
                           fill=darken(o["skirt"], 0.25), opacity=0.45))
        pleats.append(path("M%s,%s L%s,%s" % (f(x0), top + 10, f(x1), hem + 20), stroke=o["skirt_line"],
                           stroke_width=2, opacity=0.55))
    if o["kind"] in ("blazer", "punk"):
        for yy in (610, 680):
            pleats.append(rect(180, yy, 300, 5, fill=o["skirt2"], opacity=0.7))
        for xx in range(230, 440, 46):
            pleats.append(rect(xx, top, 4, 220, fill=o["skirt2"], opacity=0.45))
    if o["kind"] == "idol":
        pleats.append(rect(180, hem - 22, 300, 9, fill=o["trim"]))
    if o["kind"] == "goth":
        pleats.append(rect(180, hem - 14, 300, 6, fill=o["trim"]))
    out.append(g(pleats, clip_path="url(#%s)" % cid))
    return "".join(out)


def _torso(o, m):
    out = []
    kind = o["kind"]
    gid, gd = lin_grad([(0, lighten(o["top"], 0.1)), (1, darken(o["top"], 0.2))])
    out.append("<defs>%s</defs>" % gd)
    out.append(outlined(path(TORSO_D), "url(#%s)" % gid, o["top_line"], 2.8))
    cid, cd = clip(path(TORSO_D))
    out.append(cd)
    inner = []
    # soft shade on the right flank
    inner.append(path("M420,360 C400,420 392,520 404,640 L460,640 L460,360 Z", fill="#000000", opacity=0.12))
    if kind == "blazer":
        inner.append(poly([(296, 330), (356, 330), (326, 478)], fill=o["shirt"]))
        inner.append(path("M296,336 L326,478 L318,496 L282,372 Z M356,336 L326,478 L334,496 L370,372 Z",
                          fill=darken(o["top"], 0.15), stroke=o["top_line"], stroke_width=2.4,
                          stroke_linejoin="round"))
        for yy in (512, 560):
            inner.append(circle(326, yy, 6.5, fill=o["trim"], stroke=darken(o["trim"], 0.5), stroke_width=2))
        inner.append(path("M270,540 L300,540", stroke=o["top_line"], stroke_width=2.4))
        inner.append(path("M352,540 L382,540", stroke=o["top_line"], stroke_width=2.4))
        # crest on the breast pocket
        inner.append(path(rounded_star_path(372, 450, 11, 5), fill=o["trim"], opacity=0.9))
    elif kind == "idol":
        inner.append(rect(250, 470, 160, 22, fill=o["trim"]))
        inner.append(rect(250, 545, 160, 14, fill="#ffffff"))
        for yy in (400, 440, 500):
            for xx in (306, 346):
                inner.append(circle(xx, yy, 6, fill=o["trim"], stroke="#b07a10", stroke_width=1.5))
        inner.append(path(rounded_star_path(326, 424, 22, 10), fill="#ffffff", stroke=o["trim"], stroke_width=3))
    elif kind == "punk":
        inner.append(poly([(286, 336), (366, 336), (372, 640), (280, 640)], fill=o["shirt"]))
        inner.append(path(rounded_star_path(326, 470, 30, 13), fill="#ffffff", opacity=0.9))
        inner.append(path("M286,336 L300,640 M366,336 L352,640", stroke=o["top_line"], stroke_width=3))
        inner.append(path("M276,340 L300,420 L290,640 M376,340 L352,420 L362,640", fill="none",
                          stroke=o["trim"], stroke_width=4))
        inner.append(path("M262,600 Q326,640 390,600", fill="none", stroke="#c9c9d9", stroke_width=4,
                          stroke_dasharray="8 5"))
    elif kind == "goth":
        inner.append(path("M286,336 L366,336 L360,612 L292,612 Z", fill=o["shirt"]))
        for yy in range(420, 600, 26):
            inner.append(path("M296,%d L356,%d" % (yy, yy + 12), stroke="#000", stroke_width=2.5))
            inner.append(path("M356,%d L296,%d" % (yy, yy + 12), stroke="#000", stroke_width=2.5))
        inner.append(path("M286,336 L262,470 L292,612 M366,336 L390,470 L360,612", fill="none",
                          stroke=o["trim"], stroke_width=4))
    out.append(g(inner, clip_path="url(#%s)" % cid))
    # collar
    if kind == "blazer":
        out.append(path("M300,334 L326,366 L296,374 Z M352,334 L326,366 L356,374 Z", fill=o["shirt"],
                        stroke="#9aa0bf", stroke_width=2.2, stroke_linejoin="round"))
        rb = m["ribbon"]
        out.append(path("M326,372 L294,354 L290,392 Z M326,372 L358,354 L362,392 Z", fill=rb,
                        stroke=darken(rb, 0.45), stroke_width=2.4, stroke_linejoin="round"))
        out.append(path("M320,374 L310,420 L326,412 L342,420 L332,374 Z", fill=rb,
                        stroke=darken(rb, 0.45), stroke_width=2.4, stroke_linejoin="round"))
        out.append(circle(326, 372, 8, fill=lighten(rb, 0.15), stroke=darken(rb, 0.45), stroke_width=2.4))
    elif kind == "idol":
        out.append(path("M292,336 Q326,380 360,336 L372,352 Q326,404 280,352 Z", fill="#ffffff",
                        stroke=o["top_line"], stroke_width=2.4))
        out.append(path("M326,380 L306,404 L326,398 L346,404 Z", fill=o["trim"], stroke="#b07a10", stroke_width=2))
    elif kind == "punk":
        out.append(path("M300,334 Q326,352 352,334 L352,348 Q326,366 300,348 Z", fill="#222",
                        stroke="#000", stroke_width=2))
        for xx in range(306, 350, 11):
            out.append(path("M%d,352 l4,-9 l4,9 Z" % xx, fill="#d8d8e8"))
    elif kind == "goth":
        out.append(path("M300,334 Q326,356 352,334 L354,350 Q326,372 298,350 Z", fill="#000",
                        stroke="#000", stroke_width=2))
        out.append(circle(326, 362, 8, fill=o["trim"], stroke="#000", stroke_width=2))
    return "".join(out)


def _neck():
    d = "M306,292 L306,350 Q326,362 346,350 L346,292 Z"
    out = [outlined(path(d), SKIN["base"], SKIN["line"], 2.6)]
    out.append(path("M306,318 Q326,346 346,318 L346,300 L306,300 Z", fill=SKIN["shade"]))
    return "".join(out)


# ------------------------------------------------------------------ instruments

def _guitar(kind):
    """Guitar in its own frame: body centre at (0,0), neck along +x."""
    out = []
    if kind == "guitar":
        body, pick, line_c = "#ffffff", "#6e5cff", "#2a2450"
        gcol = ["#ff4a6a", "#b3173a"]
        d = ("M-96,-20 C-110,-76 -50,-94 -10,-64 C10,-52 30,-60 44,-74 C62,-92 92,-78 84,-44 "
             "C78,-20 96,-10 100,10 C104,60 60,92 0,84 C-70,78 -116,50 -96,-20 Z")
    elif kind == "bass":
        body, pick, line_c = "#1f2a2a", "#3ccf9e", "#061412"
        gcol = ["#3ccf9e", "#0f5e4a"]
        d = ("M-104,-10 C-116,-70 -56,-96 -16,-70 C2,-58 24,-64 40,-80 C64,-104 104,-96 96,-56 "
             "C90,-28 100,-10 104,10 C110,64 62,96 0,88 C-74,82 -120,50 -104,-10 Z")
    else:
        body, pick, line_c = "#141018", "#e0163c", "#000000"
        gcol = ["#2a2030", "#0a0610"]
        d = "M60,-24 L-130,-96 L-104,-40 L-30,-6 L-104,40 L-130,100 L60,26 Q80,0 60,-24 Z"
    neck_len = 330 if kind == "bass" else 290
    gid, gd = lin_grad([(0, gcol[0]), (1, gcol[1])], 0, 0, 1, 1)
    out.append("<defs>%s</defs>" % gd)
    out.append(outlined(path(d), "url(#%s)" % gid, line_c, 3.2))
    # neck and head
    out.append(outlined(rect(70, -12, neck_len, 24, 3), "#8a5a32", "#3a2010", 2.6))
    for k in range(1, 9):
        x = 80 + k * neck_len / 9.5
        out.append(rect(x, -12, 2.5, 24, fill="#e0e0e0"))
    hx = 70 + neck_len
    head = "M%s,-14 L%s,-26 Q%s,-30 %s,-18 L%s,18 Q%s,26 %s,20 L%s,14 Z" % (
        f(hx - 4), f(hx + 56), f(hx + 66), f(hx + 64), f(hx + 60), f(hx + 56), f(hx + 46), f(hx - 4))
    out.append(outlined(path(head), gcol[1], line_c, 2.6))
    for k in range(3):
        out.append(circle(hx + 14 + k * 16, -22, 4, fill="#dcdcdc", stroke="#555", stroke_width=1.5))
    if kind == "guitar":
        out.append(path("M-60,-40 C-30,-60 10,-40 20,-10 C30,30 -20,60 -60,40 C-80,20 -80,-20 -60,-40 Z",
                        fill=pick, stroke=line_c, stroke_width=2.4))
    elif kind == "vguitar":
        out.append(path("M-100,-70 Q-60,-40 -40,-30 Q-70,-20 -90,-40 Z M-100,70 Q-60,40 -40,30 "
                        "Q-70,20 -90,40 Z", fill=pick))
        out.append(path("M-60,-60 q20,10 10,30 q20,-6 24,-30 q10,16 4,34 q14,-12 30,-8 L40,-10 Z",
                        fill="#ff7a2a", opacity=0.9))
    for px in (-20, 20):
        out.append(rect(px - 9, -22, 18, 44, 3, fill="#2a2a2a", stroke="#000", stroke_width=1.5))
        for k in range(3):
            out.append(circle(px, -14 + k * 14, 2.5, fill="#aaa"))
    out.append(rect(-52, -18, 8, 36, 2, fill="#cfcfcf", stroke="#555", stroke_width=1.5))
    n = 4 if kind == "bass" else 6
    for k in range(n):
        y = -9 + k * 18.0 / (n - 1)
        out.append(line(-50, y, hx + 10, y, stroke="#f4f4f4", stroke_width=1.3, opacity=0.9))
    for k in range(3):
        out.append(circle(56 - k * 16, 50 - k * 4, 6, fill="#d8d8d8", stroke="#444", stroke_width=1.5))
    return "".join(out)


def instrument(kind, layer):
    """layer 'back' goes behind the arms, 'front' over everything."""
    if layer == "back":
        if kind in ("guitar", "bass", "vguitar"):
            strap = path("M268,600 Q240,460 296,352 Q360,300 420,356", fill="none", stroke="#1b1b24",
                         stroke_width=14) if kind != "vguitar" else ""
            sc = 0.78 if kind != "bass" else 0.74
            ang = -30 if kind != "bass" else -34
            return strap + g(_guitar(kind), transform="translate(298,628) rotate(%d) scale(%s)" % (ang, f(sc)))
        if kind == "keytar":
            return g(_keytar(), transform="translate(318,590) rotate(-14)")
        return ""
    if kind == "mic":
        return g([outlined(rect(-8, 0, 16, 80, 6), "#2a2a36", "#000", 2.4),
                  outlined(circle(0, -10, 22), "url(#micg)", "#333", 2.4),
                  "<defs><radialGradient id='micg' cx='0.35' cy='0.35' r='0.7'>"
                  "<stop offset='0' stop-color='#ffffff'/><stop offset='1' stop-color='#8a8fa8'/>"
                  "</radialGradient></defs>",
                  path("M-18,-14 L18,-14 M-20,-4 L20,-4 M-14,-24 L14,-24", stroke="#666", stroke_width=1.5),
                  rect(-9, 14, 18, 8, fill="#ffd23f")],
                 transform="translate(302,316) rotate(32)")
    if kind == "sticks":
        a = g(outlined(path("M-4,0 L4,0 L2.5,-190 Q0,-198 -2.5,-190 Z"), "#f3d9a4", "#8a6a30", 2),
              transform="translate(204,236) rotate(18)")
        b = g(outlined(path("M-4,0 L4,0 L2.5,-190 Q0,-198 -2.5,-190 Z"), "#f3d9a4", "#8a6a30", 2),
              transform="translate(494,660) rotate(142)")
        return a + b
    return ""


def _keytar():
    out = []
    d = "M-150,-40 L120,-40 Q150,-40 170,-60 L260,-80 L268,-56 L176,-30 Q150,40 120,40 L-150,40 Q-170,40 -170,20 L-170,-20 Q-170,-40 -150,-40 Z"
    gid, gd = lin_grad([(0, "#ff8fc8"), (1, "#c23a86")])
    out.append("<defs>%s</defs>" % gd)
    out.append(outlined(path(d), "url(#%s)" % gid, "#6a1444", 3))
    out.append(rect(-150, -6, 250, 38, 3, fill="#ffffff", stroke="#6a1444", stroke_width=2))
    for k in range(1, 14):
        out.append(line(-150 + k * 250 / 14.0, -6, -150 + k * 250 / 14.0, 32, stroke="#888", stroke_width=1.5))
    for k in (0, 1, 3, 4, 5, 7, 8, 10, 11, 12):
        x = -150 + (k + 1) * 250 / 14.0 - 5
        out.append(rect(x, -6, 10, 22, 1, fill="#2a1a2a"))
    out.append(rect(-140, -32, 60, 18, 4, fill="#2a1a2a"))
    for k in range(4):
        out.append(circle(-60 + k * 22, -23, 6, fill="#fff0a0", stroke="#6a1444", stroke_width=1.5))
    out.append(rect(40, -32, 70, 16, 4, fill="#79e8ff", stroke="#2a1a2a", stroke_width=2))
    return "".join(out)


def headphones_neck():
    band = path("M262,352 Q326,420 390,352", fill="none", stroke="#2d2b44", stroke_width=12,
                stroke_linecap="round")
    cups = "".join(g(outlined(ellipse(0, 0, 26, 32), "#3b3861", "#111", 2.6) +
                     ellipse(0, 0, 15, 20, fill="#9d8cff") + ellipse(-4, -6, 5, 7, fill="#ffffff", opacity=0.6),
                     transform="translate(%d,364) rotate(%d)" % (x, r)) for x, r in ((272, 20), (380, -20)))
    return band + cups


def _tail_devil():
    d = "M360,600 C430,640 520,700 520,800 C520,860 560,880 590,840"
    out = path(d, fill="none", stroke="#000", stroke_width=16, stroke_linecap="round")
    out += path(d, fill="none", stroke="#2a1a30", stroke_width=10, stroke_linecap="round")
    out += outlined(path("M590,840 L566,800 L620,790 L612,846 Z"), "#e0163c", "#3a0010", 2.5)
    return out


def figure(member_key, outfit="uniform", pose="stand", expr="smile", acc_extra=True):
    """The full figure as SVG content on the 652 x 1226 canvas."""
    m = MEMBERS[member_key]
    o = OUTFITS[outfit]
    al, ar, legs = POSES[pose]
    behind, front = face.head(m, expr)
    out = []
    hw = "translate(%d,%d)" % (HX, HY)
    out.append(g(behind, transform=hw))
    if outfit == "live_satanya":
        out.append(_tail_devil())
    if al.startswith("behind"):
        out.append(_arm(SH_L, al, o))
    if ar.startswith("behind"):
        out.append(_arm(SH_R, ar, o))
    out.append(_legs(legs, o))
    out.append(_skirt(o, 1.08 if o["kind"] == "idol" else 1.0))
    out.append(_neck())
    out.append(_torso(o, m))
    inst = m["instrument"]
    if pose in ("guitar", "bass", "vguitar", "keytar"):
        out.append(instrument(pose, "back"))
    if not al.startswith("behind"):
        out.append(_arm(SH_L, al, o))
    if not ar.startswith("behind"):
        out.append(_arm(SH_R, ar, o))
    if m["acc"] == "headphones":
        out.append(headphones_neck())
    out.append(g(front, transform=hw))
    if pose == "mic":
        el, wr, hk = ARMS[al]
        out.append(instrument("mic", "front"))
        out.append(_hand(wr, el, hk, SKIN["base"]))
    if pose == "sticks":
        out.append(instrument("sticks", "front"))
    return "".join(out)
