"""Neon Boulevard: city-pop funk in D major at 112 BPM, alto sax lead and a brass riff."""

from music import Song, P
from styles import triad, bass

INFO = dict(
    folder="neon_boulevard", id="example_song001", name="Neon Boulevard", artist="RODEZOVOD",
    album="Night Drive Sessions", beatmaker="Encore Sound Team", lock_id="no_id",
    preview_bar=17, cover=dict(mood="neon", colors=("#3b0a57", "#ff5fa2", "#0b1d4f")),
)

RIFF = [
    "B4:2 D5:2 r:2 F#5:2 r:2 E5:1 F#5:1 D5:2 B4:2",
    "A4:2 C#5:2 r:2 E5:2 r:2 D5:1 E5:1 C#5:2 A4:2",
    "G4:2 B4:2 r:2 D5:2 r:2 C#5:1 D5:1 B4:2 G4:2",
    "A4:2 D5:2 E5:2 G5:2 r:2 E5:2 C#5:4",
]
VERSE = [
    "r:2 F#5:2 A5:2 F#5:2 E5:2 D5:2 B4:4",
    "r:2 C#5:2 E5:2 A#4:2 C#5:6 r:2",
    "r:2 D5:2 F#5:2 A5:2 B5:3 A5:1 F#5:4",
    "E5:2 C5:2 A4:4 F#4:2 A4:2 C5:4",
    "r:2 F#5:2 A5:2 F#5:2 E5:2 D5:2 B4:2 D5:2",
    "E5:2 C#5:2 A#4:2 F#4:2 C#5:8",
    "r:2 B4:2 D5:2 F#5:2 E5:2 D5:2 C#5:2 D5:2",
    "B4:12 r:4",
]
PRE = [
    "G5:2 F#5:2 E5:2 D5:2 E5:4 B4:4",
    "A5:2 G5:2 F#5:2 E5:2 F#5:4 C#5:4",
    "B5:2 A5:2 G5:2 F#5:2 G5:4 D5:4",
    "E5:4 F#5:2 G5:2 A5:8",
]
CHORUS = [
    "F#5:3 E5:1 F#5:2 A5:4 F#5:2 E5:2 D5:2",
    "C#5:2 E5:2 C#5:2 A4:2 r:2 D#5:2 F#5:2 A5:2",
    "G5:6 F#5:2 E5:2 D5:2 E5:4",
    "C#5:8 r:4 A4:2 C#5:2",
    "F#5:3 E5:1 F#5:2 A5:4 B5:2 A5:2 F#5:2",
    "E5:2 F#5:2 E5:2 C#5:2 D#5:2 F#5:2 B5:4",
    "A5:4 G5:2 F#5:2 E5:4 C#5:4",
    "D5:12 r:4",
]
SOLO = [
    "F#5:2 A5:2 B5:2 D6:2 C#6:1 B5:1 A5:2 F#5:4",
    "r:2 G5:1 A5:1 B5:2 G5:2 E5:2 D5:2 E5:4",
    "C#6:2 B5:1 A5:1 G5:2 E5:2 C#5:2 E5:2 G5:2 A5:2",
    "F#5:12 r:2 A5:1 B5:1",
    "D6:3 B5:1 A5:2 F#5:2 G5:2 A5:2 B5:4",
    "A#5:2 C#6:2 A#5:2 F#5:2 E5:2 C#5:2 A#4:4",
    "B4:2 D5:2 F#5:2 A5:2 G#5:2 B5:2 D6:4",
]

# a groove to settle into: a little lighter than the other songs
CHART = {0: dict(nps=0.9), 1: dict(nps=1.8), 2: dict(nps=3.1), 3: dict(nps=4.7)}

CH_RIFF = "Gmaj7:4 F#m7:4 Em7:4 A7sus4:2 A7:2"
CH_VERSE = "Gmaj7:4 F#7:4 Bm7:4 Am7:2 D7:2 Gmaj7:4 F#7:4 Bm7:4 Bm7:4"
CH_PRE = "Em7:4 F#m7:4 Gmaj7:4 A7sus4:2 A7:2"
CH_CHORUS = "Dmaj7:4 F#m7:2 B7:2 Em7:4 A7:4 Dmaj7:4 F#m7:2 B7:2 Em7:2 A7:2 Dmaj7:4"
CH_SOLO = "Bm7:4 Em7:4 A7:4 Dmaj7:4 Gmaj7:4 F#7:4 Bm7:2 E7:2 A7sus4:2 A7:2"

