"""Small helpers for writing SVG by hand from Python.

Everything here returns plain strings; a picture is a list of strings joined
inside `doc()`.  Colours are '#rrggbb' strings.
"""
import math

_uid = [0]


def uid(prefix="id"):
    """A document-unique id for gradients, clip paths and filters."""
    _uid[0] += 1
    return "%s%d" % (prefix, _uid[0])


def reset_ids():
    _uid[0] = 0


def f(v):
    """Short, stable number formatting."""
    if isinstance(v, float):
        s = "%.2f" % v
        s = s.rstrip("0").rstrip(".")
        return "0" if s in ("-0", "") else s
    return str(v)


def pts(points):
    return " ".join("%s,%s" % (f(x), f(y)) for x, y in points)


def doc(w, h, body, vb=None, bg=None):
    vb = vb or (0, 0, w, h)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" '
           'xmlns:xlink="http://www.w3.org/1999/xlink" width="%s" height="%s" '
           'viewBox="%s">' % (f(w), f(h), " ".join(f(v) for v in vb))]
    if bg:
        out.append('<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>'
                   % (f(vb[0]), f(vb[1]), f(vb[2]), f(vb[3]), bg))
    out.extend(body if isinstance(body, list) else [body])
    out.append("</svg>")
    return "\n".join(out)


def attrs(**kw):
    parts = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        parts.append('%s="%s"' % (k, f(v) if isinstance(v, (int, float)) else v))
    return " ".join(parts)


def g(content, **kw):
    if isinstance(content, list):
        content = "\n".join(content)
    return "<g %s>%s</g>" % (attrs(**kw), content)


def path(d, **kw):
    return '<path d="%s" %s/>' % (d, attrs(**kw))


def circle(cx, cy, r, **kw):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), attrs(**kw))


def ellipse(cx, cy, rx, ry, **kw):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (
        f(cx), f(cy), f(rx), f(ry), attrs(**kw))


def rect(x, y, w, h, rx=0, **kw):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>' % (
        f(x), f(y), f(w), f(h), f(rx), attrs(**kw))


def poly(points, **kw):
    return '<polygon points="%s" %s/>' % (pts(points), attrs(**kw))


def line(x1, y1, x2, y2, **kw):
    return '<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (
        f(x1), f(y1), f(x2), f(y2), attrs(**kw))


def text(x, y, s, size, fill="#fff", family="DejaVu Sans", weight="bold",
         anchor="middle", **kw):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return ('<text x="%s" y="%s" font-family="%s" font-size="%s" font-weight="%s" '
            'text-anchor="%s" fill="%s" %s>%s</text>'
            % (f(x), f(y), family, f(size), weight, anchor, fill, attrs(**kw), s))


def lin_grad(stops, x1=0, y1=0, x2=0, y2=1, units=None, gid=None):
    """Returns (id, defs-string).  stops: [(offset, colour[, opacity])]."""
    gid = gid or uid("lg")
    u = ' gradientUnits="userSpaceOnUse"' if units == "user" else ""
    s = "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>'
                % (f(st[0]), st[1], f(st[2] if len(st) > 2 else 1)) for st in stops)
    return gid, ('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s'
                 '</linearGradient>' % (gid, f(x1), f(y1), f(x2), f(y2), u, s))


def rad_grad(stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None, gid=None):
    gid = gid or uid("rg")
    u = ' gradientUnits="userSpaceOnUse"' if units == "user" else ""
    fxy = ""
    if fx is not None:
        fxy = ' fx="%s" fy="%s"' % (f(fx), f(fy))
    s = "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>'
                % (f(st[0]), st[1], f(st[2] if len(st) > 2 else 1)) for st in stops)
    return gid, ('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s%s>%s'
                 '</radialGradient>' % (gid, f(cx), f(cy), f(r), fxy, u, s))


def defs(*items):
    return "<defs>%s</defs>" % "".join(items)


def blur_filter(std, fid=None, region=0.5):
    fid = fid or uid("bl")
    return fid, ('<filter id="%s" x="-%s" y="-%s" width="%s" height="%s">'
                 '<feGaussianBlur stdDeviation="%s"/></filter>'
                 % (fid, f(region), f(region), f(1 + 2 * region), f(1 + 2 * region), f(std)))


