"""The end of a live in the story: a drum roll, the band's last chord and the crowd."""

import render
from music import P
from styles import power, bass
from synth import write_wav
import sfx

TITLE = "Solo End"
BPM = 140
TAIL = 3.5

CHORDS = "E:4 E:4 E:4"


def setup(s):
    s.p = dict(
        g1=s.part("guitar L", 1, 30, vol=84, pan=24, reverb=40),
        g2=s.part("guitar R", 2, 30, vol=82, pan=104, reverb=40),
        bass=s.part("bass", 3, 34, vol=106, reverb=20),
        drums=s.part("drums", 9, 16, vol=116, reverb=45),
        lead=s.part("lead", 0, 29, vol=110, reverb=60),
    )


def compose(s, at):
    p = s.p
    s.chords.add(s.t(at), CHORDS)
    # a bar of rolling toms and snare, then the chord rings with cymbals
    s.drums(p["drums"], s.t(at), 1, s="xxxxxxxxXXXXXXXX", t1="x...x...", t5="..x...x.", k="x...x...x...x...")
    s.follow(p["g1"], s.t(at), 1, "x.x.x.x.xxxxxxxx", power(), vel=96)
    s.follow(p["g2"], s.t(at), 1, "x.x.x.x.xxxxxxxx", power(P("A2"), P("G#3")), vel=92)
    s.follow(p["bass"], s.t(at), 1, "r.r.r.r.rrrrrrrr", bass(), vel=100)
    s.mel(p["lead"], s.t(at), "B5:4 G#5:4 B5:4 E6:4 E6:32", vel=110)
    s.drums(p["drums"], s.t(at + 1), 1, c="X", c2="X", k="X")
    s.drums(p["drums"], s.t(at + 1, 3), 1, c="x", t5="x", k="x")
    s.follow(p["g1"], s.t(at + 1), 2, "X-------------------------------", power(), vel=110)
    s.follow(p["g2"], s.t(at + 1), 2, "X-------------------------------", power(P("A2"), P("G#3")), vel=106)
    s.follow(p["bass"], s.t(at + 1), 2, "R-------------------------------", bass(), vel=110)
    s.drums(p["drums"], s.t(at + 2, 3.5), 1, k="X", c="X", c2="X", s="X")


def post(wav):
    """Lays a cheering crowd under the ending."""
    crowd = write_wav(render.work("solo_end.crowd.wav"), sfx.crowd(
        6.5, 77, shouts=70, claps=520, whistles=7,
        curve=[(0, 0.0), (1.6, 0.2), (2.2, 1.0), (5.0, 0.8), (6.5, 0.0)]))
    out = render.work("solo_end.mixed.wav")
    render.run(["sox", "-R", "-V1", "-m", "-v", "1.0", wav, "-v", "0.45", crowd, "-b", "16", out,
                "gain", "-n", "-1.5", "fade", "t", "0", "-0", "1.0"])
    return out
