"""A guitar solo over the band in E minor, played on stage in a story chapter."""

from music import P
from styles import power, bass

TITLE = "Solo 1"
BPM = 140
TAIL = 3.0

CHORDS = "Em:4 C:4 D:4 Em:4 Em:4 C:4 D:4 B7:4 Em:4"
SOLO = ["E5:2 G5:2 B5:2 E6:2 D6:2 B5:2 A5:2 G5:2",
        "G5:4 E5:4 C6:6 B5:2",
        "A5:2 F#5:2 D5:2 F#5:2 A5:2 D6:2 C6:2 A5:2",
        "B5:12 r:2 E6:1 F#6:1",
        "G6:2 F#6:2 E6:2 D6:2 E6:2 D6:2 B5:2 G5:2",
        "A5:4 C6:4 E6:8",
        "F#6:2 E6:2 D6:2 C6:2 D6:2 C6:2 A5:2 F#5:2",
        "D#6:8 B5:4 F#6:4",
        "E6:16"]


def setup(s):
    s.p = dict(
        lead=s.part("lead guitar", 0, 29, vol=118, pan=64, reverb=55),
        g1=s.part("rhythm L", 1, 30, vol=76, pan=24, reverb=25),
        g2=s.part("rhythm R", 2, 30, vol=74, pan=104, reverb=25),
        bass=s.part("bass", 3, 34, vol=104, reverb=10),
        drums=s.part("drums", 9, 16, vol=110, reverb=30),
    )


def compose(s, at):
    p = s.p
    s.chords.add(s.t(at), CHORDS)
    s.bars(p["lead"], at, SOLO, vel=108)
    s.follow(p["g1"], s.t(at), 8, "x-x-x-x-x-x-x-x-", power(), vel=92)
    s.follow(p["g2"], s.t(at), 8, "x-x-x-x-x-x-x-x-", power(P("A2"), P("G#3")), vel=88)
    s.follow(p["bass"], s.t(at), 8, "r-r-r-r-r-r-r-o-", bass(), vel=100)
    for b in range(8):
        pat = dict(k="x.....x.x.....x.", s="....X.......X...", h="x.x.x.x.x.x.x.x.")
        if b in (0, 4):
            pat["c"] = "X"
        if b == 7:
            pat = dict(k="x.......", s="....x...XxXxXXXX")
        s.drums(p["drums"], s.t(at + b), 1, **pat)
    s.follow(p["g1"], s.t(at + 8), 1, "X---------------", power(), vel=104)
    s.follow(p["g2"], s.t(at + 8), 1, "X---------------", power(P("A2"), P("G#3")), vel=100)
    s.follow(p["bass"], s.t(at + 8), 1, "R---------------", bass(), vel=106)
    s.drums(p["drums"], s.t(at + 8), 1, c="X", k="X", c2="X")
