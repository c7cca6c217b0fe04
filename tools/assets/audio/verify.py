#!/usr/bin/env python3
"""Checks the built-in songs and the sound files.

For each song folder in res/live_songs: song.ini parses and has every key;
notes.mid parses; every chart note lies inside the audio; per difficulty the
note count, density, holds, pairs and flick notes; no two notes of one lane
overlap or crowd each other; Easy uses only its four lanes; the levels rise
with density; preview and cover have the expected form. Then it measures how
well the chart sits on the audio: an onset envelope is computed from the
decoded guitar.ogg, and for every chart note the strongest onset within
+-40 ms is located. Exit status 1 when any check fails.

    tools/assets/audio/verify.py [--no-align] [res_dir]
"""

import math
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "lib"))
import smf  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DIFF_NAMES = ["Easy", "Medium", "Hard", "Pro"]
EASY_ALLOWED = {29, 27, 26, 24}
FLICK = 116
HOLD_SEC = 0.2
MIN_LANE_GAP = 0.15
SFX_CUES = ["alert", "bell_ding", "btn_accept", "btn_back", "btn_change", "live_completed_scr",
            "live_start_people", "note_perfect", "note_great", "note_good", "note_bad",
            "on_list_next_song", "pad_press", "pad_sustain", "people_boo", "people_cheer",
            "skill_activated", "skill_activated_bus_sfx", "skill_activated_oneshot",
            "skill_activated_oneshot_bus_sfx", "skill_ready", "text_bip"]
STORY_SOUNDS = ["assets/sfx/live_start_public.ogg", "assets/sfx/people_cheer.wav",
                "assets/sfx/skill_activated.wav", "assets/sfx/solo_1.ogg", "assets/sfx/solo_2.ogg",
                "assets/sfx/solo_end.ogg", "assets/vn/bgm/pugtoosanpo.ogg",
                "assets/vn/bgm/careless_summer.ogg", "assets/vn/bgm/famipop2.ogg",
                "assets/bgm/bgm_black_world.ogg", "assets/bgm/bgm_regret.ogg",
                "assets/bgm/bgm_reunion.ogg"]

failures = []


def fail(where, msg):
    failures.append("%s: %s" % (where, msg))


def run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def audio_info(path):
    """(seconds, rate, channels) from soxi; None when the file does not decode."""
    r = run(["soxi", path])
    if r.returncode:
        return None
    rate = int(re.search(r"Sample Rate\s*:\s*(\d+)", r.stdout).group(1))
    ch = int(re.search(r"Channels\s*:\s*(\d+)", r.stdout).group(1))
    secs = float(run(["soxi", "-D", path]).stdout)
    return secs, rate, ch


def read_ini(path):
    sections, cur = {}, None
    with open(path, encoding="utf-8") as f:
        text = f.read(65536)
    for n, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith(";") or line.startswith("#"):
            continue
        m = re.fullmatch(r"\[(\w+)\]", line)
        if m:
            cur = sections.setdefault(m.group(1), {})
            continue
        m = re.fullmatch(r'(\w+)\s*=\s*(?:"([^"]*)"|(-?\d+))', line)
        if not m or cur is None:
            raise ValueError("line %d unreadable: %r" % (n, line))
        cur[m.group(1)] = m.group(2) if m.group(2) is not None else int(m.group(3))
    return sections


def chart_notes(path):
    """Notes per note number as (on_sec, off_sec), plus the tempo changes."""
    tpq, tracks = smf.read(path)
    tempos = sorted((t, d) for tr in tracks for t, k, d in tr if k == "tempo")
    changes = [(t, 60_000_000 / us) for t, us in tempos] or [(0, 120.0)]
    tm = smf.TempoMap(changes, tpq)
    notes = {}
    for tr in tracks:
        open_ = {}
        for tick, kind, d in tr:
            if kind == "on":
                key = (d[0], d[1])
                if key in open_:
                    raise ValueError("note %d starts again before it ended (tick %d)" % (d[1], tick))
                open_[key] = tick
            elif kind == "off":
                key = (d[0], d[1])
                if key in open_:
                    on = open_.pop(key)
                    notes.setdefault(d[1], []).append((tm.sec(on), tm.sec(tick), on))
        if open_:
            raise ValueError("notes never released: %s" % sorted(k[1] for k in open_))
    return tpq, changes, notes


