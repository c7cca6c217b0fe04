#!/usr/bin/env python3
"""Builds every picture of the game from the drawing code in lib/.

Usage: gen.py [--list] [group ...]   (groups: cards vn stage ui icons bg logos)
Each picture is written as SVG into a scratch folder, rasterised with
rsvg-convert and finished with ImageMagick (JPEG q85, stripped PNG).
"""
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "lib"))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
RES = os.path.join(ROOT, "res")

import svg  # noqa: E402
from svg import doc, g, rect, circle, path, text, lin_grad, rad_grad, clip, f  # noqa: E402
from members import MEMBERS, CARDS, ATTR, RARITY  # noqa: E402
import figure  # noqa: E402
import chibi  # noqa: E402
import scenes  # noqa: E402
import badges  # noqa: E402

JOBS = []


def add(group, out, content, w, h, fmt=None):
    """content: a whole SVG document; out: path below res/."""
    fmt = fmt or ("jpg" if out.endswith(".jpg") else "png")
    JOBS.append((group, out, content, w, h, fmt))


def nested(content, x, y, w, h, vb, par="xMidYMid meet"):
    return '<svg x="%s" y="%s" width="%s" height="%s" viewBox="%s" preserveAspectRatio="%s" overflow="hidden">%s</svg>' % (
        f(x), f(y), f(w), f(h), " ".join(f(v) for v in vb), par, content)


# ------------------------------------------------------------------ cards

SCENE_FOR = {
    "classroom": lambda: scenes.classroom(),
    "corridor": lambda: scenes.corridor(),
    "music_room": lambda: scenes.music_room(),
    "road": lambda: scenes.road(),
    "stage": lambda: scenes.concert("night", seed=9),
    "hell_stage": lambda: scenes.concert("hell", seed=13),
}

HEAD_VB = (figure.HX - 124, figure.HY - 122, 248, 248)


def card_thumb(c, fig):
    a = ATTR[c["attr"]]
    gid, gd = lin_grad([(0, a["l"]), (1, a["c"])])
    fid, fd = badges.frame_grad(c["stars"])
    cid, cd = clip(rect(4, 4, 152, 152, 16))
    body = ["<defs>%s%s%s</defs>" % (gd, fd, cd)]
    inner = [rect(0, 0, 160, 160, fill="url(#%s)" % gid)]
    for k in range(6):
        inner.append(circle(20 + k * 28, 150 - (k % 2) * 20, 22, fill="#ffffff", opacity=0.12))
    inner.append(nested(fig, 0, 0, 160, 160, HEAD_VB))
    gid2, gd2 = lin_grad([(0, "#000000", 0), (1, "#000000", 0.45)])
    inner.append("<defs>%s</defs>" % gd2 + rect(0, 112, 160, 48, fill="url(#%s)" % gid2))
    body.append(g(inner, clip_path="url(#%s)" % cid))
    body.append(rect(5, 5, 150, 150, 15, fill="none", stroke="url(#%s)" % fid, stroke_width=9))
    body.append(rect(1.5, 1.5, 157, 157, 18, fill="none", stroke=svg.darken(RARITY[c["stars"]]["frame"][1], 0.3),
                     stroke_width=3))
    body.append(badges.attr_icon(c["attr"], 27, 27, 18))
    body.append(badges.stars_row(c["stars"], 22, 139, 10, gap=19))
    return doc(160, 160, body)


def card_pad(c, fig):
    a = ATTR[c["attr"]]
    gid, gd = rad_grad([(0, a["l"]), (1, a["c"])], 0.5, 0.35, 0.7)
    cid, cd = clip(circle(64, 64, 56))
    body = ["<defs>%s%s</defs>" % (gd, cd)]
    body.append(circle(64, 64, 62, fill="#ffffff"))
    body.append(g([circle(64, 64, 58, fill="url(#%s)" % gid), nested(fig, 0, 0, 128, 128, HEAD_VB)],
                  clip_path="url(#%s)" % cid))
    body.append(circle(64, 64, 58, fill="none", stroke=a["d"], stroke_width=5))
    body.append(circle(64, 64, 62.5, fill="none", stroke="#ffffff", stroke_width=3, opacity=0.9))
    return doc(128, 128, body)


