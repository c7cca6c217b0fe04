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
game=("$build/encore" --headless --autoplay --res "$src/res" --service "$url" --pack-url "$url/data.zip" --ca "$work/certs/ca.pem")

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

# The story road, a development run (its developer panel sets the event points) on the same save.
if [[ ! -d $src/res/story/story1 ]]; then
  echo "SKIPPED: the story road needs the chapters in res/story/story1"
  echo "2 passed, 0 failed"
  exit 0
fi
"${game[@]}" --dev --script "$src/tests/scripts/road_story.txt" >"$work/story.out" 2>"$work/story.err" || { grep -v Falta "$work/story.err"; fail "story launch"; }
python3 - "$work/story.out" "$player" <<'PY' || fail "the story road went wrong"
import json, sys
out = open(sys.argv[1], encoding="utf-8").read().split("\n")
p0 = json.loads(sys.argv[2])
def after(mark, prefix):
    i = out.index(mark)
    return next(json.loads(l) for l in out[i + 1:] if l.startswith(prefix))
before_songs = after("song list before the story", "[")
assert "Overdrive Heart" in before_songs and any(t.startswith("Locked song") for t in before_songs), before_songs
p1 = after("after chapter 1", '{"album_card"')
assert p1["story_chapters_readed"] == ["1_1"], p1["story_chapters_readed"]
assert p1["star_coins"] == p0["star_coins"] + 500, (p0["star_coins"], p1["star_coins"])
assert p1["event_points"][1] == p0["event_points"][1] + 50, (p0["event_points"], p1["event_points"])
assert p0["event_points"][1] < 550, "the first live paid enough points for chapter 2; the refusal is not tried"
refused = after("chapter 2 refused", '{"album_card"')
assert refused["story_chapters_readed"] == ["1_1"], refused["story_chapters_readed"]
gift = after("gift claimed", '{"album_card"')
assert gift["event_gifts"] == [0] and gift["star_coins"] == p1["star_coins"] + 3000, (gift["event_gifts"], gift["star_coins"])
p3 = after("after chapter 3", '{"album_card"')
assert p3["story_chapters_readed"] == ["1_1", "1_2", "1_3"], p3["story_chapters_readed"]
assert p3["event_points"][1] == 5100 and p3["star_coins"] == gift["star_coins"] + 1000, (p3["event_points"], p3["star_coins"])
after_songs = after("song list after the story", "[")
assert "Overdrive Heart" in after_songs and not any(t.startswith("Locked song") for t in after_songs), after_songs
print("story: chapters 1 to 3 read and paid, chapter 2 refused at", p1["event_points"][1], "points, gift 0 claimed,",
      "Overdrive Heart open")
PY
echo "3 passed, 0 failed"