GROOVE = dict(k="x.....x...x..x..", s="....X..g....X..g", h="xoxoxoxoxoxoxoxo")
VERSE_BEAT = dict(k="x.....x...x.....", s="....x.......x..g", h="x.x.x.x.x.x.x.o.")
CHORUS_BEAT = dict(k="x.....x...x..x..", s="....X..g....X..g", cl="....x.......x...",
                   h="xoxoxoxoxoxoxo..", oh="..............x.")
CRASH = "X..............."


def compose():
    s = Song(INFO["name"], 112, seed=112)
    dr = s.part("drums", 9, 8, vol=127, reverb=30, role="drums")
    bs = s.part("slap bass", 1, 36, vol=104, reverb=8, role="bass")
    ep = s.part("e-piano", 2, 4, vol=70, pan=44, reverb=45, chorus=50)
    gt = s.part("funk guitar", 3, 27, vol=92, pan=96, reverb=30, role="stab")
    br = s.part("brass", 4, 61, vol=112, pan=70, reverb=45, role="lead")
    pad = s.part("strings", 5, 49, vol=58, pan=64, reverb=70)
    sax = s.part("alto sax", 6, 65, vol=127, pan=58, reverb=50, role="lead")
    bells = s.part("vibes", 7, 11, vol=110, pan=84, reverb=60)

    t = 0
    t = s.chords.add(t, "A7sus4:4")          # 0 pickup bar
    t = s.chords.add(t, CH_RIFF)             # 1-4
    t = s.chords.add(t, CH_VERSE)            # 5-12
    t = s.chords.add(t, CH_PRE)              # 13-16
    t = s.chords.add(t, CH_CHORUS)           # 17-24
    t = s.chords.add(t, CH_RIFF)             # 25-28
    t = s.chords.add(t, CH_VERSE)            # 29-36
    t = s.chords.add(t, CH_PRE)              # 37-40
    t = s.chords.add(t, CH_CHORUS)           # 41-48
    t = s.chords.add(t, CH_SOLO)             # 49-56
    t = s.chords.add(t, CH_CHORUS)           # 57-64
    t = s.chords.add(t, CH_RIFF)             # 65-68
    t = s.chords.add(t, "Dmaj9:4")           # 69

    s.section(0, 1, "pickup", rest=True)
    s.section(1, 4, "intro", energy=0.85)
    s.section(5, 8, "verse 1", energy=0.8)
    s.section(13, 4, "pre 1", energy=0.9)
    s.section(17, 8, "chorus 1", energy=1.15)
    s.section(25, 4, "interlude", energy=0.9)
    s.section(29, 8, "verse 2", energy=0.85)
    s.section(37, 4, "pre 2", energy=0.95)
    s.section(41, 8, "chorus 2", energy=1.15)
    s.section(49, 7, "solo", energy=1.1)
    s.section(56, 1, "hits", energy=0.8, flick=True)
    s.section(57, 8, "last chorus", energy=1.25)
    s.section(65, 3, "outro", energy=0.9)
    s.section(68, 1, "last hits", energy=0.8, flick=True)
    s.section(69, 1, "end", energy=0.6)

    def riff(bar, last_bar_hits=False):
        s.bars(br, bar, RIFF[:3] + (["A4:4 A4:4 A4:4 A4:4"] if last_bar_hits else RIFF[3:]), vel=100)
        s.bars(br, bar, RIFF[:3] + (["A4:4 A4:4 A4:4 A4:4"] if last_bar_hits else RIFF[3:]), vel=84, tr=-12)
        for b in range(4):
            pat = dict(GROOVE)
            if b == 0:
                pat["c"] = CRASH
            if b == 3:
                pat = dict(k="x.....x...x.....", s="....X.......XxXX", h="xoxoxoxoxoxo....")
            if b == 3 and last_bar_hits:
                pat = dict(k="x...x...x...x...", s="X...X...X...X...", c="X...X...X...X...")
            s.drums(dr, s.t(bar + b), 1, **pat)
        s.follow(bs, s.t(bar), 4, "R..o..r.r..o.ro.", bass(P("E1"), P("D#2")), vel=100)
        s.follow(ep, s.t(bar), 4, "x-.x-..x-.x-..x.", triad(64, 4), vel=80)
        s.follow(gt, s.t(bar), 4, "..x...x...x...x.", triad(72, 3), vel=76)

    def verse(bar):
        s.bars(sax, bar, VERSE, vel=92)
        for b in range(8):
            pat = dict(VERSE_BEAT)
            if b == 0:
                pat["c"] = CRASH
            if b == 7:
                pat = dict(k="x.....x.........", s="....x.......x.xx", h="x.x.x.x.x.x.....")
            s.drums(dr, s.t(bar + b), 1, **pat)
        s.follow(bs, s.t(bar), 8, "r--.r.o..r..r.o.", bass(), vel=94)
        s.follow(ep, s.t(bar), 8, "x--.x-....x--...", triad(62, 4), vel=76)
        s.follow(gt, s.t(bar), 8, "....x.......x...", triad(72, 3), vel=66)
        s.follow(bells, s.t(bar), 8, "x-------........", triad(76, 3), vel=84)

    def pre(bar):
        s.bars(sax, bar, PRE, vel=96)
        for b in range(4):
            pat = dict(k="x.....x.x.......", s="....x.......x...", h="x.x.x.x.x.x.x.x.", oh="..............x.")
            if b == 3:
                pat = dict(k="x...x...x...x...", s="x.x.x.x.XxXxXXXX")
            s.drums(dr, s.t(bar + b), 1, **pat)
        s.follow(bs, s.t(bar), 4, "r-r-r-r-r-r-r-r-", bass(), vel=96)
        s.follow(ep, s.t(bar), 4, "x---x---x---x---", triad(64, 4), vel=78)
        s.follow(pad, s.t(bar), 4, "x---------------", triad(67, 4), vel=70)

    def chorus(bar, lines=CHORUS):
        s.bars(sax, bar, lines, vel=104)
        for b in range(8):
            pat = dict(CHORUS_BEAT)
            if b in (0, 4):
                pat["c"] = CRASH
            if b == 7:
                pat = dict(k="x.....x.........", s="....X...XxXxXXXX", h="xoxoxoxo........")
            s.drums(dr, s.t(bar + b), 1, **pat)
        s.follow(bs, s.t(bar), 8, "R..o..r.r..o.ro.", bass(), vel=102)
        s.follow(ep, s.t(bar), 8, "x-.x-..x-.x-..x.", triad(64, 4), vel=80)
        s.follow(gt, s.t(bar), 8, "..x...x...x...x.", triad(72, 3), vel=78)
        s.follow(pad, s.t(bar), 8, "x-------x-------", triad(69, 4), vel=72)
        # brass answers the sax at the ends of the phrases
        for b in (3, 7):
            s.follow(br, s.t(bar + b) + 2 * 480, 1, "x.x.............", triad(70, 3), vel=96)

    # pickup bar: a drum fill and a bass slide into the riff
    s.drums(dr, 0, 1, t1="........x.x.....", t3="............x.x.", s="....g.g.........", k="x...............")
    s.mel(bs, s.t(0, 3), "E2:1 F#2:1 G#2:1 A2:1", vel=96)
    riff(1)
    verse(5)
    pre(13)
    chorus(17)
    riff(25)
    verse(29)
    pre(37)
    chorus(41)
    # solo over the band, then four hits
    s.bars(sax, 49, SOLO, vel=104)
    for b in range(7):
        pat = dict(CHORUS_BEAT)
        if b in (0, 4):
            pat["c"] = CRASH
        s.drums(dr, s.t(49 + b), 1, **pat)
    s.follow(bs, s.t(49), 7, "R..o..r.r..o.ro.", bass(), vel=102)
    s.follow(ep, s.t(49), 7, "x-.x-..x-.x-..x.", triad(64, 4), vel=80)
    s.follow(gt, s.t(49), 7, "..x...x...x...x.", triad(72, 3), vel=78)
    s.drums(dr, s.t(56), 1, k="x...x...x...x...", s="X...X...X...X...", c="X...X...X...X...")
    s.follow(br, s.t(56), 1, "X--.X--.X--.X--.", triad(70, 3), vel=108)
    s.follow(bs, s.t(56), 1, "R--.R--.R--.R--.", bass(), vel=108)
    chorus(57)
    riff(65, last_bar_hits=True)
    # final chord
    s.drums(dr, s.t(69), 1, c="X...............", k="X...............")
    s.follow(br, s.t(69), 1, "X---------------", triad(70, 4), vel=104)
    s.follow(ep, s.t(69), 1, "X---------------", triad(64, 5), vel=90)
    s.follow(pad, s.t(69), 1, "X---------------", triad(69, 4), vel=80)
    s.follow(bs, s.t(69), 1, "R---------------", bass(), vel=104)
    s.mel(sax, s.t(69), "A5:16", vel=100)
    return s
