"""Regret: a slow piano ballad in A minor with strings (menu loop)."""

from music import P
from styles import triad, bass, arp

TITLE = "Regret"
BPM = 68
BARS = 24

CHORDS = "Am:4 F:4 C:4 G:4 Dm:4 Am:4 Bbmaj7:4 E7:4"
MEL_1 = ["E5:6 D5:2 C5:8", "A4:6 C5:2 F5:8", "E5:6 D5:2 C5:4 G4:4", "D5:12 r:4",
         "F5:6 E5:2 D5:4 A4:4", "C5:6 B4:2 A4:8", "D5:6 C5:2 Bb4:4 A4:4", "G#4:12 r:4"]
MEL_3 = ["A5:6 G5:2 E5:8", "F5:6 E5:2 C5:8", "E5:4 G5:4 C6:4 B5:4", "B5:8 A5:4 G5:4",
         "A5:6 G5:2 F5:4 D5:4", "E5:6 D5:2 C5:8", "D5:4 F5:4 Bb5:4 A5:4", "G#5:8 B5:4 E5:4"]


def setup(s):
    s.p = dict(
        lh=s.part("piano left", 0, 0, vol=96, pan=54, reverb=70),
        rh=s.part("piano right", 1, 0, vol=110, pan=74, reverb=70),
        strings=s.part("strings", 2, 48, vol=78, reverb=90),
        violin=s.part("violin", 3, 40, vol=88, pan=44, reverb=90),
        cello=s.part("cello", 4, 42, vol=92, pan=84, reverb=85),
    )


def compose(s, at):
    p = s.p
    for k in range(3):
        s.chords.add(s.t(at + 8 * k), CHORDS)
    s.follow(p["lh"], s.t(at), 24, "x-------........", bass(P("A1"), P("G#2")), vel=70)
    s.follow(p["lh"], s.t(at), 24, "..x-x-x-..x-x-x-", arp(57, (0, 1, 2, 1, 2, 1)), vel=48)
    s.bars(p["rh"], at, MEL_1, vel=88, gate=1.0)
    s.bars(p["rh"], at + 8, MEL_1, vel=90, tr=12, gate=1.0)
    s.bars(p["violin"], at + 8, MEL_1, vel=64, gate=1.0)
    s.follow(p["strings"], s.t(at + 8), 16, "x---------------", triad(62, 4), vel=62)
    s.bars(p["rh"], at + 16, MEL_3, vel=92, gate=1.0)
    s.follow(p["cello"], s.t(at + 16), 8, "x---------------", bass(P("C2"), P("B2")), vel=72)
