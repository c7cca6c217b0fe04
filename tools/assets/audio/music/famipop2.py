"""Famipop 2: cheerful chiptune pop in C major, square waves (story loop)."""

from music import P
from styles import bass, arp

TITLE = "Famipop 2"
BPM = 140
BARS = 40

CH_A = "C:4 G:4 Am:4 F:4 C:4 G:4 F:4 G:4"
CH_B = "Am:4 F:4 C:4 G:4 Am:4 F:4 Dm7:4 G:4"
CH_C = "F:4 G:4 Em:4 Am:4 F:4 G:4 E7:4 G7:4"
MEL_A = ["E5:2 G5:2 C6:2 G5:2 E5:2 G5:2 C6:4", "D6:2 B5:2 G5:2 D5:2 G5:4 B5:4",
         "C6:2 A5:2 E5:2 A5:2 C6:2 E6:2 D6:2 C6:2", "A5:8 F5:4 A5:4",
         "G5:2 E5:2 G5:2 C6:2 E6:4 D6:2 C6:2", "B5:4 D6:4 G5:8",
         "A5:2 C6:2 F6:2 E6:2 D6:2 C6:2 A5:4", "B5:8 G5:4 D6:4"]
MEL_B = ["E6:4 C6:4 A5:8", "F5:4 A5:4 C6:8", "G5:2 C6:2 E6:2 G6:2 E6:4 C6:4", "D6:8 B5:8",
         "C6:4 A5:4 E5:4 A5:4", "C6:4 F6:4 E6:4 D6:4", "D6:2 C6:2 A5:2 F5:2 A5:4 C6:4", "B5:4 D6:4 G6:8"]
MEL_C = ["A5:6 G5:2 F5:4 A5:4", "B5:6 A5:2 G5:4 D6:4", "E6:6 D6:2 B5:4 G5:4", "C6:12 r:4",
         "A5:6 C6:2 F6:4 E6:4", "D6:6 C6:2 B5:4 G5:4", "G#5:4 B5:4 E6:4 D6:4", "B5:4 G5:4 F5:4 D5:4"]


def setup(s):
    s.p = dict(
        lead=s.part("square lead", 0, 80, vol=84, pan=60, reverb=25),
        echo=s.part("square echo", 1, 80, vol=56, pan=90, reverb=30),
        arp=s.part("arp", 2, 81, vol=58, pan=36, reverb=25),
        bass=s.part("bass", 3, 38, vol=100, reverb=10),
        drums=s.part("drums", 9, 25, vol=84, reverb=20),
        bell=s.part("bell", 4, 10, vol=110, pan=70, reverb=40),
    )


def compose(s, at):
    p = s.p
    for k, ch in enumerate([CH_A, CH_B, CH_A, CH_B, CH_C]):
        s.chords.add(s.t(at + 8 * k), ch)
    s.follow(p["bass"], s.t(at), 40, "r.r.o.r.r.r.o.r.", bass(P("C2"), P("B2")), vel=96)
    s.follow(p["arp"], s.t(at + 8), 32, "xxxxxxxxxxxxxxxx", arp(72, (0, 1, 2, 3)), vel=60)
    for k, mel in enumerate([MEL_A, MEL_B, MEL_A, MEL_B, MEL_C]):
        s.bars(p["lead"], at + 8 * k, mel, vel=92, gate=0.8)
    # an echo an eighth behind, the way old consoles faked a delay
    start, end = s.t(at), s.t(at + BARS)
    for tick, dur, pitch, vel in [x for x in p["lead"].notes if start <= x[0] < end]:
        p["echo"].add(tick + 240, dur, pitch, vel - 30)
    s.bars(p["bell"], at + 16, MEL_A, vel=60, tr=12)
    for b in range(40):
        pat = dict(k="x.......x.x.....", s="....x.......x...", h="x.x.x.x.x.x.x.x.")
        if b < 8:
            pat = dict(k="x.......x.......", h="x.x.x.x.x.x.x.x.")
        if b % 8 == 7:
            pat["s"] = "....x...x.xxxxxx"
        s.drums(p["drums"], s.t(at + b), 1, **pat)
