"""The sound cues: interface blips, hit sounds, skill effects and crowds.

Short cues are 16-bit 48 kHz WAV (lowest latency in the mixer); the long crowd
sounds are Ogg Vorbis. Every sound starts at its first sample (no lead-in
silence) and fades in and out over a few milliseconds so it never clicks.
"""

import math
import os
import random

import render
from music import Song
from synth import (RATE, Stereo, add, biquad, env_adsr, env_curve, env_exp, fade, mix, noise,
                   normalize, resample, scale, silence, sox, sweep_bandpass, tone, write_wav, read_wav)

W = render.work


def bell(freq, sec, decay=0.25, bright=1.0, amp=1.0):
    """Struck bell: inharmonic partials, the upper ones dying faster."""
    parts = [(1.0, 1.0, 1.0), (2.0, 0.45 * bright, 0.6), (2.76, 0.3 * bright, 0.45),
             (5.40, 0.14 * bright, 0.25), (8.93, 0.06 * bright, 0.15)]
    out = []
    for ratio, a, d in parts:
        f = freq * ratio
        if f > 18000:
            continue
        mix(out, env_exp(tone(f, sec, a), decay * d, 0.0008))
    return scale(out, amp)


def click(sec=0.006, hp=3000, amp=1.0, seed=1):
    return env_exp(biquad(noise(sec, amp, random.Random(seed)), "highpass", hp), sec / 3, 0.0003)


def finish(sig, db=-3.0, fin=0.002, fout=0.006):
    return fade(normalize(sig, db), fin, fout)


# --- hit cues ----------------------------------------------------------------

def note_perfect():
    s = add(click(0.008, 4000, 0.9, 11), bell(1760.0, 0.22, 0.09, 1.2, 0.8),
            env_exp(tone(2637.0, 0.22, 0.35), 0.05, 0.0005), env_exp(tone(3520.0, 0.22, 0.2), 0.03, 0.0005))
    return finish(s, -2.0)


def note_great():
    s = add(click(0.007, 3000, 0.7, 12), bell(1318.5, 0.18, 0.075, 0.9, 0.8),
            env_exp(tone(1975.5, 0.18, 0.25), 0.04, 0.0005))
    return finish(s, -3.0)


def note_good():
    body = env_exp(tone(880.0, 0.13, 1.0, glide=700.0), 0.035, 0.0008)
    wood = env_exp(biquad(noise(0.13, 0.6, random.Random(13)), "bandpass", 1200, 3.0), 0.02, 0.0005)
    return finish(add(body, wood), -5.0)


def note_bad():
    thud = env_exp(tone(190.0, 0.14, 1.0, glide=110.0), 0.045, 0.001)
    dull = env_exp(biquad(noise(0.14, 0.5, random.Random(14)), "lowpass", 500), 0.03, 0.001)
    return finish(add(thud, dull), -6.0)


def bell_ding():
    s = add(bell(1568.0, 0.9, 0.5, 1.1), bell(3136.0, 0.9, 0.25, 0.6, 0.35), click(0.006, 5000, 0.5, 15))
    return finish(s, -3.0, fout=0.05)


def pad_press():
    s = add(env_exp(tone(320.0, 0.08, 1.0, glide=240.0), 0.02, 0.001),
            env_exp(biquad(noise(0.08, 0.6, random.Random(16)), "lowpass", 1800), 0.012, 0.0005))
    return finish(s, -9.0)


def pad_sustain():
    """Exactly one second: every partial and the tremolo run whole cycles, so the
    file loops without a seam."""
    length = RATE
    out = [0.0] * length
    partials = [(440, 0.5), (441, 0.35), (660, 0.22), (880, 0.25), (882, 0.12), (1320, 0.1), (1760, 0.06)]
    for f, a in partials:
        w = 2 * math.pi * f / RATE
        for i in range(length):
            out[i] += a * math.sin(w * i)
    for i in range(length):
        out[i] *= 0.75 + 0.25 * math.sin(2 * math.pi * 6 * i / RATE)
    return normalize(out, -12.0)


# --- interface ---------------------------------------------------------------

def blip(freqs, step, decay, amp=1.0, shape="sine"):
    out = []
    for i, f in enumerate(freqs):
        t = add(tone(f, step * 2.2, 1.0, shape), scale(tone(2 * f, step * 2.2, 1.0), 0.25))
        mix(out, env_exp(t, decay, 0.001), i * step, amp)
    return out


def btn_accept():
    return finish(blip([1318.5, 1975.5], 0.055, 0.05), -5.0, fout=0.02)


