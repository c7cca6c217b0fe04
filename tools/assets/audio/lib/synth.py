"""A tiny sample synthesiser for the sound cues: oscillators, noise, filters,
envelopes and mixing on plain lists of floats at 48 kHz."""

import math
import os
import random
import struct
import subprocess
import wave

RATE = 48000
TAU = 2 * math.pi


def silence(sec):
    return [0.0] * int(round(sec * RATE))


def n(sec):
    return int(round(sec * RATE))


def tone(freq, sec, amp=1.0, shape="sine", phase=0.0, glide=None, vibrato=None):
    """An oscillator; freq may glide to `glide` (Hz) exponentially over the length.
    vibrato = (rate Hz, depth in semitones)."""
    count = n(sec)
    out = [0.0] * count
    ph = phase
    f0, f1 = freq, glide or freq
    for i in range(count):
        x = i / max(1, count - 1)
        f = f0 * (f1 / f0) ** x
        if vibrato:
            f *= 2 ** (vibrato[1] * math.sin(TAU * vibrato[0] * i / RATE) / 12)
        ph += f / RATE
        p = ph - math.floor(ph)
        if shape == "sine":
            v = math.sin(TAU * p)
        elif shape == "square":
            v = 1.0 if p < 0.5 else -1.0
        elif shape == "saw":
            v = 2 * p - 1
        elif shape == "tri":
            v = 4 * abs(p - 0.5) - 1
        else:
            raise ValueError(shape)
        out[i] = amp * v
    return out


def noise(sec, amp=1.0, rng=None):
    rng = rng or random.Random(1)
    return [amp * (2 * rng.random() - 1) for _ in range(n(sec))]


def env_exp(sig, decay, attack=0.002):
    """Fast linear attack, exponential decay (time constant `decay` s)."""
    a = max(1, n(attack))
    k = math.exp(-1.0 / (decay * RATE))
    g = 1.0
    out = sig[:]
    for i in range(len(out)):
        if i < a:
            out[i] *= i / a
        else:
            g *= k
            out[i] *= g
    return out


def env_adsr(sig, a, d, s, r):
    total = len(sig)
    na, nd, nr = n(a), n(d), n(r)
    out = sig[:]
    for i in range(total):
        if i < na:
            g = i / max(1, na)
        elif i < na + nd:
            g = 1 - (1 - s) * (i - na) / max(1, nd)
        else:
            g = s
        left = total - i
        if left < nr:
            g *= left / max(1, nr)
        out[i] *= g
    return out


def env_curve(sig, points):
    """Piecewise-linear gain over (seconds, gain) points."""
    out = sig[:]
    pts = sorted(points)
    j = 0
    for i in range(len(out)):
        t = i / RATE
        while j < len(pts) - 2 and t > pts[j + 1][0]:
            j += 1
        (t0, g0), (t1, g1) = pts[j], pts[j + 1]
        if t <= t0:
            g = g0
        elif t >= t1:
            g = g1
        else:
            g = g0 + (g1 - g0) * (t - t0) / (t1 - t0)
        out[i] *= g
    return out


def biquad(sig, kind, freq, q=0.707, gain_db=0.0):
    """RBJ cookbook biquad: lowpass, highpass, bandpass (constant 0 dB peak)."""
    w = TAU * freq / RATE
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2 * q)
    if kind == "lowpass":
        b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
    elif kind == "highpass":
        b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
    elif kind == "bandpass":
        b0, b1, b2 = alpha, 0.0, -alpha
    else:
        raise ValueError(kind)
    a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    b0, b1, b2, a1, a2 = b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = [0.0] * len(sig)
    for i, x in enumerate(sig):
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out[i] = y
    return out


def sweep_bandpass(sig, f0, f1, q=2.0, block=64):
    """Band-pass whose centre moves from f0 to f1 (exponentially), updated per block."""
    out = []
    total = len(sig)
    x1 = x2 = y1 = y2 = 0.0
    for start in range(0, total, block):
        frac = start / max(1, total - 1)
        f = f0 * (f1 / f0) ** frac
        w = TAU * f / RATE
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2 * q)
        a0 = 1 + alpha
        b0, b2, a1, a2 = alpha / a0, -alpha / a0, -2 * cw / a0, (1 - alpha) / a0
        for x in sig[start:start + block]:
            y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            out.append(y)
    return out


