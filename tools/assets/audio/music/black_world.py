"""Black World: a dark, slow synth piece in E minor for the menus (loops)."""

from music import P
from styles import triad, bass, arp

TITLE = "Black World"
BPM = 90
BARS = 32

SEC_A = "Em:4 Em:4 Cmaj7:4 Cmaj7:4 Am7:4 Am7:4 B7sus4:4 B7:4"
SEC_C = "Cmaj7:4 D:4 Em:4 Em:4 Cmaj7:4 D:4 B7sus4:4 B7:4"
SEC_D = "Am7:4 Am7:4 Em:4 Em:4 Cmaj7:4 Cmaj7:4 B7sus4:4 B7:4"

MEL_B = ["B4:8 E5:8", "D5:4 B4:4 G4:8", "E5:12 D5:4", "B4:16",
         "C5:8 E5:8", "A5:8 G5:4 E5:4", "F#5:12 E5:4", "D#5:16"]
MEL_C = ["G5:8 E5:4 B4:4", "A5:8 F#5:4 D5:4", "B5:12 A5:4", "G5:8 F#5:8",
         "E5:8 G5:8", "F#5:8 A5:8", "B5:16", "F#5:8 D#5:8"]
BELLS_D = ["E5:16", "r:16", "G5:16", "r:16", "B5:16", "r:16", "F#5:16", "D#5:16"]


def setup(s):
    s.p = dict(
        pad=s.part("warm pad", 0, 89, vol=92, reverb=90, chorus=40),
        bass=s.part("synth bass", 1, 38, vol=96, reverb=20),
        arp=s.part("arp", 2, 81, vol=64, pan=84, reverb=90, chorus=30),
        voice=s.part("voice lead", 3, 85, vol=100, pan=52, reverb=95),
        bells=s.part("bells", 4, 14, vol=127, pan=40, reverb=100),
        drums=s.part("drums", 9, 24, vol=110, reverb=40),
        sweep=s.part("sweep", 5, 95, vol=70, reverb=90),
    )


def compose(s, at):
    p = s.p
    s.chords.add(s.t(at), SEC_A)
    s.chords.add(s.t(at + 8), SEC_A)
    s.chords.add(s.t(at + 16), SEC_C)
    s.chords.add(s.t(at + 24), SEC_D)
    s.follow(p["pad"], s.t(at), 32, "x---------------", triad(60, 4), vel=72)
    s.follow(p["arp"], s.t(at), 32, "x.x.x.x.x.x.x.x.", arp(67, (0, 2, 1, 3, 2, 1)), vel=58)
    s.follow(p["bass"], s.t(at), 8, "r-------r-------", bass(P("E1"), P("D#2")), vel=84)
    s.follow(p["bass"], s.t(at + 8), 16, "r-r-r-r-r-r-r-r-", bass(P("E1"), P("D#2")), vel=90)
    s.follow(p["bass"], s.t(at + 24), 8, "r-------r---r---", bass(P("E1"), P("D#2")), vel=84)
    s.bars(p["voice"], at + 8, MEL_B, vel=84)
    s.bars(p["voice"], at + 16, MEL_C, vel=90)
    s.bars(p["bells"], at + 24, BELLS_D, vel=100)
    for b in range(8, 24):
        s.drums(p["drums"], s.t(at + b), 1, k="x.........x.....", cl="........x.......",
                h="..x...x...x...x.", **({"c": "x"} if b in (8, 16) else {}))
    for b in range(24, 32):
        s.drums(p["drums"], s.t(at + b), 1, h="o...o...o...o...", **({"k": "x"} if b % 2 == 0 else {}))
    s.follow(p["sweep"], s.t(at + 6), 2, "x-------------------------------", triad(64, 3), vel=60)
