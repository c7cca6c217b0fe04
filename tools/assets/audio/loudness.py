#!/usr/bin/env python3
"""Brings the built-in songs and their previews to one loudness (EBU R128).

    tools/assets/audio/loudness.py            # normalise res/live_songs/*/{guitar,preview}.ogg
    tools/assets/audio/loudness.py --check    # only measure; exit 1 when one is off target

Each file is measured with ffmpeg's ebur128 filter and, when its integrated loudness is more than
TOLERANCE_LU away from TARGET_LUFS, re-encoded once with the gain that brings it there (a plain
gain: the mix and its dynamics stay as mastered). The target is the loudness of the quieter songs,
so no file is raised into clipping; a gain that would lift the true peak above PEAK_LIMIT_DBTP is
refused. Files already on target are left byte for byte, so a second run changes nothing.
`build songs` runs this after making the songs. Needs ffmpeg (Debian's, with libvorbis).
"""

import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

TARGET_LUFS = -12.5
TOLERANCE_LU = 0.3
PEAK_LIMIT_DBTP = -1.0
QUALITY = 5  # libvorbis quality of a re-encoded file: above the songs' own, to keep the loss small


def measure(path):
    """Integrated loudness (LUFS) and true peak (dBTP) of an audio file."""
    out = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af", "ebur128=peak=true",
                          "-f", "null", "-"], capture_output=True, text=True, check=True).stderr
    summary = out[out.rfind("Summary:"):]
    loudness = re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary)
    peak = re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary)
    if not loudness or not peak:
        sys.exit("loudness: ffmpeg gave no measurement for %s" % path)
    return float(loudness.group(1)), float(peak.group(1))


def normalise(path, serial):
    """Re-encodes path at the target loudness when it is off; returns (before, after, gain_db)."""
    before, peak = measure(path)
    gain = TARGET_LUFS - before
    if abs(gain) <= TOLERANCE_LU:
        return before, before, 0.0
    if peak + gain > PEAK_LIMIT_DBTP:
        sys.exit("loudness: %s would peak at %.1f dBTP after %+.1f dB" % (path, peak + gain, gain))
    tmp = path + ".tmp.ogg"
    subprocess.run(["ffmpeg", "-nostdin", "-y", "-v", "error", "-i", path, "-map_metadata", "0",
                    "-af", "volume=%.3fdB" % gain, "-c:a", "libvorbis", "-q:a", str(QUALITY),
                    "-fflags", "+bitexact", "-flags:a", "+bitexact", "-serial_offset", str(serial), tmp],
                   check=True)
    os.replace(tmp, path)
    after, _ = measure(path)
    return before, after, gain


def song_files(root=ROOT):
    folders = sorted(glob.glob(os.path.join(root, "res", "live_songs", "*")))
    return [os.path.join(f, n) for f in folders for n in ("guitar.ogg", "preview.ogg")
            if os.path.exists(os.path.join(f, n))]


def main(argv):
    check = "--check" in argv
    off = 0
    for i, path in enumerate(song_files()):
        name = os.path.relpath(path, ROOT)
        if check:
            loudness, peak = measure(path)
            ok = abs(loudness - TARGET_LUFS) <= TOLERANCE_LU
            off += not ok
            print("%-40s %6.1f LUFS  peak %5.1f dBTP  %s" % (name, loudness, peak, "ok" if ok else "OFF TARGET"))
            continue
        before, after, gain = normalise(path, 2000 + 10 * i)
        print("%-40s %6.1f -> %6.1f LUFS  (%+.1f dB)" % (name, before, after, gain))
    return 1 if off else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
