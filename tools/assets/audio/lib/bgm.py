"""Background music: seamless loops for the menus and the story, and the
one-shot solos of the story chapters.

A loop of N bars is rendered three times in a row. The file is cut from the
start of the second pass to the start of the third, so its opening already
carries the reverb tail of a previous pass; the first 60 ms are then
crossfaded from the audio that follows the cut's end, which makes the last
sample of the file run straight into its first.
"""

import importlib
import os
import struct
import wave

import render
from music import Song, BAR
from synth import RATE

CROSSFADE = 0.06

LOOPS = [
    ("black_world", "assets/bgm/bgm_black_world.ogg"),
    ("regret", "assets/bgm/bgm_regret.ogg"),
    ("reunion", "assets/bgm/bgm_reunion.ogg"),
    ("pugtoosanpo", "assets/vn/bgm/pugtoosanpo.ogg"),
    ("careless_summer", "assets/vn/bgm/careless_summer.ogg"),
    ("famipop2", "assets/vn/bgm/famipop2.ogg"),
]
ONE_SHOTS = [
    ("solo_1", "assets/sfx/solo_1.ogg"),
    ("solo_2", "assets/sfx/solo_2.ogg"),
    ("solo_end", "assets/sfx/solo_end.ogg"),
]


def _read(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE or w.getnchannels() != 2:
            raise ValueError("%s: expected 16-bit stereo %d Hz" % (path, RATE))
        data = w.readframes(w.getnframes())
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def _write(path, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(frames), *frames))


def cut_loop(src, dst, start_sec, loop_sec):
    """Cuts [start, start + loop) out of an interleaved stereo render and
    crossfades the head with what follows the end."""
    x = _read(src)
    s = int(round(start_sec * RATE))
    length = int(round(loop_sec * RATE))
    fade = int(CROSSFADE * RATE)
    if (s + length + fade) * 2 > len(x):
        raise ValueError("%s: render too short for the loop" % src)
    out = x[2 * s:2 * (s + length)]
    for i in range(fade):
        g = i / fade
        for c in range(2):
            a = out[2 * i + c]
            b = x[2 * (s + length + i) + c]
            out[2 * i + c] = int(round(a * g + b * (1 - g)))
    _write(dst, out)
    return length


def build_loop(name, dst):
    mod = importlib.import_module(name)
    bars = mod.BARS
    s = Song(mod.TITLE, mod.BPM, seed=len(name))
    mod.setup(s)
    for k in range(3):
        mod.compose(s, k * bars)
    mid = render.work("bgm_" + name + ".mid")
    s.write_midi(mid, tail_sec=2.0)
    raw = render.fluid(mid, render.work("bgm_" + name + ".raw.wav"), gain=mod.GAIN if hasattr(mod, "GAIN") else 0.3)
    tm = s.tempo_map()
    # master the whole render first (one gain for all passes), then cut
    full = render.master(raw, render.work("bgm_" + name + ".full.wav"), peak_db=-1.5)
    loop = render.work("bgm_" + name + ".loop.wav")
    start, end = tm.sec(bars * BAR), tm.sec(2 * bars * BAR)
    cut_loop(full, loop, start, end - start)
    render.ogg(loop, dst, quality=3.0, title=mod.TITLE, artist="RODEZOVOD", serial=4000 + len(name))
    return end - start


def build_one_shot(name, dst):
    mod = importlib.import_module(name)
    s = Song(mod.TITLE, mod.BPM, seed=len(name))
    mod.setup(s)
    mod.compose(s, 0)
    mid = render.work("cue_" + name + ".mid")
    end = s.write_midi(mid, tail_sec=getattr(mod, "TAIL", 2.5))
    raw = render.fluid(mid, render.work("cue_" + name + ".raw.wav"))
    wav = render.master(raw, render.work("cue_" + name + ".wav"), peak_db=-1.5, length=end, fade_out=1.0)
    if hasattr(mod, "post"):
        wav = mod.post(wav)
    render.ogg(wav, dst, quality=3.5, title=mod.TITLE, artist="RODEZOVOD", serial=5000 + len(name))
    return render.duration(dst)


def build_all(root):
    res = os.path.join(root, "res")
    for name, rel in LOOPS:
        dst = os.path.join(res, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        secs = build_loop(name, dst)
        print("loop %-16s %6.2f s  -> res/%s" % (name, secs, rel))
    for name, rel in ONE_SHOTS:
        dst = os.path.join(res, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        secs = build_one_shot(name, dst)
        print("cue  %-16s %6.2f s  -> res/%s" % (name, secs, rel))
