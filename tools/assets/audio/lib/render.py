"""Rendering and encoding through fluidsynth, sox and oggenc."""

import hashlib
import os
import subprocess

SF2 = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 48000
HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(HERE, ".work")


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (cmd[0], r.stdout[-2000:], r.stderr[-2000:]))
    return r.stdout


def work(name):
    os.makedirs(WORK, exist_ok=True)
    return os.path.join(WORK, name)


def _digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()[:16]


def fluid(mid, wav, gain=0.3):
    """Renders a MIDI file to a float WAV at 48 kHz. Cached by the MIDI's
    content, so a rebuild with an unchanged composition skips the synthesis."""
    stamp = wav + ".src"
    key = _digest(mid) + " %s %s" % (gain, os.path.getsize(SF2))
    if os.path.exists(wav) and os.path.exists(stamp) and open(stamp).read() == key:
        return wav
    run(["fluidsynth", "-ni", "-q", "-g", str(gain), "-r", str(RATE), "-O", "float",
         "-T", "wav", "-F", wav, SF2, mid])
    with open(stamp, "w") as f:
        f.write(key)
    return wav


def duration(path):
    return float(run(["soxi", "-D", path]).strip())


def samples(path):
    return int(run(["soxi", "-s", path]).strip())


def master(src, dst, peak_db=-1.0, length=None, fade_out=None, squash=True):
    """Gentle bus compression, then peak normalisation; 16-bit output.
    Never trims the start: sample 0 stays MIDI time 0."""
    cmd = ["sox", "-R", "-V1", src, "-b", "16", dst, "highpass", "22"]
    if length is not None:
        cmd += ["trim", "0", "%.6f" % length]
    if squash:
        # level first so the compressor sees the same range for every song
        cmd += ["gain", "-n", "-3", "compand", "0.004,0.2", "6:-60,-60,-30,-27,-12,-11,0,-5",
                "0", "-90", "0"]
        # then a fast stage that shaves the drum peaks a few dB
        cmd += ["gain", "-n", "0", "compand", "0.0002,0.06", "2:-60,-60,-10,-10,0,-7", "0", "-90", "0"]
    if fade_out:
        cmd += ["fade", "t", "0", "-0", "%.3f" % fade_out]
    cmd += ["gain", "-n", "%.2f" % peak_db]
    run(cmd)
    return dst


def ogg(wav, dst, quality=3.5, title=None, artist=None, serial=1):
    # a fixed stream serial keeps the output byte-identical from one build to the next
    cmd = ["oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "-o", dst]
    if title:
        cmd += ["-t", title]
    if artist:
        cmd += ["-a", artist]
    run(cmd + [wav])
    return dst


def excerpt(src, dst, start, length, fade_in=0.3, fade_out=2.0):
    run(["sox", "-R", "-V1", src, dst, "trim", "%.6f" % start, "%.6f" % length,
         "fade", "t", "%.3f" % fade_in, "%.6f" % length, "%.3f" % fade_out])
    return dst
