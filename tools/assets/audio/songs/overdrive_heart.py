"""Overdrive Heart: fast punk rock in A minor at 176 BPM with a 132 BPM breakdown."""

from music import Song, P
from styles import power, triad, bass

INFO = dict(
    folder="overdrive_heart", id="example_song002", name="Overdrive Heart", artist="RODEZOVOD",
    album="First Encore", beatmaker="Encore Sound Team", lock_id="1_3",
    preview_bar=22, cover=dict(mood="blaze", colors=("#d7261e", "#ffb703", "#120307")),
)

# the fastest notes at this tempo (sixteenths, 85 ms) stay out of Pro
CHART = {0: dict(nps=1.1), 1: dict(nps=2.3), 2: dict(nps=3.9), 3: dict(gap=0.1, nps=6.0)}

RIFF = [
    "A4:2 A4:2 C5:2 A4:2 D5:2 A4:2 E5:2 D5:2",
    "C5:2 C5:2 A4:2 C5:2 F5:4 E5:2 C5:2",
    "G4:2 G4:2 C5:2 G4:2 D5:2 C5:2 E5:2 G5:2",
    "G5:4 F5:2 E5:2 D5:4 B4:4",
]
RIFF_END = "G5:2 A5:2 B5:2 D6:2 B5:8"
VERSE = [
    "E5:2 E5:2 E5:2 D5:2 C5:2 D5:2 E5:4",
    "r:4 E5:2 G5:2 E5:2 D5:2 C5:4",
    "C5:2 C5:2 C5:2 D5:2 C5:2 A4:2 F4:4",
    "G4:4 A4:2 B4:2 D5:8",
    "E5:2 E5:2 E5:2 D5:2 C5:2 D5:2 E5:2 G5:2",
    "A5:4 G5:2 E5:2 D5:4 C5:4",
    "C5:2 D5:2 C5:2 A4:2 C5:4 F5:4",
    "E5:4 D5:4 B4:8",
]
PRE = [
    "D5:2 F5:2 A5:2 F5:2 D5:4 F5:4",
    "C5:2 F5:2 A5:2 F5:2 C6:4 A5:4",
    "B5:2 A5:2 G5:2 D5:2 B5:4 G5:4",
    "G#5:8 B5:8",
]
CHORUS = [
    "A5:4 A5:2 G5:2 A5:4 C6:4",
    "B5:4 A5:2 G5:2 D5:4 G5:4",
    "E5:2 A5:2 E5:2 A5:2 C6:4 B5:2 A5:2",
    "G5:8 r:4 E5:2 G5:2",
    "A5:4 A5:2 G5:2 A5:4 C6:4",
    "D6:4 C6:2 B5:2 G5:4 B5:4",
    "G#5:4 E5:4 B5:4 G#5:4",
    "B5:12 r:4",
]
CHORUS_LAST = CHORUS[:7] + ["A5:16"]
SOLO = [
    "A5:2 C6:2 E6:2 C6:2 A5:2 C6:2 E6:2 G6:2",
    "F6:4 E6:2 C6:2 A5:4 F5:4",
    "G5:2 C6:2 E6:2 G6:2 F6:2 E6:2 D6:2 C6:2",
    "D6:4 B5:4 G5:4 D6:4",
    "E6:2 D6:2 C6:2 B5:2 C6:2 B5:2 A5:2 G5:2",
    "A5:4 C6:4 F6:8",
    "E6:2 G6:2 E6:2 C6:2 G5:2 C6:2 E6:2 G6:2",
    "G6:4 A6:4 B6:8",
]
BREAK = ["A5:16", "G5:16", "F5:16", "E5:8 G#5:8", "A5:8 C6:8", "B5:8 G5:8"]

CH_RIFF = "Am:4 F:4 C:4 G:4"
CH_VERSE = "Am:4 Am:4 F:4 G:4 Am:4 Am:4 F:4 G:4"
CH_PRE = "Dm:4 F:4 G:4 E:4"
CH_CHORUS = "F:4 G:4 Am:4 C:4 F:4 G:4 E:4 E:4"
CH_CHORUS_LAST = "F:4 G:4 Am:4 C:4 F:4 G:4 E:4 Am:4"
CH_BREAK = "Am:4 G:4 F:4 E:4 Am:4 G:4 F:4 E:4"

