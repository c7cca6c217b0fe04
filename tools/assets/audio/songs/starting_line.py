"""Starting Line: bright pop-rock in E major at 150 BPM, last chorus a semitone up."""

from music import Song, transpose
from styles import power, triad, bass

INFO = dict(
    folder="starting_line", id="example_song000", name="Starting Line", artist="RODEZOVOD",
    album="First Encore", beatmaker="Encore Sound Team", lock_id="no_id",
    preview_bar=22, cover=dict(mood="sunrise", colors=("#ff7a18", "#ffd23f", "#2b1055")),
)

INTRO_HOOK = [
    "B4:2 E5:2 B4:2 F#5:2 B4:2 G#5:2 F#5:2 E5:2",
    "D#5:2 B4:2 D#5:2 F#5:4 D#5:2 B4:2 C#5:2",
    "E5:2 C#5:2 E5:2 G#5:4 F#5:2 E5:2 C#5:2",
    "E5:6 C#5:2 B4:4 A4:4",
]
INTRO_HOOK_END = "E5:2 F#5:2 G#5:2 A5:2 B5:8"

VERSE = [
    "r:4 G#4:2 G#4:2 G#4:2 B4:2 C#5:4",
    "C#5:2 B4:2 A4:4 r:4 E4:2 F#4:2",
    "G#4:2 G#4:2 G#4:2 A4:2 B4:4 G#4:2 E4:2",
    "F#4:8 r:4 D#4:2 E4:2",
    "r:4 G#4:2 G#4:2 B4:2 C#5:2 E5:4",
    "E5:2 C#5:2 B4:4 A4:2 B4:2 C#5:4",
    "B4:2 G#4:2 E4:4 G#4:2 A4:2 B4:4",
    "B4:8 r:8",
]

PRE = [
    "A4:2 A4:2 A4:2 B4:2 C#5:4 A4:4",
    "B4:2 B4:2 B4:2 C#5:2 D#5:4 B4:4",
    "C#5:2 C#5:2 C#5:2 D#5:2 E5:4 F#5:4",
    "F#5:8 D#5:4 B4:4",
]

CHORUS = [
    "r:2 E5:2 E5:2 F#5:2 G#5:4 F#5:2 E5:2",
    "D#5:4 B4:4 r:4 B4:2 C#5:2",
    "E5:2 E5:2 F#5:2 G#5:2 B5:4 G#5:2 F#5:2",
    "E5:8 r:4 C#5:2 E5:2",
    "G#5:4 F#5:2 E5:2 F#5:4 E5:2 D#5:2",
    "D#5:4 E5:2 F#5:2 F#5:8",
    "r:2 C#5:2 E5:2 C#5:2 A5:4 G#5:2 F#5:2",
    "F#5:12 r:4",
]
CHORUS_END = [
    "A5:4 G#5:2 F#5:2 E5:4 C#5:4",
    "D#5:2 E5:2 F#5:4 B4:4 D#5:4",
    "E5:16",
    "r:8 G#4:2 B4:2 E5:2 F#5:2",
]

BRIDGE = [
    "C#5:8 E5:8", "D#5:12 B4:4", "B4:8 D#5:8", "E5:16", "E5:8 F#5:8", "F#5:12 D#5:4",
]

CH_INTRO = "E:4 B:4 C#m:4 A:4"
CH_VERSE = "C#m:4 A:4 E:4 B:4"
CH_PRE = "F#m:4 G#m:4 A:4 B:4"
CH_CHORUS = "E:4 B:4 C#m:4 A:4 E:4 B:4 A:4 B:4 E:4 B:4 C#m:4 A:4 F#m:4 B:4 E:4 E:4"
CH_BRIDGE = "A:4 B:4 G#m:4 C#m:4 A:4 B:4 Bsus4:4 B:4"

ROCK = dict(k="x.....x.x.....x.", s="....X.......X...", h="x.x.x.x.x.x.x.x.")
# the chorus adds a tambourine on the off-beats, bright enough to cut through the guitars
ROCK_TAM = dict(ROCK, tam="..x...x...x...x.")
VERSE_BEAT = dict(k="x.....x...x.....", s="....x.......x...", h="o.o.o.o.o.o.o.o.")
FILL_SN = dict(k="x.......", s="........xxXxXXXX")
FILL_TOM = dict(k="x.......x.......", s="....x...........", t1="........xx......",
                t3="..........xx....", t5="............xx..")
CRASH = "X..............."


