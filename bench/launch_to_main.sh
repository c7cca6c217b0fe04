#!/usr/bin/env bash
# Launch to main screen, headless, with the save and the data pack in place and accept pressed as
# soon as the splash allows it: prints the median wall time of 7 launches. Headless runs step a
# virtual clock, so the splash animations themselves cost almost no wall time here.
#   usage: bench/launch_to_main.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/.local/share XDG_CONFIG_HOME=$work/.config XDG_CACHE_HOME=$work/.cache
mkdir -p "$work/Documents" "$XDG_DATA_HOME/Encore"
cp "$build/data.zip" "$XDG_DATA_HOME/Encore/data.zip"
cat >"$work/first.txt" <<'S'
wait_screen SplashScreen 5
wait 6.5
tap ui_accept
wait_screen CheckSaveData 5
wait 0.5
tap ui_accept
wait 0.2
type Bench Player
key Return
wait_screen MainScr 30
quit
S
cat >"$work/launch.txt" <<'S'
wait_screen SplashScreen 5
wait 6.5
tap ui_accept
wait_screen MainScr 30
quit
S
"$build/encore" --headless --script "$work/first.txt" >/dev/null 2>&1
times=()
for _ in 1 2 3 4 5 6 7; do
  t0=$(date +%s%N)
  "$build/encore" --headless --script "$work/launch.txt" >/dev/null 2>&1
  times+=($(( ($(date +%s%N) - t0) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "launch to main screen: median ${sorted[3]} ms (runs: ${times[*]} ms; target under 1000 ms)"
