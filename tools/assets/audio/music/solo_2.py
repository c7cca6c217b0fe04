"""A brighter, faster solo in A major with an organ under it, for the last chapter."""

from styles import power, triad, bass

TITLE = "Solo 2"
BPM = 160
TAIL = 3.0

CHORDS = "A:4 E:4 F#m:4 D:4 A:4 E:4 D:4 E:4 A:4"
SOLO = ["C#6:2 E6:2 A6:4 G#6:2 E6:2 C#6:4",
        "B5:2 E6:2 G#6:4 F#6:2 E6:2 B5:4",
        "A5:2 C#6:2 F#6:4 E6:2 C#6:2 A5:4",
        "F#5:2 A5:2 D6:4 C#6:2 D6:2 F#6:4",
        "E6:2 C#6:2 A5:2 C#6:2 E6:2 A6:2 G#6:2 F#6:2",
        "G#6:4 E6:4 B5:4 G#6:4",
        "F#6:2 E6:2 D6:2 C#6:2 B5:2 A5:2 F#5:2 D6:2",
        "E6:4 G#6:4 B6:8",
        "A6:16"]


def setup(s):
    s.p = dict(
        lead=s.part("lead guitar", 0, 29, vol=118, pan=60, reverb=55),
        harm=s.part("lead harmony", 5, 30, vol=72, pan=80, reverb=55),
        g1=s.part("rhythm L", 1, 30, vol=74, pan=24, reverb=25),
        org=s.part("organ", 2, 17, vol=70, pan=100, reverb=50),
        bass=s.part("bass", 3, 33, vol=104, reverb=10),
        drums=s.part("drums", 9, 16, vol=110, reverb=30),
    )


def compose(s, at):
    p = s.p
    s.chords.add(s.t(at), CHORDS)
    s.bars(p["lead"], at, SOLO, vel=108)
    s.bars(p["harm"], at, SOLO, vel=80, tr=-12)
    s.follow(p["g1"], s.t(at), 8, "x-x-x-x-x-x-x-x-", power(), vel=90)
    s.follow(p["org"], s.t(at), 8, "x-------x-------", triad(64, 4), vel=78)
    s.follow(p["bass"], s.t(at), 8, "r-r-r-r-o-r-r-r-", bass(), vel=100)
    for b in range(8):
        pat = dict(k="x...x...x...x...", s="..X...X...X...X.", r="x.x.x.x.x.x.x.x.")
        if b in (0, 4):
            pat["c"] = "X"
        if b == 7:
            pat = dict(k="x...x...", s="..X...X.XxXxXXXX")
        s.drums(p["drums"], s.t(at + b), 1, **pat)
    s.follow(p["g1"], s.t(at + 8), 1, "X---------------", power(), vel=104)
    s.follow(p["org"], s.t(at + 8), 1, "X---------------", triad(64, 4), vel=90)
    s.follow(p["bass"], s.t(at + 8), 1, "R---------------", bass(), vel=106)
    s.drums(p["drums"], s.t(at + 8), 1, c="X", k="X", c2="X")
