"""Careless Summer: sunny island pop in A major, ukulele and steel drums (story loop)."""

from music import P
from styles import triad, bass

TITLE = "Careless Summer"
BPM = 104
BARS = 32

CH_A = "A:4 F#m:4 D:4 E:4 A:4 C#m:4 D:4 E7:4"
CH_B = "D:4 E:4 C#m:4 F#m:4 Bm7:4 E:4 A:4 E7:4"
MEL_A = ["E5:4 C#5:2 E5:2 A5:4 E5:4", "F#5:6 E5:2 C#5:4 A4:4", "F#5:4 A5:4 D6:4 A5:4", "B5:12 r:4",
         "E5:4 C#5:2 E5:2 A5:4 C#6:4", "B5:6 G#5:2 E5:4 C#5:4", "D5:4 F#5:4 A5:4 F#5:4", "G#5:12 r:4"]
MEL_B = ["F#5:4 A5:4 D6:6 C#6:2", "B5:4 G#5:4 E5:8", "E5:4 G#5:4 C#6:6 B5:2", "A5:4 F#5:4 C#5:8",
         "D5:4 F#5:4 B5:6 A5:2", "G#5:4 B5:4 E6:8", "C#6:6 B5:2 A5:4 E5:4", "G#5:8 B5:8"]


def setup(s):
    s.p = dict(
        uke=s.part("ukulele", 0, 24, bank=8, vol=84, pan=40, reverb=40),
        steel=s.part("steel drums", 1, 114, vol=127, pan=62, reverb=55),
        flute=s.part("flute", 2, 73, vol=84, pan=80, reverb=60),
        whistle=s.part("whistle", 3, 78, vol=90, pan=56, reverb=65),
        bass=s.part("bass", 4, 33, vol=100, reverb=15),
        drums=s.part("drums", 9, 0, vol=92, reverb=35),
        pad=s.part("organ", 5, 16, vol=56, pan=70, reverb=60),
    )


def compose(s, at):
    p = s.p
    s.chords.add(s.t(at), CH_A)
    s.chords.add(s.t(at + 8), CH_B)
    s.chords.add(s.t(at + 16), CH_A)
    s.chords.add(s.t(at + 24), CH_B)
    s.follow(p["uke"], s.t(at), 32, "x..x..x...x..x..", triad(67, 4), vel=74)
    s.follow(p["bass"], s.t(at), 32, "r..r..r.o...r...", bass(P("E1"), P("D#2")), vel=92)
    s.bars(p["steel"], at, MEL_A, vel=110)
    s.bars(p["flute"], at + 8, MEL_B, vel=88)
    s.bars(p["steel"], at + 16, MEL_A, vel=112)
    s.bars(p["flute"], at + 16, MEL_A, vel=60, tr=12)
    s.bars(p["whistle"], at + 24, MEL_B, vel=86)
    s.follow(p["pad"], s.t(at + 8), 8, "x-------x-------", triad(62, 3), vel=56)
    s.follow(p["pad"], s.t(at + 24), 8, "x-------x-------", triad(62, 3), vel=56)
    for b in range(32):
        pat = dict(sh="xoxoxoxoxoxoxoxo", k="x.......x.......")
        if b >= 8:
            pat.update(rim="....x.......x...", conga="......x...x..x..")
        if b % 8 == 7:
            pat.update(bongo="........x.x.xxxx")
        s.drums(p["drums"], s.t(at + b), 1, **pat)
