"""A small composition kit: songs made of parts, written with text patterns.

Times are MIDI ticks (480 per quarter note). A bar is four quarters. Pattern
strings use one character per sixteenth note, so a bar is 16 characters.
"""

import random
import re

import smf
from smf import TPQ

SIXTEENTH = TPQ // 4
BAR = 4 * TPQ

_PC = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def P(name):
    """Pitch name to MIDI number: 'C4' is 60, 'F#3' 54, 'Bb2' 46."""
    m = re.fullmatch(r"([A-G])([#b]*)(-?\d)", name)
    if not m:
        raise ValueError("bad pitch %r" % name)
    pc = _PC[m.group(1)] + m.group(2).count("#") - m.group(2).count("b")
    return 12 * (int(m.group(3)) + 1) + pc


QUALITIES = {
    "": (0, 4, 7), "m": (0, 3, 7), "5": (0, 7), "7": (0, 4, 7, 10),
    "maj7": (0, 4, 7, 11), "m7": (0, 3, 7, 10), "6": (0, 4, 7, 9),
    "m6": (0, 3, 7, 9), "9": (0, 4, 7, 10, 14), "m9": (0, 3, 7, 10, 14),
    "maj9": (0, 4, 7, 11, 14), "add9": (0, 4, 7, 14), "madd9": (0, 3, 7, 14),
    "sus4": (0, 5, 7), "sus2": (0, 2, 7), "7sus4": (0, 5, 7, 10),
    "dim": (0, 3, 6), "m7b5": (0, 3, 6, 10), "aug": (0, 4, 8), "13": (0, 4, 10, 14, 21),
}