def decode_mono(path, rate):
    r = subprocess.run(["sox", path, "-t", "raw", "-r", str(rate), "-c", "1", "-b", "16",
                        "-e", "signed", "-"], capture_output=True)
    n = len(r.stdout) // 2
    return struct.unpack("<%dh" % n, r.stdout[:2 * n])


def first_sound(path, level=0.01):
    """Seconds to the first sample above `level` (-40 dBFS)."""
    x = decode_mono(path, 48000)[:48000 * 5]
    lim = int(level * 32768)
    for i, s in enumerate(x):
        if abs(s) > lim:
            return i / 48000
    return float("inf")


def onset_envelope(path, rate=24000, hop=60):
    """Onset strength per hop (2.5 ms): the rise of log energy in three bands,
    the full signal, its first difference and its second difference (crude
    high-pass filters that bring out pick attacks, snares and hi-hats), each
    compared with the level of the previous 5 ms and summed."""
    x = decode_mono(path, rate)
    d1 = [0] + [x[i] - x[i - 1] for i in range(1, len(x))]
    d2 = [0] + [d1[i] - d1[i - 1] for i in range(1, len(d1))]
    env = []
    for sig in (x, d1, d2):
        e = []
        for i in range(0, len(sig) - hop, hop):
            seg = sig[i:i + hop]
            e.append(math.log10(1e-3 + sum(v * v for v in seg) / hop))
        env.append(e)
    n = min(len(e) for e in env)
    out = [0.0] * n
    for e in env:
        for i in range(2, n):
            d = e[i] - max(e[i - 1], e[i - 2])
            if d > 0:
                out[i] += d
    return out, hop / rate


def alignment(path, times, window=0.04):
    env, dt = onset_envelope(path)
    lags = []
    for t in times:
        c = int(round(t / dt))
        lo, hi = max(0, c - int(window / dt)), min(len(env) - 1, c + int(window / dt))
        if hi <= lo:
            continue
        best = max(range(lo, hi + 1), key=lambda i: env[i])
        lags.append((best - c) * dt)
    # global check: summed onset strength at note times shifted by a lag, -60..+60 ms
    curve = []
    for ms in range(-60, 61, 2):
        total = 0.0
        for t in times:
            i = int(round((t + ms / 1000) / dt))
            if 0 <= i < len(env):
                total += env[i]
        curve.append((total, ms))
    best_total, best_ms = max(curve)
    off_grid = sum(total for total, ms in curve if abs(ms) >= 40) / max(1, sum(1 for _, ms in curve if abs(ms) >= 40))
    return lags, best_ms, best_total / max(off_grid, 1e-9)