def mix(dst, src, at=0.0, gain=1.0):
    """Adds src into dst starting at `at` seconds, growing dst if needed."""
    o = n(at)
    need = o + len(src)
    if need > len(dst):
        dst.extend([0.0] * (need - len(dst)))
    for i, v in enumerate(src):
        dst[o + i] += gain * v
    return dst


def add(*sigs):
    out = []
    for s in sigs:
        mix(out, s)
    return out


def scale(sig, g):
    return [g * v for v in sig]


def resample(sig, ratio):
    """Plays sig `ratio` times faster (pitch up), by linear interpolation."""
    count = int(len(sig) / ratio)
    out = [0.0] * count
    for i in range(count):
        p = i * ratio
        j = int(p)
        f = p - j
        a = sig[j]
        b = sig[j + 1] if j + 1 < len(sig) else 0.0
        out[i] = a + (b - a) * f
    return out


def fade(sig, fin=0.003, fout=0.005):
    out = sig[:]
    a, b = n(fin), n(fout)
    for i in range(min(a, len(out))):
        out[i] *= i / a
    for i in range(min(b, len(out))):
        out[-1 - i] *= i / b
    return out


def peak(sig):
    return max((abs(v) for v in sig), default=0.0)


def normalize(sig, db=-3.0):
    p = peak(sig)
    if p == 0:
        return sig
    return scale(sig, 10 ** (db / 20) / p)


class Stereo:
    def __init__(self, left=None, right=None):
        self.l = left or []
        self.r = right or []

    def mix(self, sig, at=0.0, gain=1.0, pan=0.0):
        # constant-power pan, -1 left .. 1 right
        a = (pan + 1) * math.pi / 4
        mix(self.l, sig, at, gain * math.cos(a))
        mix(self.r, sig, at, gain * math.sin(a))
        size = max(len(self.l), len(self.r))
        self.l.extend([0.0] * (size - len(self.l)))
        self.r.extend([0.0] * (size - len(self.r)))
        return self

    def normalize(self, db=-3.0):
        p = max(peak(self.l), peak(self.r))
        if p:
            g = 10 ** (db / 20) / p
            self.l, self.r = scale(self.l, g), scale(self.r, g)
        return self

    def fade(self, fin=0.003, fout=0.005):
        self.l, self.r = fade(self.l, fin, fout), fade(self.r, fin, fout)
        return self

    def trim(self, sec):
        self.l, self.r = self.l[:n(sec)], self.r[:n(sec)]
        return self


def _pcm(v):
    return max(-32767, min(32767, int(round(v * 32767))))


def write_wav(path, sig):
    """Mono list or Stereo, 16-bit PCM at 48 kHz."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        if isinstance(sig, Stereo):
            w.setnchannels(2)
            frames = bytearray()
            for a, b in zip(sig.l, sig.r):
                frames += struct.pack("<hh", _pcm(a), _pcm(b))
        else:
            w.setnchannels(1)
            frames = struct.pack("<%dh" % len(sig), *(_pcm(v) for v in sig))
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    return path


def read_wav(path):
    with wave.open(path, "rb") as w:
        ch, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        data = w.readframes(frames)
    if width != 2 or rate != RATE:
        raise ValueError("%s: need 16-bit %d Hz" % (path, RATE))
    vals = struct.unpack("<%dh" % (len(data) // 2), data)
    if ch == 1:
        return [v / 32768 for v in vals]
    return Stereo([v / 32768 for v in vals[0::2]], [v / 32768 for v in vals[1::2]])


def sox(src, dst, *effects):
    r = subprocess.run(["sox", "-R", "-V1", src, "-b", "16", "-r", str(RATE), dst] + list(effects),
                       capture_output=True, text=True)
    if r.returncode:
        raise RuntimeError(r.stderr)
    return dst