class Chord:
    def __init__(self, sym):
        self.sym = sym
        main, _, bass = sym.partition("/")
        m = re.fullmatch(r"([A-G][#b]?)(.*)", main)
        if not m or m.group(2) not in QUALITIES:
            raise ValueError("bad chord %r" % sym)
        self.root = P(m.group(1) + "0") % 12
        self.intervals = QUALITIES[m.group(2)]
        self.bass = P(bass + "0") % 12 if bass else self.root

    def tones(self):
        return [(self.root + i) % 12 for i in self.intervals]

    def voicing(self, center=60, count=None):
        """Close voicing of the chord's tones around a centre pitch."""
        ivs = list(self.intervals)
        if count:
            while len(ivs) < count:
                ivs.append(ivs[len(ivs) - len(self.intervals)] + 12)
            ivs = ivs[:count]
        base = self.root + 12 * ((center - 6 - self.root) // 12)
        notes = sorted(base + i for i in ivs)
        while notes[-1] - center > 7:
            notes = sorted(notes[:-1] + [notes[-1] - 12])
        while center - notes[0] > 10:
            notes = sorted(notes[1:] + [notes[0] + 12])
        return sorted(set(notes))  # folding an added octave back can double a tone

    def bass_note(self, low=P("E1"), high=P("D#2")):
        n = self.bass + 12 * ((low - self.bass) // 12 + 1)
        if n - 12 >= low:
            n -= 12
        while n > high:
            n -= 12
        return n


_SHARPS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
_FLATS = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]


def transpose(text, semis, flats=False):
    """Transposes chord text ('E:4 B/D#:4') by semitones."""
    names = _FLATS if flats else _SHARPS

    def one(name):
        return names[(P(name + "0") + semis) % 12]

    out = []
    for tok in text.split():
        if tok == "|":
            out.append(tok)
            continue
        sym, colon, beats = tok.partition(":")
        main, slash, bass = sym.partition("/")
        m = re.fullmatch(r"([A-G][#b]?)(.*)", main)
        new = one(m.group(1)) + m.group(2)
        if slash:
            new += "/" + one(bass)
        out.append(new + colon + beats)
    return " ".join(out)


def prog(text):
    """'E:4 B:4 C#m:2 A:2' -> [(Chord, beats), ...]."""
    out = []
    for tok in text.split():
        if tok == "|":
            continue
        sym, _, beats = tok.partition(":")
        out.append((Chord(sym), float(beats or 4)))
    return out


class ChordTrack:
    """The harmony over time, for parts that follow the chords."""

    def __init__(self):
        self.spans = []  # (start, end, Chord)

    def add(self, tick, text):
        for ch, beats in prog(text):
            end = tick + int(round(beats * TPQ))
            self.spans.append((tick, end, ch))
            tick = end
        return tick

    def at(self, tick):
        for s, e, ch in self.spans:
            if s <= tick < e:
                return ch
        raise KeyError("no chord at tick %d" % tick)


class Part:
    def __init__(self, name, ch, program, vol=100, pan=64, reverb=40, chorus=0,
                 bank=0, role=None):
        self.name, self.ch, self.program = name, ch, program
        self.vol, self.pan, self.reverb, self.chorus, self.bank = vol, pan, reverb, chorus, bank
        self.role = role
        self.notes = []  # (tick, dur, pitch, vel)
        self.ccs = []  # (tick, ctl, val)

    def add(self, tick, dur, pitch, vel):
        vel = max(1, min(127, int(vel)))
        if not 0 <= pitch <= 127:
            raise ValueError("%s: pitch %d out of range" % (self.name, pitch))
        self.notes.append((int(tick), max(1, int(dur)), int(pitch), vel))

    def cc(self, tick, ctl, val):
        self.ccs.append((int(tick), ctl, int(val)))


# General MIDI percussion keys used by drum patterns
DRUMS = {
    "k": 36, "k2": 35, "s": 38, "s2": 40, "rim": 37, "cl": 39, "h": 42, "ph": 44, "oh": 46,
    "c": 49, "c2": 57, "r": 51, "rb": 53, "sp": 55, "ch": 52, "t1": 50, "t2": 48,
    "t3": 47, "t4": 45, "t5": 43, "t6": 41, "tam": 54, "cb": 56, "sh": 70, "cab": 69,
    "wb": 76, "wb2": 77, "tri": 81, "trio": 80, "bongo": 60, "bongo2": 61, "conga": 63,
    "conga2": 64, "tim": 65, "clave": 75, "agogo": 67, "guiro": 73, "snap": 39,
}
DRUM_VEL = {"x": 96, "X": 120, "o": 64, "g": 40, "O": 80}


def _fit(pat, steps):
    """Patterns of 4, 8, 16... steps repeat to fill; other lengths are padded with rests."""
    if len(pat) >= steps:
        return pat[:steps]
    if len(pat) % 4 == 0:
        return (pat * (steps // len(pat) + 1))[:steps]
    return pat + "." * (steps - len(pat))


class Song:
    def __init__(self, title, bpm, seed=1):
        self.title = title
        self.tempos = [(0, float(bpm))]
        self.parts = []
        self.sections = []  # dicts with start, end (ticks), name and chart options
        self.chords = ChordTrack()
        self.rng = random.Random(seed)
        self.markers = {}

    # time --------------------------------------------------------------
    @staticmethod
    def t(bar, beat=0.0):
        return int(round(bar * BAR + beat * TPQ))

    def tempo(self, bar, bpm, beat=0.0):
        self.tempos.append((self.t(bar, beat), float(bpm)))
        self.tempos.sort()

    def tempo_map(self):
        return smf.TempoMap(self.tempos)

    # structure -----------------------------------------------------------
    def part(self, *args, **kw):
        p = Part(*args, **kw)
        self.parts.append(p)
        return p

    def section(self, bar, bars, name, **opts):
        s = dict(start=self.t(bar), end=self.t(bar + bars), name=name)
        s.update(opts)
        self.sections.append(s)
        return s

    def last_tick(self):
        return max(t + d for p in self.parts for t, d, _, _ in p.notes)

    # writing helpers ------------------------------------------------------
    def vary(self, vel, spread=6):
        return vel + self.rng.randint(-spread, spread)

    def mel(self, part, tick, text, vel=96, gate=0.92, tr=0, unit=SIXTEENTH):
        """Melody from tokens 'E5:2' (pitch, length in sixteenths); 'r:4' rests.
        Suffix '>' accents, '.' staccato, '_' legato; '|' is a bar line and
        checks that the bar holds sixteen sixteenths."""
        bar_start, pos = tick, tick
        for tok in text.split():
            if tok == "|":
                if (pos - bar_start) % BAR:
                    raise ValueError("%s: bar of %d ticks in %r" % (part.name, pos - bar_start, text))
                bar_start = pos
                continue
            m = re.fullmatch(r"([A-Gr][#b]?-?\d?):(\d+(?:\.\d+)?)([>._]*)", tok)
            if not m:
                raise ValueError("bad melody token %r" % tok)
            length = int(round(float(m.group(2)) * unit))
            if m.group(1) != "r":
                g = gate
                if "." in m.group(3):
                    g = 0.5
                if "_" in m.group(3):
                    g = 1.0
                v = vel + (18 if ">" in m.group(3) else 0)
                part.add(pos, max(30, int(length * g)), P(m.group(1)) + tr, self.vary(v, 4))
            pos += length
        return pos

    def bars(self, part, bar, lines, **kw):
        """One melody line per bar, each checked to fill its bar exactly."""
        t = self.t(bar)
        for i, line in enumerate(lines):
            end = self.mel(part, t, line, **kw)
            if end - t != BAR:
                raise ValueError("%s bar %d: %r lasts %d ticks" % (part.name, bar + i, line, end - t))
            t = end
        return t

    def drums(self, part, tick, bars=1, humanize=5, **lines):
        """Drum lines per instrument: drums(p, t, 2, k='x...x...', s='....x...')."""
        for inst, pat in lines.items():
            pat = _fit(pat.replace(" ", "").replace("|", ""), bars * 16)
            steps = bars * 16
            for i, c in enumerate(pat[:steps]):
                if c in DRUM_VEL:
                    part.add(tick + i * SIXTEENTH, 90, DRUMS[inst], self.vary(DRUM_VEL[c], humanize))
        return tick + bars * BAR

    def follow(self, part, tick, bars, pattern, voice, vel=90, humanize=5):
        """Chord-following part. pattern: one char per sixteenth; a note-start
        char, '-' holds the previous note, '.' is silence. voice(ch, c) gives the
        pitches for chord ch and start char c."""
        steps = bars * 16
        pat = _fit(pattern.replace(" ", "").replace("|", ""), steps)
        i = 0
        while i < steps:
            c = pat[i]
            if c in ".-":
                i += 1
                continue
            j = i + 1
            while j < steps and pat[j] == "-":
                j += 1
            start = tick + i * SIXTEENTH
            ch = self.chords.at(start)
            accent = 16 if c.isupper() else 0
            for p in voice(ch, c):
                part.add(start, (j - i) * SIXTEENTH - 12, p, self.vary(vel + accent, humanize))
            i = j
        return tick + bars * BAR

    # output --------------------------------------------------------------
    def write_midi(self, path, tail_sec=3.0):
        tm = self.tempo_map()
        end = int(tm.tick(tm.sec(self.last_tick()) + tail_sec))
        conductor = smf.Track(self.title)
        conductor.time_signature(0, 4)
        for tick, bpm in self.tempos:
            conductor.tempo(tick, bpm)
        tracks = [conductor]
        for p in self.parts:
            tr = smf.Track(p.name)
            if p.ch != 9:
                tr.cc(0, p.ch, 0, p.bank)
            tr.program(0, p.ch, p.program)
            tr.cc(0, p.ch, 7, p.vol)
            tr.cc(0, p.ch, 10, p.pan)
            tr.cc(0, p.ch, 91, p.reverb)
            tr.cc(0, p.ch, 93, p.chorus)
            for tick, ctl, val in p.ccs:
                tr.cc(tick, p.ch, ctl, val)
            for tick, dur, pitch, vel in p.notes:
                tr.note(tick, dur, p.ch, pitch, vel)
            tracks.append(tr)
        # a silent controller at the very end keeps the renderer going through the tail
        tracks[-1].cc(end, self.parts[-1].ch, 1, 0)
        smf.write(path, tracks, end_tick=end)
        return tm.sec(end)
