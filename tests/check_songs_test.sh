#!/usr/bin/env bash
# The song checker as song makers run it: the built-in songs come out clean, and every folder of
# the broken-songs fixture gives exactly the findings written down beside it.
#   usage: check_songs_test.sh ENCORE_BINARY SOURCE_DIR
set -euo pipefail
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/.local/share
fail() { echo "FAILED: $1"; exit 1; }

"$bin" --check-song "$src/res/live_songs" >"$work/builtin.txt" || { cat "$work/builtin.txt"; fail "the built-in songs have errors"; }
grep -q . "$work/builtin.txt" || fail "no report for the built-in songs"
if grep -v ': 0 errors, 0 warnings$' "$work/builtin.txt"; then fail "the built-in songs are not clean"; fi

status=0
"$bin" --check-song "$src/tests/fixtures/broken_songs" --json >"$work/broken.json" || status=$?
[[ $status == 1 ]] || fail "exit status $status for folders with errors, 1 expected"
python3 - "$work/broken.json" "$src/tests/fixtures/broken_songs/expected_findings.tsv" <<'PY' || fail "the findings differ"
import json, os, sys
got = []
for folder in json.load(open(sys.argv[1]))["folders"]:
    for f in folder["findings"]:
        got.append("\t".join([os.path.basename(folder["folder"]), f["severity"], f["difficulty"] or "song",
                              f["at"] or "-", f["code"]]))
want = [l.rstrip("\n") for l in open(sys.argv[2], encoding="utf-8") if l.strip() and not l.startswith("#")]
if got != want:
    import difflib
    sys.stdout.writelines(l + "\n" for l in difflib.unified_diff(want, got, "expected", "checker", lineterm=""))
    sys.exit(1)
PY
echo "2 passed, 0 failed"