def clip(content, cid=None):
    cid = cid or uid("cp")
    if isinstance(content, list):
        content = "".join(content)
    return cid, '<clipPath id="%s">%s</clipPath>' % (cid, content)


def outlined(shapes, fill, line_col, lw, extra=""):
    """Draws a set of overlapping shapes as one outlined silhouette: the
    outline pass first, the fill pass on top, so inner overlaps show no seams."""
    if isinstance(shapes, list):
        shapes = "".join(shapes)
    return ('<g fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
            'stroke-linecap="round">%s</g><g fill="%s" %s>%s</g>'
            % (line_col, line_col, f(lw * 2), shapes, fill, extra, shapes))


# ---------------------------------------------------------------- colours

def hex2rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgb2hex(r, g_, b):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in (r, g_, b))


def mix(a, b, t):
    ra, ga, ba = hex2rgb(a)
    rb, gb, bb = hex2rgb(b)
    return rgb2hex(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


def darken(c, t):
    return mix(c, "#1a0f24", t)


def lighten(c, t):
    return mix(c, "#ffffff", t)


# ---------------------------------------------------------------- geometry

def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def rounded_star_path(cx, cy, r_out, r_in, n=5, rot=-90, round_=0.18):
    """A star with softened tips, drawn with quadratic curves."""
    p = star_points(cx, cy, r_out, r_in, n, rot)
    m = len(p)
    d = []
    for i in range(m):
        a, b, c = p[i - 1], p[i], p[(i + 1) % m]
        t = round_ if i % 2 == 0 else round_ * 0.5
        s = (b[0] + (a[0] - b[0]) * t, b[1] + (a[1] - b[1]) * t)
        e = (b[0] + (c[0] - b[0]) * t, b[1] + (c[1] - b[1]) * t)
        d.append(("M" if i == 0 else "L") + "%s,%s Q%s,%s %s,%s" % (
            f(s[0]), f(s[1]), f(b[0]), f(b[1]), f(e[0]), f(e[1])))
    return " ".join(d) + " Z"


def sparkle_path(cx, cy, r, thin=0.18):
    """Four-pointed twinkle."""
    k = r * thin
    return ("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z" % (
        f(cx), f(cy - r), f(cx + k), f(cy - k), f(cx + r), f(cy),
        f(cx + k), f(cy + k), f(cx), f(cy + r),
        f(cx - k), f(cy + k), f(cx - r), f(cy),
        f(cx - k), f(cy - k), f(cx), f(cy - r)))


def heart_path(cx, cy, s):
    return ("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z" % (
        f(cx), f(cy + s * 0.9),
        f(cx - s * 1.3), f(cy + s * 0.1), f(cx - s * 0.7), f(cy - s * 1.0), f(cx), f(cy - s * 0.35),
        f(cx + s * 0.7), f(cy - s * 1.0), f(cx + s * 1.3), f(cy + s * 0.1), f(cx), f(cy + s * 0.9)))


def tube(points, widths, cap_start=True):
    """Shapes (circles at joints, quads between) for a limb of varying width.
    Meant for `outlined`, which hides the inner seams."""
    out = []
    for i, ((x, y), w) in enumerate(zip(points, widths)):
        if i == 0 and not cap_start:
            continue
        out.append(circle(x, y, w / 2.0))
    for i in range(len(points) - 1):
        (x1, y1), (x2, y2) = points[i], points[i + 1]
        w1, w2 = widths[i] / 2.0, widths[i + 1] / 2.0
        dx, dy = x2 - x1, y2 - y1
        ln = math.hypot(dx, dy) or 1
        nx, ny = -dy / ln, dx / ln
        out.append(poly([(x1 + nx * w1, y1 + ny * w1), (x2 + nx * w2, y2 + ny * w2),
                         (x2 - nx * w2, y2 - ny * w2), (x1 - nx * w1, y1 - ny * w1)]))
    return out


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


class Rng:
    """Deterministic LCG so every build draws the same crowd, stars and dust."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def rand(self):
        self.s = (1103515245 * self.s + 12345) & 0x7FFFFFFF
        return self.s / float(0x7FFFFFFF)

    def uniform(self, a, b):
        return a + (b - a) * self.rand()

    def choice(self, seq):
        return seq[int(self.rand() * len(seq)) % len(seq)]