def compose():
    s = Song(INFO["name"], 150, seed=150)
    dr = s.part("drums", 9, 16, vol=112, reverb=28, role="drums")
    bs = s.part("bass", 1, 34, vol=108, pan=64, reverb=10)
    g1 = s.part("guitar L", 2, 30, vol=78, pan=28, reverb=25)
    g2 = s.part("guitar R", 3, 29, vol=74, pan=100, reverb=30)
    pad = s.part("strings", 4, 48, vol=76, pan=64, reverb=60)
    pno = s.part("piano", 5, 0, vol=112, pan=80, reverb=40)
    ld = s.part("lead", 6, 81, vol=66, pan=60, reverb=52, chorus=30, role="lead")
    ld2 = s.part("lead double", 7, 29, vol=70, pan=70, reverb=45)

    def lead(bar, lines, tr=0, vel=100):
        s.bars(ld, bar, lines, vel=vel, tr=tr)
        s.bars(ld2, bar, lines, vel=vel - 20, tr=tr - 12)

    def beat(bar, bars, pat, fill=None, crash=True):
        for b in range(bars):
            last = b == bars - 1
            p = dict(pat)
            if last and fill:
                p = dict(fill)
                p.setdefault("h", pat.get("h", "")[:8] + "........")
            if b == 0 and crash:
                p["c"] = CRASH
            s.drums(dr, s.t(bar + b), 1, **p)

    # --- harmony ----------------------------------------------------------
    t = 0
    t = s.chords.add(t, "E:4 E:4")                 # bars 0-1 riff alone
    t = s.chords.add(t, CH_INTRO + " " + CH_INTRO)  # 2-9
    t = s.chords.add(t, CH_VERSE + " " + CH_VERSE)  # 10-17
    t = s.chords.add(t, CH_PRE)                   # 18-21
    t = s.chords.add(t, CH_CHORUS)                # 22-37
    t = s.chords.add(t, CH_INTRO)                 # 38-41
    t = s.chords.add(t, CH_VERSE + " " + CH_VERSE)  # 42-49
    t = s.chords.add(t, CH_PRE)                   # 50-53
    t = s.chords.add(t, CH_CHORUS)                # 54-69
    t = s.chords.add(t, CH_BRIDGE)                # 70-77
    up = transpose(CH_CHORUS, 1, flats=True)
    t = s.chords.add(t, up)                       # 78-93
    t = s.chords.add(t, "Bb:4 C:4 Dm:4 C:4 F:4")  # 94-98

    # --- sections (what the chart follows) ---------------------------------
    s.section(0, 2, "count-in", rest=True)
    s.section(2, 8, "intro", energy=0.85)
    s.section(10, 8, "verse 1", energy=0.75)
    s.section(18, 4, "pre 1", energy=0.9)
    s.section(22, 16, "chorus 1", energy=1.15)
    s.section(38, 2, "interlude", energy=0.9)
    s.section(40, 2, "interlude hook", energy=0.8, flick=True)
    s.section(42, 8, "verse 2", energy=0.8)
    s.section(50, 4, "pre 2", energy=0.95)
    s.section(54, 16, "chorus 2", energy=1.15)
    s.section(70, 6, "bridge", energy=0.7)
    s.section(76, 2, "break", energy=0.8, flick=True)
    s.section(78, 16, "last chorus", energy=1.25)
    s.section(94, 5, "outro", energy=0.8)

    # --- bars 0-1: the riff alone with a hi-hat count --------------------------
    s.follow(g1, s.t(0), 2, "x-x-x-x-x-..x-x-", power(), vel=92)
    s.drums(dr, s.t(0), 2, h="x...x...x...x...", k="................" "........", s="................" "............XXXX")
    # --- intro with the hook -------------------------------------------------
    lead(2, INTRO_HOOK + INTRO_HOOK[:3] + [INTRO_HOOK_END])
    beat(2, 4, ROCK, FILL_SN)
    beat(6, 4, ROCK, FILL_TOM)
    s.follow(g1, s.t(2), 8, "X-x-x-x-x-x-x-x-", power(), vel=96)
    s.follow(g2, s.t(2), 8, "X---------x-x---", triad(60), vel=80)
    s.follow(bs, s.t(2), 8, "r-r-r-r-r-r-r-o-", bass(), vel=100)

    def verse(bar):
        lead(bar, VERSE, vel=94)
        beat(bar, 4, VERSE_BEAT, None)
        beat(bar + 4, 4, VERSE_BEAT, dict(k="x.....x.", s="....x.......xxxx"), crash=False)
        s.follow(g1, s.t(bar), 8, "x.x.x.x.x.x.x.x.", power(octave=False), vel=78)
        s.follow(pno, s.t(bar), 8, "x-------..x-x---", triad(64), vel=72)
        s.follow(bs, s.t(bar), 8, "r-r-r-r-r-..r-r-", bass(), vel=96)

    def pre(bar):
        lead(bar, PRE, vel=98)
        for b in range(3):
            s.drums(dr, s.t(bar + b), 1, k="x.......x.x.....", s="....x.......x...", oh="x.x.x.x.x.x.x.x.",
                    **({"c": CRASH} if b == 0 else {}))
        s.drums(dr, s.t(bar + 3), 1, k="x...x...x...x...", s="x.x.x.x.XxXxXXXX")
        s.follow(g1, s.t(bar), 4, "x-x-x-x-x-x-x-x-", power(), vel=90)
        s.follow(g2, s.t(bar), 4, "x-------x-------", triad(62), vel=78)
        s.follow(pad, s.t(bar), 4, "x---------------", triad(67, 4), vel=70)
        s.follow(bs, s.t(bar), 4, "r-r-r-r-r-r-r-r-", bass(), vel=100)

    def chorus(bar, tr=0):
        lead(bar, CHORUS + CHORUS[:4] + CHORUS_END, tr=tr, vel=104)
        beat(bar, 4, ROCK_TAM, FILL_SN)
        beat(bar + 4, 4, ROCK_TAM, FILL_TOM)
        beat(bar + 8, 4, ROCK_TAM, FILL_SN)
        beat(bar + 12, 4, ROCK_TAM, dict(k="x.......", s="....x...XXxxXXxx", c=CRASH))
        s.follow(g1, s.t(bar), 16, "X-x-x-x-x-x-x-x-", power(), vel=100)
        s.follow(g2, s.t(bar), 16, "X-------x---x---", triad(62), vel=84)
        s.follow(pad, s.t(bar), 16, "x---------------", triad(69, 4), vel=76)
        s.follow(bs, s.t(bar), 16, "r-r-r-o-r-r-r-o-", bass(), vel=104)

    verse(10)
    pre(18)
    chorus(22)
    # interlude: hook again over the band
    lead(38, INTRO_HOOK)
    beat(38, 4, ROCK, FILL_TOM)
    s.follow(g1, s.t(38), 4, "X-x-x-x-x-x-x-x-", power(), vel=96)
    s.follow(g2, s.t(38), 4, "X---------x-x---", triad(60), vel=80)
    s.follow(bs, s.t(38), 4, "r-r-r-r-r-r-r-o-", bass(), vel=100)
    verse(42)
    pre(50)
    chorus(54)

    # bridge: half-time, long notes, then the stop-time break
    lead(70, BRIDGE, vel=98)
    for b in range(6):
        s.drums(dr, s.t(70 + b), 1, k="x.........x.....", s="........X.......", r="x...x...x...x...",
                **({"c": CRASH} if b in (0, 4) else {}))
    s.follow(g2, s.t(70), 6, "X---------------", triad(62), vel=80)
    s.follow(pad, s.t(70), 6, "x---------------", triad(67, 4), vel=72)
    s.follow(bs, s.t(70), 6, "r-------r---r---", bass(), vel=96)
    s.follow(pno, s.t(70), 6, "x-x-x-x-x-x-x-x-", triad(72), vel=60)
    # break: band hits on every beat, then a snare build
    s.drums(dr, s.t(76), 1, c="X...X...X...X...", k="x...x...x...x...", s="X...X...X...X...")
    s.drums(dr, s.t(77), 1, c="X...X...X...X...", k="x...x...x...x...", s="X...X...X...XxXx")
    s.follow(g1, s.t(76), 2, "X--.X--.X--.X--.", power(), vel=104)
    s.follow(bs, s.t(76), 2, "R--.R--.R--.R--.", bass(), vel=108)

    chorus(78, tr=1)
    # outro in F and the final chord
    lead(94, ["D5:8 F5:8", "E5:8 G5:8", "A5:16", "G5:4 A5:4 C6:8", "F5:16"], vel=102)
    beat(94, 4, ROCK, dict(k="x.x.x.x.", s="....x...XXXXXXXX"))
    s.drums(dr, s.t(98), 1, c="X...............", k="X...............", c2="X...............")
    s.follow(g1, s.t(94), 4, "X-x-x-x-x-x-x-x-", power(), vel=100)
    s.follow(g2, s.t(94), 4, "X-------x-------", triad(62), vel=84)
    s.follow(pad, s.t(94), 5, "x---------------", triad(69, 4), vel=76)
    s.follow(bs, s.t(94), 4, "r-r-r-o-r-r-r-o-", bass(), vel=104)
    s.follow(g1, s.t(98), 1, "X---------------", power(), vel=108)
    s.follow(g2, s.t(98), 1, "X---------------", triad(62), vel=92)
    s.follow(bs, s.t(98), 1, "R---------------", bass(), vel=110)
    return s
