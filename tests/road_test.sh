#!/usr/bin/env bash
# The whole road of a live, on the real game and the real game web service: a first launch that
# names the player, downloads the data pack and plays a song with the bot to its rewards; a second
# launch that loads that save and finds the pack and the best score; a third that switches the
# language and the lane keys in the options; a fourth that finds both and plays the song with
# those keys; and a fifth that reads the story's first chapters, claims an event gift and finds the
# song they unlock open.
#   usage: road_test.sh BUILD_DIR SOURCE_DIR   (KEEP=1 keeps the work folder to look at)
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'kill "$svc" 2>/dev/null || true; [[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
mkdir -p "$work/home/Documents"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache

bash "$src/tools/service/make-certs.sh" "$work/certs" >/dev/null
# Starts the service with a configuration; the games of the launches after it talk to it.
start_service() {
  local config=$1 name=$2
  "$build/server/encore-service" --config "$config" --port 0 --cert "$work/certs/server.pem" \
    --key "$work/certs/server-key.pem" --pack "$build/data.zip" >"$work/$name.out" 2>"$work/$name.log" &
  svc=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$work/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$work/$name.out" | head -1)
  [[ -n $port ]] || { echo "the service ($name) did not start"; cat "$work/$name.log"; exit 1; }
  url=https://127.0.0.1:$port
  game=("$build/encore" --headless --autoplay --service "$url" --pack-url "$url/data.zip" --ca "$work/certs/ca.pem")
  player_game=("$build/encore" --headless --service "$url" --pack-url "$url/data.zip" --ca "$work/certs/ca.pem")
}
start_service "$src/server/service.json" service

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
# Cards: a service whose normal draw can give only the four-star card, so the card drawn is new.
kill "$svc" 2>/dev/null || true
wait "$svc" 2>/dev/null || true
sed -E 's/"simple": [0-9]+/"simple": 0/; /"stars": 4/ s/"simple": 0/"simple": 1/' "$src/server/service.json" >"$work/cards.json"
start_service "$work/cards.json" service2
"${game[@]}" --script "$src/tests/scripts/road_cards.txt" >"$work/cards.out" 2>"$work/cards.err" || { grep -v Falta "$work/cards.err"; fail "cards launch"; }
"${game[@]}" --script "$src/tests/scripts/road_cards_next.txt" >"$work/next.out" 2>"$work/next.err" || { grep -v Falta "$work/next.err"; fail "launch after the draw"; }
python3 - "$work/cards.out" "$work/next.out" <<'PY' || fail "the cards launches left a wrong record"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
records = [json.loads(l) for l in lines if l.startswith('{"album_card"')]
screens = [json.loads(l) for l in lines if l.startswith('[')]
earned, drawn = records[0], records[1]
assert earned["star_coins"] >= 250, earned["star_coins"]
assert drawn["star_coins"] == earned["star_coins"] - 250, (earned["star_coins"], drawn["star_coins"])
assert drawn["album_card"][-1] == "satanya_highwaytohell", drawn["album_card"]
assert any("Highway to Hell" in t for t in screens[-1]), screens[-1]
after = [json.loads(l) for l in open(sys.argv[2]).read().splitlines() if l.startswith('{"album_card"')][-1]
assert after["album_card"] == drawn["album_card"], after["album_card"]
assert after["bands"][0][0] == "satanya_highwaytohell", after["bands"][0]
assert after["star_coins"] == drawn["star_coins"], after["star_coins"]
print("cards: coins", earned["star_coins"], "->", after["star_coins"], "band 1", after["bands"][0])
PY

# A third launch changes the language and the lane keys in the options; a fourth finds both and
# plays the song on Easy with the new keys, pressed as a keyboard presses them.
"${game[@]}" --script "$src/tests/scripts/road_options.txt" >"$work/third.out" 2>"$work/third.err" || { grep -v Falta "$work/third.err"; fail "third launch"; }
tail -1 "$work/third.out" | grep -q '"Puntos de evento"' || fail "the main screen does not speak Spanish after the switch"
cfg=$XDG_DATA_HOME/Encore/settings.cfg
for want in 'lang="es"' 'key_n1="Q"' 'key_n2="F"' 'key_n3="D"' 'key_n4="U"' 'key_n5="I"' 'key_n6="O"'; do
  grep -qF "$want" "$cfg" || fail "settings.cfg lacks $want"