def check_song(folder, do_align):
    name = os.path.basename(folder)
    row = {"folder": name}
    try:
        ini = read_ini(os.path.join(folder, "song.ini"))
    except (OSError, ValueError) as e:
        fail(name, "song.ini: %s" % e)
        return None
    song, diff = ini.get("song", {}), ini.get("diff", {})
    for key in ("id", "name", "artist", "album", "beatmaker", "lock_id"):
        if not isinstance(song.get(key), str):
            fail(name, "song.ini lacks the text key %s" % key)
    levels = [diff.get(k) for k in ("easy", "medium", "hard", "pro")]
    if not all(isinstance(v, int) and v > 0 for v in levels):
        fail(name, "song.ini levels %s" % levels)
    row.update(id=song.get("id"), name=song.get("name"), lock=song.get("lock_id"), levels=levels)

    info = audio_info(os.path.join(folder, "guitar.ogg"))
    if not info:
        fail(name, "guitar.ogg does not decode")
        return None
    length, rate, ch = info
    if rate not in (44100, 48000) or ch != 2:
        fail(name, "guitar.ogg is %d Hz, %d channels" % (rate, ch))
    if not 90 <= length <= 180:
        fail(name, "song length %.1f s outside 1.5-3 min" % length)
    row["length"] = length
    pv = audio_info(os.path.join(folder, "preview.ogg"))
    if not pv or not 20 <= pv[0] <= 30:
        fail(name, "preview.ogg missing or not 20-30 s")
    r = run(["identify", "-format", "%m %w %h", os.path.join(folder, "cover.jpg")])
    if r.returncode or r.stdout.split() != ["JPEG", "512", "512"]:
        fail(name, "cover.jpg is not a 512x512 JPEG (%s)" % r.stdout.strip())

    try:
        tpq, tempos, notes = chart_notes(os.path.join(folder, "notes.mid"))
    except (OSError, ValueError, smf.ParseError) as e:
        fail(name, "notes.mid: %s" % e)
        return None
    if tpq != 480:
        fail(name, "chart resolution %d, expected 480" % tpq)
    row["tempos"] = sorted({round(b, 2) for _, b in tempos})
    # the composition the audio was rendered from, when the build cache holds it
    source = os.path.join(HERE, ".work", name + ".mid")
    if os.path.exists(source):
        _, src_tempos, src_notes = chart_notes(source)
        if [(t, round(b, 3)) for t, b in src_tempos] != [(t, round(b, 3)) for t, b in tempos]:
            fail(name, "chart tempo map differs from the audio's")
        first_src = min(on for lst in src_notes.values() for on, _, _ in lst)
        row["first_source_note"] = first_src
        row["first_audio"] = first_sound(os.path.join(folder, "guitar.ogg"))
        if abs(row["first_audio"] - first_src) > 0.015:
            fail(name, "audio starts at %.3f s, its first note at %.3f s" % (row["first_audio"], first_src))
    row["tempo_changes"] = len(tempos) - 1
    flicks = notes.get(FLICK, [])
    known = {FLICK} | {29 + 24 * k - i for k in range(4) for i in range(6)}
    stray = sorted(set(notes) - known)
    if stray:
        fail(name, "chart has notes outside the lane numbers: %s" % stray)
    diffs = []
    all_times = []
    for k in range(4):
        nums = [29 + 24 * k - i for i in range(6)]
        ns = sorted((on, off, n, tick) for n in nums for on, off, tick in notes.get(n, []))
        where = "%s %s" % (name, DIFF_NAMES[k])
        if not ns:
            fail(where, "no notes")
            continue
        if k == 0:
            bad = sorted({n for _, _, n, _ in ns if n not in EASY_ALLOWED})
            if bad:
                fail(where, "Easy uses hidden lanes %s" % bad)
        for n in nums:
            lane = sorted((on, off) for on, off, m, _ in ns if m == n)
            for (a_on, a_off), (b_on, b_off) in zip(lane, lane[1:]):
                if b_on < a_off - 1e-9:
                    fail(where, "lane %d: note at %.3f s starts before the one at %.3f s ends" % (n, b_on, a_on))
                elif b_on - a_on < MIN_LANE_GAP - 1e-6:
                    fail(where, "lane %d: notes %.3f s and %.3f s too close" % (n, a_on, b_on))
        last_off = max(off for _, off, _, _ in ns)
        if last_off > length:
            fail(where, "last note ends at %.2f s, after the audio (%.2f s)" % (last_off, length))
        first = ns[0][0]
        if first < 1.5:
            fail(where, "first note at %.2f s leaves no lead-in" % first)
        ticks = {}
        for _, _, _, tick in ns:
            ticks[tick] = ticks.get(tick, 0) + 1
        pairs = sum(1 for v in ticks.values() if v == 2)
        more = sum(1 for v in ticks.values() if v > 2)
        holds = sum(1 for on, off, _, _ in ns if off - on > HOLD_SEC)
        short_holds = sum(1 for on, off, _, _ in ns if HOLD_SEC < off - on < 0.45 or 0.15 < off - on <= HOLD_SEC)
        if short_holds:
            fail(where, "%d notes lie near the hold threshold" % short_holds)
        fl = sum(1 for on, _, _, _ in ns if any(a <= on < b for a, b, _ in flicks))
        if k == 0 and pairs:
            fail(where, "Easy has simultaneous notes")
        if k > 0 and not pairs:
            fail(where, "no simultaneous pairs")
        if more:
            fail(where, "%d chords of three or more notes" % more)
        span = last_off - first
        diffs.append(dict(notes=len(ns), nps=len(ns) / span, holds=holds, pairs=pairs, flicks=fl,
                          first=first, last=last_off))
        all_times.extend(on for on, _, _, _ in ns)
    if len(diffs) == 4:
        for k in range(1, 4):
            if diffs[k]["nps"] <= diffs[k - 1]["nps"]:
                fail(name, "density does not rise from %s to %s" % (DIFF_NAMES[k - 1], DIFF_NAMES[k]))
            if levels[k] is not None and levels[k - 1] is not None and levels[k] <= levels[k - 1]:
                fail(name, "levels do not rise: %s" % levels)
        if not flicks:
            fail(name, "no flick passage")
    row["diffs"] = diffs
    if do_align and diffs:
        times = sorted(set(round(t, 4) for t in all_times))
        lags, best_ms, contrast = alignment(os.path.join(folder, "guitar.ogg"), times)
        lags_ms = sorted(l * 1000 for l in lags)
        med = lags_ms[len(lags_ms) // 2]
        within = sum(1 for l in lags_ms if abs(l - med) <= 12) / len(lags_ms)
        row["align"] = dict(median=med, within=within, best=best_ms, contrast=contrast, n=len(lags_ms))
        if abs(best_ms) > 15 or abs(med) > 15:
            fail(name, "chart and audio onsets differ by %d ms" % best_ms)
        if contrast < 1.5:
            fail(name, "chart times do not stand out in the audio's onsets (contrast %.2f)" % contrast)
    return row


def loop_seam(path):
    """How far the first sample departs from the course of the last ones: the
    second difference across the wrap against the largest second difference
    within 5 ms on either side. A seamless loop stays near or below 1; a cut
    at a random place lands well above."""
    r = subprocess.run(["sox", path, "-t", "raw", "-b", "16", "-e", "signed", "-c", "2", "-r", "48000", "-"],
                       capture_output=True)
    n = len(r.stdout) // 2
    x = struct.unpack("<%dh" % n, r.stdout[:2 * n])
    worst = 0.0
    for c in range(2):
        ch = x[c::2]
        w = 960  # 20 ms each side
        seq = list(ch[-w:]) + list(ch[:w])  # the wrap sits between w - 1 and w
        d2 = [abs(seq[i + 1] - 2 * seq[i] + seq[i - 1]) for i in range(1, len(seq) - 1)]
        at_wrap = max(d2[w - 3], d2[w - 2])  # second differences centred on the last and first samples
        others = max(d2[:w - 10] + d2[w + 6:]) or 1
        worst = max(worst, at_wrap / others)
    return worst


def check_sounds(res):
    rows = []
    for cue in SFX_CUES:
        found = [p for p in (os.path.join(res, "assets", "sfx", cue + ext) for ext in (".wav", ".ogg"))
                 if os.path.exists(p)]
        if not found:
            fail("sfx", "cue %s has no file" % cue)
            continue
        info = audio_info(found[0])
        if not info:
            fail("sfx", "%s does not decode" % found[0])
            continue
        if found[0].endswith(".wav"):
            r = run(["soxi", "-b", found[0]])
            if r.stdout.strip() != "16" or info[1] != 48000:
                fail("sfx", "%s is not 16-bit 48 kHz" % found[0])
        rows.append((cue, os.path.basename(found[0]), info[0]))
    # the hit cues must sound brighter the better the judgement: compare the
    # share of high frequencies (first difference against the signal)
    bright = {}
    for cue in ("note_perfect", "note_great", "note_good", "note_bad"):
        p = os.path.join(res, "assets", "sfx", cue + ".wav")
        if os.path.exists(p):
            x = decode_mono(p, 48000)
            e = sum(v * v for v in x) or 1
            d = sum((x[i] - x[i - 1]) ** 2 for i in range(1, len(x)))
            bright[cue] = math.sqrt(d / e)
    order = [bright.get(c) for c in ("note_perfect", "note_great", "note_good", "note_bad")]
    if None not in order:
        print("  hit cue brightness (perfect, great, good, bad): %s" % ", ".join("%.3f" % b for b in order))
        if not all(a > b for a, b in zip(order, order[1:])):
            fail("sfx", "hit cues are not ordered by brightness")
    for rel in STORY_SOUNDS:
        p = os.path.join(res, rel)
        info = audio_info(p) if os.path.exists(p) else None
        if not info:
            fail("sounds", "%s missing or undecodable" % rel)
            continue
        note = ""
        if "/bgm/" in rel:
            if not 60 <= info[0] <= 120:
                fail("sounds", "%s lasts %.1f s, not 1-2 min" % (rel, info[0]))
            seam = loop_seam(p)
            note = "loop seam %.2f" % seam
            if seam > 1.0:
                fail("sounds", "%s clicks where it loops (%.2f)" % (rel, seam))
        rows.append((rel, note, info[0]))
    return rows


def main(argv):
    do_align = "--no-align" not in argv
    args = [a for a in argv if not a.startswith("--")]
    res = args[0] if args else os.path.join(ROOT, "res")
    songs_dir = os.path.join(res, "live_songs")
    folders = sorted(os.path.join(songs_dir, d) for d in os.listdir(songs_dir)
                     if os.path.isdir(os.path.join(songs_dir, d)))
    ids = {}
    print("%-16s %-16s %-8s %-7s %-12s %s" % ("folder", "id", "lock", "length", "tempo", "levels"))
    rows = []
    for f in folders:
        row = check_song(f, do_align)
        if not row:
            continue
        rows.append(row)
        if row["id"] in ids:
            fail(row["folder"], "id %s also used by %s" % (row["id"], ids[row["id"]]))
        ids[row["id"]] = row["folder"]
        print("%-16s %-16s %-8s %6.1fs %-12s %s  (%d tempo change%s)" % (
            row["folder"], row["id"], row["lock"], row["length"], "/".join("%g" % b for b in row["tempos"]),
            row["levels"], row["tempo_changes"], "" if row["tempo_changes"] == 1 else "s"))
        for k, d in enumerate(row.get("diffs", [])):
            print("    %-6s notes %4d  %4.2f/s  holds %3d  pairs %3d  flicks %3d  first %5.2fs  last %6.2fs" % (
                DIFF_NAMES[k], d["notes"], d["nps"], d["holds"], d["pairs"], d["flicks"], d["first"], d["last"]))
        if "first_audio" in row:
            print("    start: first note of the composition at %.3f s, first sound of guitar.ogg at %.3f s;"
                  " chart tempo map equals the audio's" % (row["first_source_note"], row["first_audio"]))
        if "align" in row:
            a = row["align"]
            print("    onsets: %d chart times; strongest audio onset at median %+.1f ms, %.0f%% within 12 ms of it;"
                  " summed onset strength peaks at %+d ms, %.1fx the level 40-60 ms away" % (
                      a["n"], a["median"], 100 * a["within"], a["best"], a["contrast"]))
    if "example_song000" not in ids:
        fail("songs", "no song has the id example_song000")
    if not any(r["lock"] == "1_3" for r in rows):
        fail("songs", "no song is locked by 1_3")
    if not any(r["tempo_changes"] > 0 for r in rows):
        fail("songs", "no song changes tempo")
    if len(rows) < 3:
        fail("songs", "only %d songs" % len(rows))
    print()
    sounds = check_sounds(res)
    for name, fname, secs in sounds:
        print("  %-44s %-36s %6.2f s" % (name, fname, secs))
    total = 0
    for sub in ("live_songs", "assets/sfx", "assets/bgm", "assets/vn/bgm"):
        for dp, _, fs in os.walk(os.path.join(res, sub)):
            total += sum(os.path.getsize(os.path.join(dp, x)) for x in fs)
    print("\naudio and song files: %.2f MB" % (total / 1e6))
    if total > 25e6:
        fail("size", "audio over 25 MB")
    if failures:
        print("\nFAILED:")
        for f in failures:
            print("  " + f)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