ROCK = dict(k="x.....x.x.......", s="....X.......X...", h="x.x.x.x.x.x.x.x.")
PUNK = dict(k="x...x...x...x...", s="..X...X...X...X.", r="x.x.x.x.x.x.x.x.")
CRASH = "X..............."


def compose():
    s = Song(INFO["name"], 176, seed=176)
    dr = s.part("drums", 9, 16, vol=114, reverb=24, role="drums")
    bs = s.part("bass", 1, 33, vol=108, reverb=8)
    g1 = s.part("guitar L", 2, 30, vol=80, pan=22, reverb=22)
    g2 = s.part("guitar R", 3, 30, vol=78, pan=106, reverb=22)
    lg = s.part("lead guitar", 4, 29, vol=112, pan=64, reverb=40, role="lead")
    ld = s.part("lead synth", 5, 80, vol=70, pan=58, reverb=45, chorus=40, role="lead")
    org = s.part("organ", 6, 17, vol=54, pan=80, reverb=50)

    def beat(bar, bars, pat, fill=None, crash_every=4):
        for b in range(bars):
            p = dict(pat)
            if b == bars - 1 and fill:
                p = dict(fill)
            if b % crash_every == 0:
                p["c"] = CRASH
            s.drums(dr, s.t(bar + b), 1, **p)

    def band(bar, bars, gtr="x-x-x-x-x-x-x-x-", bass_pat="r-r-r-r-r-r-r-r-", vel=100):
        s.follow(g1, s.t(bar), bars, gtr, power(), vel=vel)
        s.follow(g2, s.t(bar), bars, gtr, power(P("A2"), P("G#3")), vel=vel - 6)
        s.follow(bs, s.t(bar), bars, bass_pat, bass(), vel=vel + 2)

    t = 0
    t = s.chords.add(t, "Am:4 Am:4")          # 0-1
    t = s.chords.add(t, CH_RIFF + " " + CH_RIFF)  # 2-9
    t = s.chords.add(t, CH_VERSE)             # 10-17
    t = s.chords.add(t, CH_PRE)               # 18-21
    t = s.chords.add(t, CH_CHORUS)            # 22-29
    t = s.chords.add(t, CH_VERSE)             # 30-37
    t = s.chords.add(t, CH_PRE)               # 38-41
    t = s.chords.add(t, CH_CHORUS)            # 42-49
    t = s.chords.add(t, CH_BREAK)             # 50-57 at 132 BPM
    t = s.chords.add(t, CH_RIFF + " " + CH_RIFF)  # 58-65 solo
    t = s.chords.add(t, CH_CHORUS)            # 66-73
    t = s.chords.add(t, CH_CHORUS_LAST)       # 74-81
    t = s.chords.add(t, "Am:4 F:4 G:4 E:4 Am:4")  # 82-86

    s.tempo(50, 132)
    s.tempo(58, 176)

    s.section(0, 2, "roll", rest=True)
    s.section(2, 8, "riff", energy=0.85)
    s.section(10, 8, "verse 1", energy=0.8)
    s.section(18, 4, "pre 1", energy=0.95)
    s.section(22, 8, "chorus 1", energy=1.1)
    s.section(30, 8, "verse 2", energy=0.85)
    s.section(38, 4, "pre 2", energy=1.0)
    s.section(42, 8, "chorus 2", energy=1.1)
    s.section(50, 6, "breakdown", energy=0.9)
    s.section(56, 2, "build", energy=0.8, flick=True)
    s.section(58, 6, "solo", energy=1.05)
    s.section(64, 2, "solo climb", energy=0.8, flick=True)
    s.section(66, 16, "last chorus", energy=1.2)
    s.section(82, 5, "outro", energy=0.8)

    # bars 0-1: a tom roll rising under a ringing chord
    s.drums(dr, s.t(0), 2, t5="x.x.x.x.x.x.x.x.", t3="................x.x.x.x.........",
            t1="........................x.x.x.x.", k="x...............x...............")
    s.follow(g1, s.t(0), 2, "X-------------------------------", power(), vel=100)
    s.follow(g2, s.t(0), 2, "X-------------------------------", power(P("A2"), P("G#3")), vel=90)

    s.bars(lg, 2, RIFF + RIFF[:3] + [RIFF_END], vel=100)
    beat(2, 8, ROCK, dict(k="x.......", s="....x...XxXxXXXX"))
    band(2, 8)

    def verse(bar):
        s.bars(ld, bar, VERSE, vel=96)
        beat(bar, 8, ROCK, dict(k="x.....x.", s="....x.......xxxx"), crash_every=8)
        band(bar, 8, gtr="x.x.x.x.x.x.x.x.", vel=90)

    def pre(bar):
        s.bars(ld, bar, PRE, vel=100)
        s.bars(lg, bar, [l for l in PRE], vel=70, tr=-12)
        beat(bar, 4, dict(k="x.......x.......", s="....X.......X...", oh="x.x.x.x.x.x.x.x."),
             dict(k="x...x...x...x...", s="x.x.x.x.XxXxXXXX"))
        band(bar, 4, gtr="x---x---x---x---")
        s.follow(org, s.t(bar), 4, "x---------------", triad(67, 4), vel=80)

    def chorus(bar, lines=CHORUS):
        s.bars(ld, bar, lines, vel=106)
        s.bars(lg, bar, lines, vel=78, tr=-12)
        beat(bar, 8, PUNK, dict(k="x...x...", s="..X...X.XxXxXXXX"))
        band(bar, 8, bass_pat="r-r-r-r-o-r-r-r-", vel=104)
        s.follow(org, s.t(bar), 8, "x-------x-------", triad(69, 4), vel=84)

    verse(10)
    pre(18)
    chorus(22)
    verse(30)
    pre(38)
    chorus(42)

    # breakdown at 132: half-time, heavy chugs, long lead notes
    s.bars(ld, 50, BREAK, vel=100)
    for b in range(6):
        s.drums(dr, s.t(50 + b), 1, k="x..x..x.....x...", s="........X.......", ch="x...x...x...x...",
                **({"c": CRASH} if b % 4 == 0 else {}))
    s.follow(g1, s.t(50), 6, "x.x.x...x.x.x...", power(), vel=104)
    s.follow(g2, s.t(50), 6, "x.x.x...x.x.x...", power(P("A2"), P("G#3")), vel=98)
    s.follow(bs, s.t(50), 6, "r.r.r...r.r.r...", bass(), vel=106)
    s.follow(org, s.t(50), 6, "x---------------", triad(64, 4), vel=80)
    # the build: one hit a beat, every beat a flick
    s.drums(dr, s.t(56), 2, k="x...x...x...x...", s="X...X...X...X...", c="X...X...X...X...",
            t1="................" "............x...", t3="................" "..............x.")
    s.follow(g1, s.t(56), 2, "X--.X--.X--.X--.", power(), vel=106)
    s.follow(g2, s.t(56), 2, "X--.X--.X--.X--.", power(P("A2"), P("G#3")), vel=100)
    s.follow(bs, s.t(56), 2, "R--.R--.R--.R--.", bass(), vel=108)

    # solo back at full speed
    s.bars(lg, 58, SOLO, vel=104)
    beat(58, 8, PUNK, dict(k="x...x...", s="..X...X.XxXxXXXX"))
    band(58, 8, vel=98)
    chorus(66)
    chorus(74, CHORUS_LAST)

    # outro: the riff once more, then the last chord
    s.bars(lg, 82, RIFF[:3] + ["E5:4 G#5:4 B5:8"], vel=104)
    beat(82, 4, ROCK, dict(k="x.x.x.x.", s="....x...XXXXXXXX"))
    band(82, 4)
    s.drums(dr, s.t(86), 1, c="X...............", k="X...............", c2="X...............")
    s.follow(g1, s.t(86), 1, "X---------------", power(), vel=110)
    s.follow(g2, s.t(86), 1, "X---------------", power(P("A2"), P("G#3")), vel=104)
    s.follow(bs, s.t(86), 1, "R---------------", bass(), vel=110)
    s.mel(ld, s.t(86), "A5:16", vel=104)
    return s
