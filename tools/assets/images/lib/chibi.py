"""Small stage figures: big head, tiny body, three moods (400 x 480 canvas)."""
from svg import g, path, circle, ellipse, rect, poly, outlined, tube, f, darken, lighten, sparkle_path
from members import MEMBERS, SKIN
from figure import OUTFITS
import face

CW, CH = 400, 480

MOODS = {
    "normal": {"expr": "smile", "arms": (((156, 318), (132, 376)), ((244, 318), (268, 376))), "lift": 0, "tilt": 0},
    "good": {"expr": "happy", "arms": (((156, 312), (112, 240)), ((244, 312), (288, 240))), "lift": -22, "tilt": -4},
    "fail": {"expr": "sad", "arms": (((158, 320), (172, 384)), ((242, 320), (228, 384))), "lift": 8, "tilt": 7},
}


def chibi(member_key, outfit, mood):
    m = MEMBERS[member_key]
    o = OUTFITS[outfit]
    md = MOODS[mood]
    lift = md["lift"]
    out = []
    behind, front = face.head(m, md["expr"], detail=True, squash=0.5)
    ht = "translate(200,%s) rotate(%s) scale(0.9)" % (f(196 + lift + (6 if mood == "fail" else 0)), f(md["tilt"]))
    out.append(g(behind, transform=ht))
    body = []
    # legs
    for x in (182, 218):
        legx = x + (0 if mood != "good" else (-6 if x < 200 else 6))
        body.append(outlined(tube([(x, 380), (legx, 436)], [30, 24]), SKIN["base"], SKIN["line"], 2.6))
        body.append(outlined(tube([(legx, 414), (legx, 438)], [27, 26], cap_start=False), o["socks"],
                             darken(o["socks"], 0.5), 2.4))
        body.append(outlined(ellipse(legx + (x - 200) * 0.3, 446, 20, 12), o["shoe"], darken(o["shoe"], 0.55), 2.6))
    # skirt and torso
    sk = "M166,352 L234,352 L266,408 Q200,420 134,408 Z"
    body.append(outlined(path(sk), o["skirt"], o["skirt_line"], 2.6))
    for x0, x1 in ((184, 168), (200, 200), (216, 232)):
        body.append(path("M%d,360 L%d,410" % (x0, x1), stroke=o["skirt_line"], stroke_width=2, opacity=0.5))
    tor = "M172,296 Q200,288 228,296 Q246,306 242,330 L238,366 Q200,376 162,366 L158,330 Q154,306 172,296 Z"
    body.append(outlined(path(tor), o["top"], o["top_line"], 2.6))
    if o["kind"] == "blazer":
        body.append(poly([(188, 294), (212, 294), (200, 330)], fill=o["shirt"]))
        body.append(path("M200,304 L186,296 L184,314 Z M200,304 L214,296 L216,314 Z", fill=m["ribbon"],
                         stroke=darken(m["ribbon"], 0.45), stroke_width=2))
        body.append(circle(200, 304, 4.5, fill=m["ribbon"], stroke=darken(m["ribbon"], 0.45), stroke_width=2))
    else:
        body.append(path("M180,330 L220,330", stroke=o["trim"], stroke_width=6))
        body.append(circle(200, 312, 7, fill=o["trim"]))
    # arms
    for (sh, hand) in md["arms"]:
        col = o.get("sleeve") or SKIN["base"]
        line_c = o["top_line"] if o.get("sleeve") else SKIN["line"]
        body.append(outlined(tube([sh, hand], [24, 20]), col, line_c, 2.4))
        body.append(outlined(circle(hand[0], hand[1], 11), SKIN["base"], SKIN["line"], 2.4))
    out.append(g(body, transform="translate(0,%s)" % f(lift)))
    out.append(g(front, transform=ht))
    if mood == "good":
        for (x, y, r) in ((70, 120, 20), (336, 150, 16), (320, 60, 11), (90, 260, 10)):
            out.append(path(sparkle_path(x, y, r), fill="#fff27a", stroke="#ffae00", stroke_width=2))
        for x in (150, 250):
            out.append(path("M%d,466 l-10,10 M%d,466 l0,12 M%d,466 l10,10" % (x, x + 20, x + 40), stroke="#ffffff",
                            stroke_width=4, stroke_linecap="round", opacity=0.8))
    if mood == "fail":
        for k in range(5):
            x = 120 + k * 40
            out.append(path("M%d,20 L%d,70" % (x, x), stroke="#6a78d8", stroke_width=5, stroke_linecap="round",
                            opacity=0.55))
        out.append(path("M300,110 q-16,24 0,34 q16,-10 0,-34 Z", fill="#bfe8ff", stroke="#4aa3e0", stroke_width=3))
    return "".join(out)
