"""One built-in song: composition -> audio, preview, chart, song.ini, cover."""

import os

import chart
import cover
import render

TAIL_SEC = 3.5  # silence-to-be after the last note: the release of the final chord


def level_for(k, notes, seconds, pairs, holds):
    """Level number from the chart's density, nudged by pairs and holds."""
    nps = notes / seconds
    raw = 1.0 + 2.0 * nps + 2.0 * pairs / max(1, notes) + 1.0 * holds / max(1, notes)
    bands = [(1, 4), (4, 8), (7, 12), (10, 16)]
    lo, hi = bands[k]
    return max(lo, min(hi, int(round(raw))))


def chart_stats(charts, tm):
    out = []
    for k, ch in enumerate(charts):
        ons = sorted(n[0] for n in ch.notes)
        first, last = tm.sec(ons[0]), tm.sec(max(n[1] for n in ch.notes))
        per_tick = {}
        for n in ch.notes:
            per_tick[n[0]] = per_tick.get(n[0], 0) + 1
        pairs = sum(1 for v in per_tick.values() if v > 1)
        holds = sum(1 for on, off, _ in ch.notes if tm.sec(off) - tm.sec(on) > 0.2)
        out.append(dict(notes=len(ch.notes), first=first, last=last, pairs=pairs, holds=holds,
                        seconds=last - first))
    return out


def write_ini(path, info, levels):
    lines = [
        "[song]",
        'id = "%s"' % info["id"],
        'name = "%s"' % info["name"],
        'artist = "%s"' % info["artist"],
        'album = "%s"' % info["album"],
        'beatmaker = "%s"' % info["beatmaker"],
        'lock_id = "%s"' % info["lock_id"],
        "",
        "[diff]",
        "easy = %d" % levels[0],
        "medium = %d" % levels[1],
        "hard = %d" % levels[2],
        "pro = %d" % levels[3],
        "",
    ]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def build(mod, out_root, serial):
    info = mod.INFO
    song = mod.compose()
    tm = song.tempo_map()
    out = os.path.join(out_root, info["folder"])
    os.makedirs(out, exist_ok=True)
    name = info["folder"]

    mid = render.work(name + ".mid")
    end_sec = song.write_midi(mid, tail_sec=TAIL_SEC)
    raw = render.fluid(mid, render.work(name + ".raw.wav"))
    have = render.duration(raw)
    if have < end_sec:
        raise RuntimeError("%s: render of %.2f s is shorter than the song's %.2f s" % (name, have, end_sec))
    length = end_sec + 0.5
    wav = render.master(raw, render.work(name + ".wav"), length=length, fade_out=2.5)
    render.ogg(wav, os.path.join(out, "guitar.ogg"), quality=3.5, title=info["name"],
               artist=info["artist"], serial=serial)

    start = tm.sec(song.t(info["preview_bar"]))
    prev = render.excerpt(wav, render.work(name + ".preview.wav"), start, 26.0, 0.25, 2.5)
    render.ogg(prev, os.path.join(out, "preview.ogg"), quality=3.0, title=info["name"] + " (preview)",
               artist=info["artist"], serial=serial + 1)

    charts, flicks = chart.build(song, getattr(mod, "CHART", None))
    chart.write(os.path.join(out, "notes.mid"), song, charts, flicks)
    stats = chart_stats(charts, tm)
    levels = [level_for(k, st["notes"], st["seconds"], st["pairs"], st["holds"]) for k, st in enumerate(stats)]
    for k in range(1, 4):  # each level above the one below
        levels[k] = max(levels[k], levels[k - 1] + 1)
    write_ini(os.path.join(out, "song.ini"), info, levels)
    cover.make(os.path.join(out, "cover.jpg"), info)
    return dict(info=info, length=length, bpm=sorted({b for _, b in song.tempos}),
                stats=stats, levels=levels, flicks=len(flicks))