def card_full(c, fig):
    m = MEMBERS[c["member"]]
    a = ATTR[c["attr"]]
    W_, H_ = 1024, 640
    body = []
    body.append(nested(SCENE_FOR[c["scene"]](), 0, 0, W_, H_, (0, 0, 1280, 720), "xMidYMid slice"))
    # attribute glow behind the member
    gid, gd = rad_grad([(0, a["l"], 0.75), (0.5, a["c"], 0.3), (1, a["c"], 0)], 0.5, 0.45, 0.55)
    body.append("<defs>%s</defs>" % gd + rect(260, -80, 640, 760, fill="url(#%s)" % gid))
    rng = svg.Rng(len(c["id"]) * 31)
    for _ in range(26):
        x, y = rng.uniform(40, 980), rng.uniform(20, 600)
        body.append(path(svg.sparkle_path(x, y, rng.uniform(4, 14)), fill="#ffffff", opacity=rng.uniform(0.4, 0.9)))
    # the member, from the head to the thighs
    fy = 40
    body.append(nested(fig, 230, 0, 640, 700, (652 / 2.0 - 400, fy, 800, 875)))
    # title ribbon
    gid2, gd2 = lin_grad([(0, a["d"], 0.95), (1, a["c"], 0.0)], 0, 0, 1, 0)
    body.append("<defs>%s</defs>" % gd2 + rect(0, 520, 700, 92, fill="url(#%s)" % gid2))
    body.append(text(36, 563, c["title"], 38, anchor="start", family="URW Gothic", weight="bold",
                     fill="#ffffff", stroke=a["d"], stroke_width=1.5))
    body.append(text(38, 597, m["name"], 24, anchor="start", family="DejaVu Sans", weight="bold", fill="#ffffff",
                     opacity=0.92))
    # frame and rarity
    fid, fd = badges.frame_grad(c["stars"])
    body.append("<defs>%s</defs>" % fd)
    body.append(rect(7, 7, W_ - 14, H_ - 14, 22, fill="none", stroke="url(#%s)" % fid, stroke_width=14))
    body.append(rect(16, 16, W_ - 32, H_ - 32, 16, fill="none", stroke="#ffffff", stroke_width=2, opacity=0.7))
    body.append(badges.attr_icon(c["attr"], 70, 70, 42))
    body.append(badges.stars_row(c["stars"], 70, 140, 22, gap=46, vertical=True))
    body.append(text(W_ - 40, 60, "RODEZOVOD" if m["name"] != "Satanya" else "???", 26, anchor="end",
                     family="URW Gothic", fill="#ffffff", opacity=0.85))
    return doc(W_, H_, body, bg="#000000")


def build_cards():
    for c in CARDS:
        fig = figure.figure(c["member"], c["outfit"], c["pose"], c["expr"])
        d = "character_cards/%s/" % c["id"]
        add("cards", d + "character.png", doc(600, 1128, fig, vb=(0, 0, 652, 1226)), 600, 1128)
        add("cards", d + "thumb.png", card_thumb(c, fig), 160, 160)
        add("cards", d + "pad_thumb.png", card_pad(c, fig), 128, 128)
        add("cards", d + "card.jpg", card_full(c, fig), 1024, 640)
        for mood in ("normal", "good", "fail"):
            add("cards", d + "chibi_%s.png" % mood,
                doc(200, 240, chibi.chibi(c["member"], c["outfit"], mood), vb=(0, 0, 400, 480)), 200, 240)
    # empty slot: only a sign, so the game can write the word in the player's language over it
    body = []
    gid, gd = lin_grad([(0, "#eef1f8"), (1, "#c5cbe0")])
    body.append("<defs>%s</defs>" % gd)
    body.append(rect(4, 4, 152, 152, 16, fill="url(#%s)" % gid, stroke="#9aa3bd", stroke_width=5,
                     stroke_dasharray="14 8"))
    body.append(circle(80, 66, 34, fill="none", stroke="#a7afc8", stroke_width=6))
    body.append(path("M80,48 L80,84 M62,66 L98,66", stroke="#a7afc8", stroke_width=8, stroke_linecap="round"))
    add("cards", "character_cards/empty_thumb.png", doc(160, 160, body), 160, 160)


# ------------------------------------------------------------------ story pictures

