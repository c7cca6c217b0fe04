"""Charts for the four difficulties, placed on the onsets of a composition.

The candidates are the onsets of the parts a player can hear clearly: the
lead melody, the drums and rhythmic stabs. Each candidate gets a weight from
what sounds there and where it falls in the bar; each difficulty keeps the
heaviest candidates up to its density, with its own minimum spacing. Lanes
follow the melody's contour (higher pitch, further right); drum-only notes sit
on fixed lanes (kick left of centre, snare right of centre, crashes outside).
"""

import smf
from smf import TPQ
from music import BAR, DRUMS

LANES = 6
EASY_LANES = (0, 2, 3, 5)  # N1, N3, N4, N6
TAP_SEC = 0.1
SAME_LANE_GAP = 0.15

# note number of lane i (0 = N1, the leftmost) for difficulty k
def note_number(k, lane):
    return 29 + 24 * k - lane


FLICK_NOTE = 116

DIFFS = [
    # name, min spacing (s), notes per second, grid (ticks), pair budget per bar, min hold (s)
    dict(name="EASY", gap=0.42, nps=1.0, grid=TPQ, pairs=0.0, hold=0.9),
    dict(name="MEDIUM", gap=0.21, nps=2.0, grid=TPQ // 2, pairs=0.12, hold=0.6),
    dict(name="HARD", gap=0.16, nps=3.5, grid=TPQ // 2, pairs=0.3, hold=0.5),
    dict(name="PRO", gap=0.085, nps=5.4, grid=TPQ // 4, pairs=0.55, hold=0.5),
]

WEIGHT = {"lead": 4.0, "k": 2.0, "s": 2.5, "c": 2.2, "t": 1.6, "cl": 1.2, "h": 0.5,
          "stab": 2.4, "bass": 0.8}

_DRUM_CLASS = {}
for _k, _v in DRUMS.items():
    if _k in ("k", "k2"):
        _DRUM_CLASS[_v] = "k"
    elif _k in ("s", "s2", "rim"):
        _DRUM_CLASS[_v] = "s"
    elif _k in ("c", "c2", "sp", "ch"):
        _DRUM_CLASS[_v] = "c"
    elif _k.startswith("t") and _k[1:].isdigit():
        _DRUM_CLASS[_v] = "t"
    elif _k in ("cl",):
        _DRUM_CLASS[_v] = "cl"
    elif _k in ("oh", "r", "rb", "tam"):
        # closed hi-hats sink under distorted guitars, so only the open hat,
        # the ride and the tambourine stand for the off-beats
        _DRUM_CLASS[_v] = "h"


class Cand:
    def __init__(self, tick):
        self.tick = tick
        self.kinds = set()
        self.lead = None  # (pitch, dur ticks)
        self.tom = None
        self.weight = 0.0


def metric_weight(tick):
    pos = tick % BAR
    if pos == 0:
        return 3.0
    if pos == 2 * TPQ:
        return 2.0
    if pos % TPQ == 0:
        return 1.3
    if pos % (TPQ // 2) == 0:
        return 0.6
    return 0.0


def collect(song):
    cands = {}

    def get(t):
        if t not in cands:
            cands[t] = Cand(t)
        return cands[t]

    for p in song.parts:
        if p.role == "lead":
            for t, d, pitch, v in p.notes:
                c = get(t)
                if c.lead is None or pitch > c.lead[0]:
                    c.lead = (pitch, d)
                c.kinds.add("lead")
        elif p.role == "drums":
            for t, d, pitch, v in p.notes:
                cls = _DRUM_CLASS.get(pitch)
                # soft hats and ghost notes are felt, not heard: leave them out
                if cls and v >= (85 if cls == "h" else 50):
                    c = get(t)
                    c.kinds.add(cls)
                    if cls == "t":
                        c.tom = pitch
        elif p.role in ("stab", "bass"):
            for t, d, pitch, v in p.notes:
                get(t).kinds.add(p.role)
    for c in cands.values():
        c.weight = sum(WEIGHT[k] for k in c.kinds) + metric_weight(c.tick)
        if c.lead:
            c.weight += min(2.0, c.lead[1] / TPQ)
    return cands


class Chart:
    def __init__(self, diff):
        self.diff = diff
        self.notes = []  # (on tick, off tick, lane)


def build(song, overrides=None):
    """Returns (charts, flick windows). overrides: per-difficulty dict updates."""
    tm = song.tempo_map()
    cands = collect(song)
    sec = {t: tm.sec(t) for t in cands}
    charts = []
    flicks = []
    prev_selected = set()
    for k, base in enumerate(DIFFS):
        d = dict(base)
        if overrides and k in overrides:
            d.update(overrides[k])
        selected = set()
        holds = {}
        pairs = set()
        for s in song.sections:
            energy = s.get("energy", 1.0)
            flick = s.get("flick", False) and k > 0
            span = tm.sec(s["end"]) - tm.sec(s["start"])
            pool = [c for c in cands.values() if s["start"] <= c.tick < s["end"]]
            if s.get("rest") or not pool:
                continue
            grid, gap, nps = d["grid"], d["gap"], d["nps"] * energy
            if flick:
                grid, gap, nps = TPQ, max(gap, 0.36), min(nps, 1.6)
            want = int(round(nps * span))
            pool = [c for c in pool if c.tick % grid == 0 and c.weight >= s.get("min_weight", 0)]
            chosen = [t for t in prev_selected if s["start"] <= t < s["end"] and t % grid == 0]
            if flick:
                chosen = []
            times = sorted(sec[t] for t in chosen)
            # heaviest first; among equals the one on the stronger beat, then earlier
            pool.sort(key=lambda c: (-c.weight, -metric_weight(c.tick), c.tick))
            for c in pool:
                if len(chosen) >= want:
                    break
                if c.tick in chosen:
                    continue
                t = sec[c.tick]
                if any(abs(t - u) < gap - 1e-6 for u in times):
                    continue
                chosen.append(c.tick)
                times.append(t)
            chosen.sort()
            # holds on long melody notes
            if not flick and not s.get("no_holds"):
                for t in chosen:
                    c = cands[t]
                    if c.lead and tm.sec(t + c.lead[1]) - sec[t] >= d["hold"]:
                        holds[t] = t + c.lead[1] - TPQ // 8
            # pairs where a crash or a downbeat kick meets the melody
            if not flick and d["pairs"] > 0:
                bars = (s["end"] - s["start"]) / BAR
                budget = int(round(d["pairs"] * bars * energy))
                opts = [t for t in chosen if "c" in cands[t].kinds or
                        ("k" in cands[t].kinds and t % BAR == 0) or
                        ("stab" in cands[t].kinds and "s" in cands[t].kinds)]
                opts.sort(key=lambda t: (-cands[t].weight, t))
                for t in opts[:budget]:
                    pairs.add(t)
            if flick and (s["start"], s["end"]) not in flicks:
                flicks.append((s["start"], s["end"]))
            selected.update(chosen)
        chart = lay_out(song, tm, cands, sorted(selected), holds, pairs, k, d)
        charts.append(chart)
        prev_selected = selected
    return charts, flicks


def lay_out(song, tm, cands, times, holds, pairs, k, d):
    """Lanes for the chosen times; resolves holds, pairs and lane spacing."""
    chart = Chart(d)
    lanes = EASY_LANES if k == 0 else tuple(range(LANES))
    free_at = {ln: -1.0 for ln in lanes}  # seconds when the lane may take a new note
    last_on = {ln: -9.0 for ln in lanes}
    hold_until = -1.0  # while a hold runs, easier levels keep the other hands free
    prev_pitch, prev_idx, prev_time = None, len(lanes) // 2, -9.0
    drum_flip = 0
    section_of = {}
    for s in song.sections:
        for t in times:
            if s["start"] <= t < s["end"]:
                section_of[t] = s
    ranges = {}
    for s in song.sections:
        ps = [cands[t].lead[0] for t in times if section_of.get(t) is s and cands[t].lead]
        ranges[id(s)] = (min(ps), max(ps)) if ps else (60, 72)

    def free(ln, t):
        return t >= free_at[ln] - 1e-9 and t - last_on[ln] >= SAME_LANE_GAP - 1e-9

    def place(ln, t_on, t_off):
        on = tick_on
        off = int(round(tm.tick(t_off)))
        chart.notes.append((on, off, ln))
        free_at[ln] = t_off + 0.05
        last_on[ln] = t_on

    for tick_on in times:
        c = cands[tick_on]
        t = tm.sec(tick_on)
        if k <= 1 and t < hold_until - 1e-6:
            continue
        n = len(lanes)
        s = section_of.get(tick_on)
        # preferred lane index into `lanes`
        if c.lead:
            pitch = c.lead[0]
            lo, hi = ranges[id(s)] if s else (60, 72)
            absolute = 0 if hi == lo else round((pitch - lo) / (hi - lo) * (n - 1))
            if prev_pitch is None or t - prev_time > 1.2:
                idx = absolute
            else:
                step = pitch - prev_pitch
                move = 0 if step == 0 else (1 if abs(step) <= 3 else 2) * (1 if step > 0 else -1)
                idx = prev_idx + move
                # drift back towards the absolute place so long runs don't stick to a wall
                if idx < 0 or idx >= n:
                    idx = prev_idx - move
                if abs(idx - absolute) > 2:
                    idx += 1 if absolute > idx else -1
            idx = max(0, min(n - 1, idx))
            prev_pitch = pitch
        else:
            kinds = c.kinds
            if "c" in kinds:
                idx = 0 if drum_flip % 2 == 0 else n - 1
            elif "t" in kinds:
                # toms sweep from high (left) to low (right)
                order = sorted({DRUMS[x] for x in ("t1", "t2", "t3", "t4", "t5", "t6")}, reverse=True)
                pos = order.index(c.tom) if c.tom in order else 0
                idx = min(n - 1, pos * n // len(order))
            elif "s" in kinds or "cl" in kinds or "stab" in kinds:
                idx = n // 2 + (drum_flip % 2 if n > 4 else 0)
            elif "k" in kinds:
                idx = n // 2 - 1 - (drum_flip % 2 if n > 4 else 0)
            else:
                idx = (prev_idx + 1) % n if drum_flip % 2 else (prev_idx - 1) % n
            drum_flip += 1
        # the lane must be free: try the preferred lane, then its neighbours
        order = sorted(range(n), key=lambda i: (abs(i - idx), -i if (prev_idx or 0) > idx else i))
        pick = next((i for i in order if free(lanes[i], t)), None)
        if pick is None:
            continue
        ln = lanes[pick]
        is_hold = tick_on in holds
        if is_hold:
            t_off = tm.sec(holds[tick_on])
            t_off = max(t + 0.5, t_off)
        else:
            t_off = t + TAP_SEC
        place(ln, t, t_off)
        if is_hold:
            free_at[ln] = t_off + SAME_LANE_GAP
            hold_until = t_off + 0.1
        prev_idx, prev_time = pick, t
        if tick_on in pairs and not is_hold and t >= hold_until:
            mirror = n - 1 - pick
            opts = [mirror] if abs(mirror - pick) >= 2 else []
            opts += [i for i in range(n) if abs(i - pick) >= 2 and i != mirror]
            for i in opts:
                if free(lanes[i], t):
                    place(lanes[i], t, t + TAP_SEC)
                    break
    chart.notes.sort()
    return chart


def write(path, song, charts, flicks):
    conductor = smf.Track(song.title)
    conductor.time_signature(0, 4)
    for tick, bpm in song.tempos:
        conductor.tempo(tick, bpm)
    tracks = [conductor]
    for k, ch in enumerate(charts):
        tr = smf.Track(ch.diff["name"])
        for on, off, lane in ch.notes:
            tr.note(on, off - on, 0, note_number(k, lane), 100)
        tracks.append(tr)
    fl = smf.Track("FLICK")
    for start, end in flicks:
        ons = [on for ch in charts[1:] for on, off, _ in ch.notes if start <= on < end]
        offs = [off for ch in charts[1:] for on, off, _ in ch.notes if start <= on < end]
        if not ons:
            continue
        a = max(0, min(ons) - TPQ // 16)
        b = max(offs) + TPQ // 16
        fl.note(a, b - a, 0, FLICK_NOTE, 100)
    tracks.append(fl)
    smf.write(path, tracks)
