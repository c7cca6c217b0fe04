#!/usr/bin/env bash
# The whole road of a live, on the real game and the real game web service, twice: a first launch
# that names the player, downloads the data pack and plays a song with the bot to its rewards, and
# a second launch that loads that save and finds the pack and the best score.
#   usage: road_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'kill "$svc" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home/Documents"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config

bash "$src/tools/service/make-certs.sh" "$work/certs" >/dev/null
"$build/server/encore-service" --config "$src/server/service.json" --port 0 --cert "$work/certs/server.pem" \
  --key "$work/certs/server-key.pem" --pack "$build/data.zip" >"$work/service.out" 2>"$work/service.log" &
svc=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/service.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$work/service.out" | head -1)
[[ -n $port ]] || { echo "the service did not start"; cat "$work/service.log"; exit 1; }
url=https://127.0.0.1:$port
game=("$build/encore" --headless --autoplay --service "$url" --pack-url "$url/data.zip" --ca "$work/certs/ca.pem")

fail() { echo "FAILED: $1"; exit 1; }

"${game[@]}" --script "$src/tests/scripts/road_first.txt" >"$work/first.out" 2>"$work/first.err" || { cat "$work/first.err" | grep -v Falta; fail "first launch"; }
player=$(grep '^{"album_card"' "$work/first.out" | tail -1)
[[ -n $player ]] || fail "no player record printed"
python3 - "$player" <<'PY' || fail "the first launch left a wrong record"
import json, sys
p = json.loads(sys.argv[1])
rec = p["live_db"]["example_song001"]
assert p["name"] == "Abcde Rocker", p["name"]
assert rec["score"][0] > 0, rec
assert rec["full_combo"][0] is True, rec
assert rec["notes_played"][0][4] == 0, rec
assert p["star_coins"] > 0 and p["event_points"][1] > 0, (p["star_coins"], p["event_points"])
assert p["live_pass"] == 9, p["live_pass"]
assert all(p["tutos"].values()), p["tutos"]
print("first launch: score", rec["score"][0], "coins", p["star_coins"], "event points", p["event_points"][1])
PY
[[ -f $XDG_DATA_HOME/Encore/data.zip ]] || fail "the data pack was not kept"
cmp -s "$XDG_DATA_HOME/Encore/data.zip" "$build/data.zip" || fail "the downloaded pack differs from the served one"

"${game[@]}" --script "$src/tests/scripts/road_second.txt" >"$work/second.out" 2>"$work/second.err" || { cat "$work/second.err" | grep -v Falta; fail "second launch"; }
grep -q '"File is ok!"' "$work/second.out" || fail "the second launch did not find the pack whole"
score=$(python3 -c "import json,sys; print('%08d' % json.loads(sys.argv[1])['live_db']['example_song001']['score'][0])" "$player")
tail -1 "$work/second.out" | grep -q "\"$score\"" || fail "song selection does not show the best score $score"
tail -1 "$work/second.out" | grep -q '"FC"' || fail "song selection does not show FC"
tail -1 "$work/second.out" | grep -q '"Neon Boulevard","Neon Boulevard"' || fail "typing part of a name does not find the song"
tail -1 "$work/second.out" | grep -q '"1 of 3 songs"' || fail "the search does not leave the one song found"
echo "2 passed, 0 failed"