VN_CHARS = {
    "ake": ("reded", [("serious", "serious", "stand"), ("distressed", "distressed", "chest"),
                      ("happy", "happy", "fist"), ("smile", "smile", "stand")]),
    "say": ("darozo", [("talking", "talking", "hip"), ("talking2", "talking2", "hip"),
                       ("annoying", "annoyed", "fists"), ("normal neutral", "neutral", "stand"),
                       ("normal", "tsun", "stand"), ("confused", "confused", "chest")]),
    "nao": ("duvid", [("angry", "angry", "fists"), ("annoying", "fed_up", "hip"),
                      ("smile", "smile", "stand"), ("smile2", "smile2", "behind")]),
    "kon": ("zuvado", [("smile", "smile", "stand"), ("happy talk", "happy_talk", "chest"),
                       ("happy", "laugh", "fist"), ("confused", "confused", "stand"), ("chibi", None, None)]),
    "chi": ("roriva", [("smile", "smile", "stand"), ("talk", "talk", "chest"), ("blush", "blush", "behind"),
                       ("evil smile", "evil_smile", "chest"), ("fujoshi", "fujoshi", "cheeks"),
                       ("chibi", None, None)]),
    "amy": ("ziv", [("normal", "smile", "stand"), ("happy", "happy", "wave"), ("serious", "serious", "stand"),
                    ("neutral", "neutral", "stand"), ("pot2", "pout", "fists"), ("chibi", None, None)]),
}


def build_vn():
    for key, (member, exprs) in VN_CHARS.items():
        for name, expr, pose in exprs:
            out = "assets/vn/chars/%s_%s.png" % (key, name.replace(" ", "_"))
            if expr is None:
                content = g(chibi.chibi(member, "uniform", "good"), transform="translate(26,500) scale(1.5)")
            else:
                content = figure.figure(member, "uniform", pose, expr)
            add("vn", out, doc(652, 1226, content), 652, 1226)


# ------------------------------------------------------------------ backgrounds

def build_bg():
    bgs = {
        "bg concert_prev.jpg": scenes.concert("prev", seed=3),
        "bg concert_night.jpg": scenes.concert("night", seed=5),
        "bg road.jpg": scenes.road(),
        "bg classroom.jpg": scenes.classroom(),
        "bg music_room.jpg": scenes.music_room(),
        "bg school_corridor.jpg": scenes.corridor(),
    }
    for name, content in bgs.items():
        add("bg", "assets/vn/bg/" + name, doc(1280, 720, content), 1280, 720)
    add("bg", "assets/vn/bg/black.jpg", doc(1280, 720, "", bg="#000000"), 1280, 720)
    import logos
    add("bg", "assets/vn/bg/bg logo.jpg", doc(1280, 720, scenes.logo_bg() + logos.encore_logo(640, 360, 1.25)), 1280, 720)
    add("bg", "assets/stage_bg.jpg", doc(1280, 720, scenes.concert("live", seed=21)), 1280, 720)
    add("bg", "assets/story_events_bg/1.jpg", doc(1280, 720, logos.event_banner()), 1280, 720)


GROUPS = {"cards": build_cards, "vn": build_vn, "bg": build_bg}


def _extra_groups():
    try:
        import hud
        GROUPS.update(hud.groups(add))
    except ImportError:
        pass


def render(job, tmp):
    group, out, content, w, h, fmt = job
    dst = os.path.join(RES, out)
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    base = os.path.join(tmp, out.replace("/", "__").replace(" ", "_"))
    with open(base + ".svg", "w") as fh:
        fh.write(content)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", base + ".png", base + ".svg"], check=True)
    if fmt == "jpg":
        cmd = ["convert", base + ".png", "-background", "black", "-flatten", "-strip", "-quality", "85",
               "-sampling-factor", "4:2:0", "-interlace", "none", dst]
    elif fmt == "png8":
        cmd = ["convert", base + ".png", "-strip", "-colors", "255", "-define", "png:compression-level=9",
               "PNG8:" + dst]
    else:
        cmd = ["convert", base + ".png", "-strip", "-define", "png:compression-level=9",
               "-define", "png:compression-filter=5", "-define", "png:exclude-chunks=date,time", dst]
    subprocess.run(cmd, check=True)
    return out


def main(argv):
    _extra_groups()
    listing = "--list" in argv
    # --only=PATH renders just the pictures whose path below res/ is PATH.
    only = [a.split("=", 1)[1] for a in argv if a.startswith("--only=")]
    wanted = [a for a in argv if not a.startswith("--")] or list(GROUPS)
    for name in wanted:
        if name not in GROUPS:
            sys.exit("unknown group %r (known: %s)" % (name, " ".join(GROUPS)))
        GROUPS[name]()
    if only:
        JOBS[:] = [j for j in JOBS if j[1] in only]
    if listing:
        for j in JOBS:
            print(j[1])
        return
    with tempfile.TemporaryDirectory(prefix="encore-img-") as tmp:
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as ex:
            for out in ex.map(lambda j: render(j, tmp), JOBS):
                pass
    print("%d pictures written under %s" % (len(JOBS), RES))


if __name__ == "__main__":
    main(sys.argv[1:])