def btn_back():
    return finish(blip([987.8, 659.3], 0.055, 0.045), -6.0, fout=0.02)


def btn_change():
    s = add(env_exp(tone(1400.0, 0.05, 1.0), 0.012, 0.0005), click(0.004, 2500, 0.6, 21))
    return finish(s, -7.0)


def on_list_next_song():
    sw = env_curve(sweep_bandpass(noise(0.16, 1.0, random.Random(22)), 600, 4000, 3.0),
                   [(0, 0), (0.03, 1), (0.16, 0)])
    s = add(scale(sw, 0.8), env_exp(tone(1046.5, 0.16, 0.5), 0.03, 0.001))
    return finish(s, -7.0, fout=0.02)


def text_bip():
    s = env_adsr(biquad(tone(1100.0, 0.035, 1.0, "square"), "lowpass", 3500), 0.002, 0.01, 0.6, 0.015)
    return finish(s, -15.0)


def alert():
    out = []
    for i, f in enumerate([880.0, 659.3, 880.0, 659.3]):
        t = biquad(tone(f, 0.14, 1.0, "square"), "lowpass", 2500)
        mix(out, env_adsr(t, 0.004, 0.03, 0.7, 0.03), i * 0.15)
    return finish(out, -11.0, fout=0.02)


def skill_ready():
    out = []
    mix(out, bell(2093.0, 0.5, 0.22, 0.8))
    mix(out, bell(3136.0, 0.45, 0.22, 0.8), 0.09)
    return finish(out, -5.0, fout=0.05)


# --- skills --------------------------------------------------------------------

def sparkle(st, start, count, lo, hi, seed, gain=0.4, length=0.5):
    rng = random.Random(seed)
    for _ in range(count):
        f = lo * (hi / lo) ** rng.random()
        st.mix(env_exp(tone(f, length, 1.0), length / 5, 0.001), start + rng.random() * 0.6,
               gain * (0.4 + 0.6 * rng.random()), rng.uniform(-0.8, 0.8))


def skill_activated():
    st = Stereo()
    notes = [1046.5, 1318.5, 1568.0, 2093.0, 2637.0, 3136.0]
    for i, f in enumerate(notes):
        st.mix(bell(f, 0.9, 0.35, 0.9), i * 0.045, 0.5, -0.6 + 0.24 * i)
    riser = env_curve(sweep_bandpass(noise(0.5, 1.0, random.Random(31)), 800, 9000, 2.0),
                      [(0, 0), (0.35, 1), (0.5, 0)])
    st.mix(riser, 0, 0.25)
    sparkle(st, 0.2, 26, 3000, 9000, 32, 0.18, 0.35)
    return st.normalize(-3).fade(0.002, 0.15)


def skill_activated_oneshot():
    st = Stereo()
    for i, f in enumerate([1568.0, 2093.0, 3136.0]):
        st.mix(bell(f, 0.6, 0.28, 1.0), i * 0.06, 0.55, (-0.5, 0.0, 0.5)[i])
    sw = env_curve(sweep_bandpass(noise(0.3, 1.0, random.Random(33)), 5000, 1200, 2.5),
                   [(0, 0), (0.05, 1), (0.3, 0)])
    st.mix(sw, 0, 0.3)
    sparkle(st, 0.1, 12, 4000, 10000, 34, 0.15, 0.25)
    return st.normalize(-3).fade(0.002, 0.1)


def chord_pad(freqs, sec, cutoff, amp=1.0):
    out = []
    for f in freqs:
        mix(out, add(tone(f, sec, 1.0, "saw"), tone(f * 1.004, sec, 0.8, "saw")))
    return scale(biquad(out, "lowpass", cutoff), amp)


def skill_activated_bus_sfx():
    st = Stereo()
    riser = env_curve(sweep_bandpass(noise(0.45, 1.0, random.Random(41)), 400, 7000, 1.5),
                      [(0, 0), (0.4, 1), (0.45, 0.2)])
    st.mix(riser, 0, 0.5)
    hit = env_adsr(chord_pad([261.6, 329.6, 392.0, 523.3], 1.3, 3500), 0.005, 0.25, 0.35, 0.6)
    st.mix(hit, 0.35, 0.45, -0.2)
    st.mix(bell(1046.5, 1.2, 0.5, 1.0), 0.35, 0.4, 0.3)
    st.mix(bell(1568.0, 1.2, 0.45, 1.0), 0.38, 0.3, -0.3)
    boom = env_exp(tone(90.0, 0.6, 1.0, glide=50.0), 0.15, 0.002)
    st.mix(boom, 0.35, 0.6)
    sparkle(st, 0.4, 20, 3000, 9000, 42, 0.12, 0.4)
    return st.normalize(-2).fade(0.002, 0.2)


