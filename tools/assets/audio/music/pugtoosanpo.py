"""Pug-too sanpo: a bouncy walk in F major, clarinet and pizzicato (story loop)."""

from music import P
from styles import triad, bass

TITLE = "Pugtoo Sanpo"
BPM = 116
BARS = 32

CH_A = "F:4 C7:4 F:4 Bb:2 C:2 F:4 Dm:4 Gm7:2 C7:2 F:4"
CH_B = "Bb:4 F:4 Gm7:4 C7:4 Bb:4 F:4 G7:4 C7:4"
MEL_A = ["C5:2. A4:2. C5:2. F5:2 r:2 E5:2. F5:2. G5:2.",
         "E5:4 C5:2. r:2 G4:2. A4:2. Bb4:2. C5:2.",
         "A4:2. C5:2. F5:2. A5:2 r:2 G5:2. F5:2. E5:2.",
         "D5:4 F5:2. r:2 E5:4 G5:4",
         "A5:2. G5:2. F5:2. C5:2 r:2 A4:2. C5:2. F5:2.",
         "D5:4 F5:2. A5:2. D6:4 r:4",
         "C6:2. Bb5:2. G5:2. E5:2 r:2 Bb4:2. C5:2. E5:2.",
         "F5:8 r:8"]
MEL_B = ["D5:4 F5:4 Bb5:6 A5:2", "A5:4 F5:4 C5:8",
         "Bb4:2. D5:2. G5:2. Bb5:2. A5:2. G5:2. F5:2. E5:2.", "E5:4 G5:4 C6:8",
         "D6:4 Bb5:4 F5:6 D5:2", "C5:4 A4:4 F5:8",
         "B4:2. D5:2. F5:2. G5:2. B5:4 A5:2. G5:2.", "E5:4 G5:4 Bb5:4 C5:4"]


def setup(s):
    s.p = dict(
        clar=s.part("clarinet", 0, 71, vol=116, pan=56, reverb=45),
        pizz=s.part("pizzicato", 1, 45, vol=76, pan=84, reverb=50),
        bassoon=s.part("bassoon", 2, 70, vol=100, pan=44, reverb=35),
        glock=s.part("glockenspiel", 3, 9, vol=122, pan=72, reverb=60),
        xylo=s.part("xylophone", 4, 13, vol=124, pan=40, reverb=50),
        drums=s.part("percussion", 9, 0, vol=90, reverb=40),
    )


def compose(s, at):
    p = s.p
    s.chords.add(s.t(at), CH_A)
    s.chords.add(s.t(at + 8), CH_B)
    s.chords.add(s.t(at + 16), CH_A)
    s.chords.add(s.t(at + 24), CH_B)
    s.follow(p["bassoon"], s.t(at), 32, "r...f...r...f...", bass(P("F1"), P("E2")), vel=88)
    s.follow(p["pizz"], s.t(at), 32, "..x...x...x...x.", triad(65, 3), vel=80)
    s.bars(p["clar"], at, MEL_A, vel=88)
    s.bars(p["clar"], at + 8, MEL_B, vel=88)
    s.bars(p["clar"], at + 16, MEL_A, vel=90)
    s.bars(p["glock"], at + 16, MEL_A, vel=64, tr=12)
    s.bars(p["xylo"], at + 24, MEL_B, vel=84)
    s.bars(p["clar"], at + 24, MEL_B, vel=70, tr=-12)
    for b in range(32):
        pat = dict(wb="....x.......x...", sh="x.x.x.x.x.x.x.x.")
        if b % 8 == 7:
            pat = dict(wb="....x...x.x.x...", wb2="x.......", sh="x.x.x.x.x.x.x.x.")
        s.drums(p["drums"], s.t(at + b), 1, **pat)
