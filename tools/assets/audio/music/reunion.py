"""Reunion: warm and hopeful, G major, acoustic guitar and flute (menu loop)."""

from music import P
from styles import triad, bass

TITLE = "Reunion"
BPM = 96
BARS = 32

CH_A = "G:4 D/F#:4 Em:4 C:4 G:4 D:4 C:4 D:4"
CH_B = "Em:4 C:4 G:4 D:4 Em:4 C:4 Am7:4 D:4"
MEL_A = ["B4:4 D5:4 G5:6 F#5:2", "F#5:4 E5:4 D5:8", "E5:4 G5:4 B5:6 A5:2", "G5:8 E5:8",
         "D5:4 G5:4 B5:6 A5:2", "A5:4 F#5:4 D5:8", "E5:4 G5:4 C6:4 B5:4", "A5:12 r:4"]
MEL_B = ["G5:6 F#5:2 E5:8", "E5:6 D5:2 C5:8", "D5:4 G5:4 B5:4 D6:4", "C6:8 B5:4 A5:4",
         "B5:6 A5:2 G5:8", "G5:6 F#5:2 E5:8", "E5:4 F#5:4 G5:4 A5:4", "F#5:8 D5:8"]


def setup(s):
    s.p = dict(
        gtr=s.part("acoustic guitar", 0, 25, vol=76, pan=40, reverb=50),
        piano=s.part("piano", 1, 0, vol=84, pan=84, reverb=60),
        flute=s.part("flute", 2, 73, vol=122, pan=60, reverb=70),
        strings=s.part("strings", 3, 48, vol=74, reverb=85),
        bass=s.part("bass", 4, 32, vol=96, reverb=20),
        drums=s.part("drums", 9, 40, vol=96, reverb=45),
        violin=s.part("violins", 5, 40, vol=112, pan=70, reverb=80),
        piano_mel=s.part("piano melody", 6, 0, vol=84, pan=84, reverb=60),
    )


def compose(s, at):
    p = s.p
    s.chords.add(s.t(at), CH_A)
    s.chords.add(s.t(at + 8), CH_B)
    s.chords.add(s.t(at + 16), CH_A)
    s.chords.add(s.t(at + 24), CH_B)
    s.follow(p["gtr"], s.t(at), 32, "x-x-x-xxx-x-x-xx", triad(55, 5), vel=70)
    s.follow(p["bass"], s.t(at), 8, "r-------r-------", bass(P("E1"), P("D#2")), vel=84)
    s.follow(p["bass"], s.t(at + 8), 24, "r-----r-r---f---", bass(P("E1"), P("D#2")), vel=90)
    s.follow(p["piano"], s.t(at + 8), 24, "x-------x---x---", triad(67, 3), vel=62)
    s.bars(p["flute"], at, MEL_A, vel=82)
    s.bars(p["flute"], at + 8, MEL_B, vel=86)
    s.bars(p["flute"], at + 16, MEL_A, vel=90)
    s.bars(p["piano_mel"], at + 16, MEL_A, vel=60, tr=-12)
    s.bars(p["violin"], at + 24, MEL_B, vel=70, gate=1.0)
    s.follow(p["strings"], s.t(at + 8), 24, "x---------------", triad(60, 4), vel=60)
    for b in range(8, 32):
        s.drums(p["drums"], s.t(at + b), 1, k="x.......x.x.....", s="....x.......x...",
                h="x.x.x.x.x.x.x.x.", **({"c": "o"} if b in (8, 16) else {}))
    for b in range(0, 8):
        s.drums(p["drums"], s.t(at + b), 1, sh="x.x.x.x.x.x.x.x.")
