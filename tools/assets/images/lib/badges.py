"""Attribute icons, rarity stars and frames shared by cards and menus."""
import math
from svg import (g, path, circle, ellipse, poly, rect, lin_grad, rad_grad, f, darken, lighten,
                 rounded_star_path, sparkle_path, heart_path, star_points, uid)
from members import ATTR, RARITY


def _d(*x):
    return "<defs>%s</defs>" % "".join(x)


def attr_icon(attr, cx, cy, r):
    """Round badge with the attribute's emblem; r is the outer radius."""
    a = ATTR[attr]
    gid, gd = lin_grad([(0, a["l"]), (0.5, a["c"]), (1, a["d"])])
    out = [_d(gd), circle(cx, cy, r, fill="#ffffff"), circle(cx, cy, r * 0.86, fill="url(#%s)" % gid,
                                                             stroke=a["d"], stroke_width=r * 0.06)]
    s = r / 50.0
    if attr == "cool":
        # six-armed crystal
        arms = []
        for k in range(6):
            ang = k * 60
            arms.append(g([rect(-3.5 * s, -34 * s, 7 * s, 34 * s, 3 * s),
                           path("M0,%s L%s,%s M0,%s L%s,%s" % (f(-22 * s), f(-9 * s), f(-31 * s), f(-22 * s),
                                                              f(9 * s), f(-31 * s)),
                                stroke="#ffffff", stroke_width=5 * s, stroke_linecap="round")],
                          transform="rotate(%d)" % ang))
        out.append(g(arms, fill="#ffffff", transform="translate(%s,%s)" % (f(cx), f(cy))))
        out.append(circle(cx, cy, 7 * s, fill=a["c"], stroke="#ffffff", stroke_width=4 * s))
    elif attr == "happy":
        pts = []
        for k in range(12):
            ang = math.radians(k * 30)
            rr = 36 * s if k % 2 == 0 else 27 * s
            pts.append((cx + rr * math.cos(ang), cy + rr * math.sin(ang)))
        out.append(poly(pts, fill="#ffffff", stroke_linejoin="round"))
        out.append(circle(cx, cy, 22 * s, fill="#ffd23f", stroke=a["d"], stroke_width=2.5 * s))
        out.append(path("M%s,%s Q%s,%s %s,%s" % (f(cx - 11 * s), f(cy + 5 * s), f(cx), f(cy + 16 * s),
                                                f(cx + 11 * s), f(cy + 5 * s)),
                        fill="none", stroke=a["d"], stroke_width=3.5 * s, stroke_linecap="round"))
        out.append(circle(cx - 8 * s, cy - 5 * s, 3.2 * s, fill=a["d"]))
        out.append(circle(cx + 8 * s, cy - 5 * s, 3.2 * s, fill=a["d"]))
    elif attr == "shiny":
        out.append(path(sparkle_path(cx, cy, 36 * s, 0.22), fill="#ffffff"))
        out.append(path(sparkle_path(cx + 20 * s, cy - 20 * s, 11 * s, 0.25), fill="#fff2fa"))
        out.append(path(sparkle_path(cx - 20 * s, cy + 20 * s, 8 * s, 0.25), fill="#fff2fa"))
    elif attr == "glam":
        d = "M%s,%s L%s,%s L%s,%s L%s,%s L%s,%s Z" % (
            f(cx - 30 * s), f(cy - 8 * s), f(cx - 16 * s), f(cy - 26 * s), f(cx + 16 * s), f(cy - 26 * s),
            f(cx + 30 * s), f(cy - 8 * s), f(cx), f(cy + 32 * s))
        out.append(path(d, fill="#ffffff", stroke_linejoin="round"))
        out.append(path("M%s,%s L%s,%s M%s,%s L%s,%s L%s,%s M%s,%s L%s,%s L%s,%s" % (
            f(cx - 30 * s), f(cy - 8 * s), f(cx + 30 * s), f(cy - 8 * s),
            f(cx - 16 * s), f(cy - 26 * s), f(cx - 8 * s), f(cy - 8 * s), f(cx), f(cy + 32 * s),
            f(cx + 16 * s), f(cy - 26 * s), f(cx + 8 * s), f(cy - 8 * s), f(cx), f(cy + 32 * s)),
            fill="none", stroke=a["c"], stroke_width=2.5 * s, stroke_linejoin="round"))
        out.append(path(sparkle_path(cx + 24 * s, cy - 26 * s, 9 * s), fill="#ffffff"))
    # glossy top
    out.append(ellipse(cx, cy - r * 0.45, r * 0.55, r * 0.25, fill="#ffffff", opacity=0.25))
    return "".join(out)


def star(cx, cy, r, filled=True):
    gid, gd = lin_grad([(0, "#fff6b0"), (0.5, "#ffd23f"), (1, "#f08c00")])
    if filled:
        return _d(gd) + path(rounded_star_path(cx, cy, r, r * 0.48), fill="url(#%s)" % gid,
                             stroke="#a35400", stroke_width=max(1.2, r * 0.12), stroke_linejoin="round") + \
            path(rounded_star_path(cx - r * 0.08, cy - r * 0.1, r * 0.45, r * 0.2), fill="#ffffff", opacity=0.5)
    return path(rounded_star_path(cx, cy, r, r * 0.48), fill="#000000", fill_opacity=0.3,
                stroke="#ffffff", stroke_width=r * 0.1, opacity=0.6)


def stars_row(n, x, y, r, gap=None, vertical=False):
    gap = gap or r * 1.9
    out = []
    for k in range(n):
        if vertical:
            out.append(star(x, y + k * gap, r))
        else:
            out.append(star(x + k * gap, y, r))
    return "".join(out)


def frame_grad(stars):
    fr = RARITY[stars]["frame"]
    if stars == 4:
        return lin_grad([(0, "#ff7ad9"), (0.25, "#ffd36b"), (0.5, "#7affd1"), (0.75, "#7ab8ff"),
                         (1, "#c77aff")], 0, 0, 1, 1)
    return lin_grad([(0, fr[2]), (0.35, fr[0]), (0.7, fr[1]), (1, fr[0])], 0, 0, 1, 1)
