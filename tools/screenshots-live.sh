#!/bin/sh
# Screenshots of a live on the built-in song "Starting Line", Hard, played by the bot in a
# headless run: the pads on their arc and in a straight row, a sustained hold, a fired skill, the
# pause panel and the fail panel (no bot: the misses empty the stamina bar).
#   tools/screenshots-live.sh [OUT_DIR] [ENCORE_BINARY]
# The moments are song times (seconds of the song heard), so they do not depend on the frame rate.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-live/screenshots-live}
bin=${2:-$root/build-live/encore}
song=live_songs/starting_line
[ -x "$bin" ] || { echo "no game binary at $bin (build it first)" >&2; exit 2; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME PAD_MODE SCRIPT_BODY [GAME_FLAGS...]: a fresh settings folder per picture.
shot() {
    name=$1 mode=$2 body=$3
    shift 3
    home="$work/$name"
    mkdir -p "$home/.local/share/Encore"
    printf '[live]\narea_pad_mode = "%s"\n' "$mode" > "$home/.local/share/Encore/settings.cfg"
    printf '%s\nscreenshot %s\nquit\n' "$body" "$out/$name.png" > "$work/$name.txt"
    HOME="$home" XDG_DATA_HOME="$home/.local/share" "$bin" --headless --live "$song" --diff 2 \
        --script "$work/$name.txt" "$@" > "$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
    echo "$out/$name.png"
}

# "press ui_left at T" waits for song time T (ui_left does nothing in a live).
shot live-curve curve "press ui_left at 46.3" --autoplay
shot live-rect rect "press ui_left at 46.3" --autoplay
shot live-hold curve "press ui_left at 72.4" --autoplay
shot live-skill curve "press ui_left at 10.2" --autoplay
shot live-pause curve "press ui_left at 40
tap ui_select
wait 0.4" --autoplay
# The fail panel stops the song clock, so this one waits on the app clock.
shot live-fail curve "wait 30"