done
python3 - "$src" "$work/keys.txt" <<'PY' || fail "no key presses made from the chart"
import sys
src, out = sys.argv[1], sys.argv[2]
sys.path.insert(0, src + "/tools/assets/lib")
import formats
chart = formats.parse_midi(open(src + "/res/live_songs/neon_boulevard/notes.mid", "rb").read())
# Easy plays lanes 1, 3, 4 and 6, on the note numbers 29, 27, 26 and 24; their new keys.
keys = {29: "Q", 27: "D", 26: "U", 24: "O"}
events = []
for number, key in keys.items():
    notes = [(on, off) for on, off, n in chart["notes"] if n == number]
    for i, (on, off) in enumerate(notes):
        release = off if off - on > 0.20 else on + 0.05
        if i + 1 < len(notes) and release >= notes[i + 1][0]:
            release = (on + notes[i + 1][0]) / 2
        events += [(on, "key_down", key), (release, "key_up", key)]
events.sort(key=lambda e: e[0])
with open(out, "w") as f:
    for t, verb, key in events:
        f.write(f"{verb} {key} at {t:.6f}\n")
    f.write("wait_screen SongResults 400\nprint live\nquit\n")
print(len(events) // 2, "notes to play")
PY
cat "$src/tests/scripts/road_keys_head.txt" "$work/keys.txt" >"$work/fourth.txt"
"${player_game[@]}" --script "$work/fourth.txt" >"$work/fourth.out" 2>"$work/fourth.err" || { grep -v Falta "$work/fourth.err"; fail "fourth launch"; }
grep -q '"Puntos de evento"' "$work/fourth.out" || fail "the fourth launch lost the language"
live=$(grep '^{"active_skill"' "$work/fourth.out" | tail -1)
python3 - "$live" "$(cat "$work/fourth.out")" <<'PY' || fail "the live played with the new keys went wrong"
import json, sys
live = json.loads(sys.argv[1])
screens = [json.loads(l) for l in sys.argv[2].splitlines() if l.startswith("[")]
stage = screens[-1]
assert all(k in stage for k in ("Q", "D", "U", "O")), stage
notes = live["notes"]
assert notes[4] == 0 and notes[0] > 0, notes
print("fourth launch: the new keys played", sum(notes), "notes, judged", notes)
PY
# The fifth launch, a development run (its developer panel sets the event points), reads the story.
"${game[@]}" --dev --script "$src/tests/scripts/road_story.txt" >"$work/story.out" 2>"$work/story.err" || { grep -v Falta "$work/story.err"; fail "story launch"; }
python3 - "$work/story.out" "$src/res/translations/messages.tsv" <<'PY' || fail "the story road went wrong"
import json, sys
out = open(sys.argv[1], encoding="utf-8").read().split("\n")
# The lock notice in either language, up to its first placeholder.
row = next(l for l in open(sys.argv[2], encoding="utf-8") if l.startswith("YOUHAVETOREAD\t")).rstrip("\n")
locked = tuple(text.split("%")[0] for text in row.split("\t")[1:])
def after(mark, prefix):
    i = out.index(mark)
    return next(json.loads(l) for l in out[i + 1:] if l.startswith(prefix))
before_songs = after("song list before the story", "[")
assert "Overdrive Heart" in before_songs and any(t.startswith(locked) for t in before_songs), before_songs
p0 = after("before the story", '{"album_card"')
p1 = after("after chapter 1", '{"album_card"')
assert p1["story_chapters_readed"] == ["1_1"], p1["story_chapters_readed"]
assert p1["star_coins"] == p0["star_coins"] + 500, (p0["star_coins"], p1["star_coins"])
assert p1["event_points"][1] == p0["event_points"][1] + 50, (p0["event_points"], p1["event_points"])
refused = after("chapter 2 refused", '{"album_card"')
assert refused["event_points"][1] == 599 and refused["story_chapters_readed"] == ["1_1"], refused
gift = after("gift claimed", '{"album_card"')
assert gift["event_gifts"] == [0] and gift["star_coins"] == p1["star_coins"] + 3000, (gift["event_gifts"], gift["star_coins"])
p3 = after("after chapter 3", '{"album_card"')
assert p3["story_chapters_readed"] == ["1_1", "1_2", "1_3"], p3["story_chapters_readed"]
assert p3["event_points"][1] == 5100 and p3["star_coins"] == gift["star_coins"] + 1000, (p3["event_points"], p3["star_coins"])
after_songs = after("song list after the story", "[")
assert "Overdrive Heart" in after_songs and not any(t.startswith(locked) for t in after_songs), after_songs
print("story: chapters 1 to 3 read and paid, chapter 2 refused at 599 points, gift 0 claimed, Overdrive Heart open")
PY
echo "6 passed, 0 failed"