def skill_activated_oneshot_bus_sfx():
    st = Stereo()
    sw = env_curve(sweep_bandpass(noise(0.5, 1.0, random.Random(43)), 6000, 300, 1.8),
                   [(0, 0), (0.04, 1), (0.5, 0)])
    st.mix(sw, 0, 0.6)
    boom = env_exp(tone(110.0, 0.7, 1.0, glide=45.0), 0.18, 0.002)
    st.mix(boom, 0.0, 0.7)
    st.mix(bell(1318.5, 0.9, 0.4, 0.8), 0.05, 0.35, 0.4)
    st.mix(bell(1975.5, 0.9, 0.35, 0.8), 0.1, 0.3, -0.4)
    return st.normalize(-2).fade(0.002, 0.15)


# --- crowds ------------------------------------------------------------------------

FORMANTS = {"a": (800, 1200, 2500), "e": (500, 1800, 2500), "o": (500, 900, 2400),
            "u": (320, 800, 2300), "i": (300, 2200, 2900)}


def voice(f0, sec, vowel, rng, fall=0.85):
    """One shouting voice: a buzzy source through three formant filters."""
    src = tone(f0, sec, 1.0, "saw", glide=f0 * fall, vibrato=(rng.uniform(4, 7), 0.4))
    src = add(src, noise(sec, 0.15, rng))
    out = []
    for i, f in enumerate(FORMANTS[vowel]):
        mix(out, biquad(src, "bandpass", f * rng.uniform(0.92, 1.08), 6.0), 0, (1.0, 0.6, 0.25)[i])
    return env_adsr(out, rng.uniform(0.05, 0.2), 0.2, 0.7, rng.uniform(0.2, 0.5))


def clap_bank(rng, count=6):
    bank = []
    for _ in range(count):
        c = []
        for k in range(3):
            burst = env_exp(noise(0.06, 1.0, rng), rng.uniform(0.004, 0.008), 0.0003)
            mix(c, burst, k * rng.uniform(0.004, 0.009))
        c = biquad(biquad(c, "bandpass", rng.uniform(900, 1800), 1.2), "highpass", 400)
        bank.append(fade(env_exp(c, 0.03, 0.0003), 0.0005, 0.005))
    return bank


def whistle(rng, sec):
    f = rng.uniform(2200, 3400)
    up = rng.random() < 0.5
    s = tone(f * (0.8 if up else 1.1), sec, 1.0, glide=f * (1.1 if up else 0.75), vibrato=(6, 0.3))
    s = add(s, biquad(noise(sec, 0.08, rng), "bandpass", f, 4))
    return env_adsr(s, 0.03, 0.1, 0.8, 0.08)


def crowd(sec, seed, shouts=40, claps=250, whistles=4, vowels="aeo", pitch=(160, 380),
          curve=None, roar=0.35, clap_gain=0.5, fall=0.85):
    rng = random.Random(seed)
    st = Stereo(silence(sec), silence(sec))
    # the roar of the room: band-limited noise
    room = biquad(biquad(noise(sec, 1.0, rng), "lowpass", 2200), "highpass", 250)
    st.mix(room, 0, roar, -0.3)
    st.mix(biquad(biquad(noise(sec, 1.0, rng), "lowpass", 2000), "highpass", 260), 0, roar, 0.3)
    bank = [voice(rng.uniform(*pitch), rng.uniform(0.6, 1.4), rng.choice(vowels), rng, fall)
            for _ in range(10)]
    for _ in range(shouts):
        v = resample(rng.choice(bank), rng.uniform(0.85, 1.2))
        st.mix(v, rng.uniform(0, max(0.1, sec - 1.0)), rng.uniform(0.15, 0.35), rng.uniform(-0.9, 0.9))
    cb = clap_bank(rng)
    for _ in range(claps):
        st.mix(rng.choice(cb), rng.uniform(0, sec - 0.1), clap_gain * rng.uniform(0.3, 1.0), rng.uniform(-1, 1))
    for _ in range(whistles):
        st.mix(whistle(rng, rng.uniform(0.3, 0.7)), rng.uniform(0, sec - 0.8), 0.12, rng.uniform(-0.8, 0.8))
    if curve:
        st.l, st.r = env_curve(st.l, curve), env_curve(st.r, curve)
    return st


def with_room(st, name, db=-3.0, fout=0.3, reverb="45"):
    """Adds a little hall reverb with sox and normalises."""
    raw = write_wav(W(name + ".dry.wav"), st)
    out = W(name + ".wet.wav")
    sox(raw, out, "reverb", reverb, "50", "80", "100", "0", "-4", "gain", "-n", str(db))
    res = read_wav(out)
    res.trim(len(st.l) / RATE)
    return res.fade(0.01, fout)


def people_cheer():
    st = crowd(4.0, 51, shouts=60, claps=420, whistles=6,
               curve=[(0, 0.3), (0.25, 1.0), (2.8, 0.9), (4.0, 0.0)])
    return with_room(st, "people_cheer", -2.0, 0.4)


def live_start_people():
    st = crowd(5.0, 52, shouts=70, claps=500, whistles=7,
               curve=[(0, 0.0), (0.8, 0.55), (2.5, 1.0), (3.8, 0.85), (5.0, 0.0)])
    return with_room(st, "live_start_people", -2.0, 0.6)


def people_boo():
    st = crowd(3.2, 53, shouts=55, claps=0, whistles=0, vowels="uo", pitch=(95, 170),
               curve=[(0, 0.2), (0.3, 1.0), (2.4, 0.8), (3.2, 0.0)], roar=0.2, fall=0.8)
    return with_room(st, "people_boo", -3.0, 0.5)


def live_start_public():
    """The hall before the show: murmur, scattered claps, a rising cheer."""
    st = crowd(9.0, 54, shouts=60, claps=260, whistles=5, pitch=(140, 300),
               curve=[(0, 0.0), (0.6, 0.45), (5.5, 0.55), (7.5, 1.0), (9.0, 0.0)], roar=0.45,
               clap_gain=0.35)
    return with_room(st, "live_start_public", -3.0, 0.8)


# --- musical cues rendered through the soundfont ------------------------------------

def fanfare():
    s = Song("results fanfare", 132)
    tp = s.part("trumpets", 0, 56, vol=110, reverb=60)
    hn = s.part("horns", 1, 60, vol=100, reverb=60, pan=44)
    tb = s.part("trombone", 2, 57, vol=100, reverb=60, pan=84)
    dr = s.part("timpani", 3, 47, vol=110, reverb=50)
    cy = s.part("cymbals", 9, 48, vol=110, reverb=60)
    s.mel(tp, 0, "G4:1 C5:1 E5:1 G5:4 E5:1 G5:1 C6:12", vel=108)
    s.mel(hn, 0, "r:3 E4:4 r:2 G4:12", vel=100)
    s.mel(tb, 0, "r:3 C3:4 r:2 C3:12", vel=100)
    s.mel(dr, 0, "r:3 C2:4 r:1 G2:1 C2:12", vel=110)
    s.drums(cy, s.t(0, 2.25), 1, c="X", humanize=0)
    s.drums(cy, s.t(0, 2.25), 1, c2="x", humanize=0)
    mid = W("fanfare.mid")
    end = s.write_midi(mid, tail_sec=1.6)
    raw = render.fluid(mid, W("fanfare.raw.wav"))
    out = W("fanfare.wav")
    sox(raw, out, "trim", "0", "%.3f" % end, "gain", "-n", "-2", "fade", "t", "0.002", "-0", "0.6")
    return out


CUES = [
    ("note_perfect", note_perfect), ("note_great", note_great), ("note_good", note_good),
    ("note_bad", note_bad), ("bell_ding", bell_ding), ("pad_press", pad_press),
    ("pad_sustain", pad_sustain), ("btn_accept", btn_accept), ("btn_back", btn_back),
    ("btn_change", btn_change), ("on_list_next_song", on_list_next_song), ("text_bip", text_bip),
    ("alert", alert), ("skill_ready", skill_ready), ("skill_activated", skill_activated),
    ("skill_activated_oneshot", skill_activated_oneshot),
    ("skill_activated_bus_sfx", skill_activated_bus_sfx),
    ("skill_activated_oneshot_bus_sfx", skill_activated_oneshot_bus_sfx),
    ("people_cheer", people_cheer),
]
OGG_CUES = [("live_start_people", live_start_people), ("people_boo", people_boo),
            ("live_start_public", live_start_public)]


def build_all(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, fn in CUES:
        write_wav(os.path.join(out_dir, name + ".wav"), fn())
    src = fanfare()
    sox(src, os.path.join(out_dir, "live_completed_scr.wav"))
    for i, (name, fn) in enumerate(OGG_CUES):
        wav = write_wav(W(name + ".wav"), fn())
        render.ogg(wav, os.path.join(out_dir, name + ".ogg"), quality=3.0, serial=3000 + i)
    print("sound cues: %d files in %s" % (len(CUES) + 1 + len(OGG_CUES), out_dir))
