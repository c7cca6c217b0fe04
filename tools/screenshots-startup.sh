#!/usr/bin/env bash
# Screenshots of the start-up screens (splash, save check, data pack), the main screen with its
# live-mode panel, the help screen and the about screen, taken in headless runs driven by
# automation scripts, each in a fresh home folder.
#   tools/screenshots-startup.sh [BUILD_DIR] [OUT_DIR]      (defaults: build, BUILD_DIR/screenshots-startup)
# The download in progress comes from a small local HTTPS server that sends part of the pack,
# with its own throw-away certificate authority (openssl and python3 are needed for that picture).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/screenshots-startup}
bin=$build/encore
pack=$build/data.zip
[[ -x $bin && -f $pack ]] || { echo "no game or data pack in $build (build it first)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# run NAME SCRIPT [GAME_FLAGS...]: SCRIPT's "shot X" lines become screenshots OUT_DIR/X.png.
run() {
  local name=$1 body=$2
  shift 2
  local home=$work/$name
  mkdir -p "$home/Documents" "$home/.local/share/Encore"
  [[ ${PACK_IN_PLACE:-0} == 1 ]] && cp "$pack" "$home/.local/share/Encore/data.zip"
  # A screenshot is taken of the next frame: wait for it before the next command acts.
  printf '%s\nquit\n' "$body" | sed -E "s|^shot (.*)$|screenshot $out/\\1.png\\nwait 1f|" >"$work/$name.txt"
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache SDL_AUDIODRIVER=dummy \
    "$bin" --headless --script "$work/$name.txt" "$@" >"$work/$name.log" 2>&1 || {
    cat "$work/$name.log" >&2
    exit 1
  }
  grep -o "$out/[^ ]*\.png" "$work/$name.log" || true
}

# Splash, save check and a download that cannot reach its server.
run startup "
wait 1.2
shot splash_maker_logo
wait 2.4
shot splash_engine_logo
wait 3
shot splash_welcome
tap ui_accept
wait_screen CheckSaveData 5
wait 0.6
shot check_no_save_notice
tap ui_accept
wait 0.2
type Abc/
wait 0.2
shot check_name_entry
key Return
wait 0.3
shot check_name_refused
tap ui_accept
wait 0.2
touch 505 564
wait 0.3
shot check_terms
touch 640 592
wait 0.2
touch 640 404
wait 0.2
key End
key Backspace
type de Rocker
key Return
wait_screen ScrDownloadData 5
wait 1.5
shot download_error
touch 640 591
wait 0.3
shot download_problem_help
" --pack-url https://127.0.0.1:1/data.zip

# The download in progress, from a server that sends part of the pack and then holds.
if command -v python3 >/dev/null && command -v openssl >/dev/null; then
  bash "$root/tools/service/make-certs.sh" "$work/certs" >/dev/null
  cat >"$work/slow_server.py" <<'EOF'
import http.server, os, ssl, sys, time
pack, certs = sys.argv[1], sys.argv[2]
class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        size = os.path.getsize(pack)
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        # The first part at once, then nothing: the picture shows the same progress however fast
        # the headless run goes (its clock is not the wall clock).
        try:
            with open(pack, "rb") as f:
                self.wfile.write(f.read(min(size - 1, 5 * 1024 * 1024 // 2)))
                self.wfile.flush()
                time.sleep(120)
        except (ConnectionError, ssl.SSLError):
            pass  # the game quit before the end
    def log_message(self, *args):
        pass
srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(certs + "/server.pem", certs + "/server-key.pem")
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print(srv.server_address[1], flush=True)
srv.serve_forever()
EOF
  python3 "$work/slow_server.py" "$pack" "$work/certs" >"$work/port" &
  server_pid=$!
  for _ in $(seq 1 50); do [[ -s $work/port ]] && break; sleep 0.1; done
  port=$(head -n1 "$work/port")
  # A save already there, so the run goes straight from the save check to the download.
  run downloading "
wait 6.6
tap ui_accept
wait_screen CheckSaveData 5
wait 0.4
tap ui_accept
wait 0.2
type Abcde Rocker
key Return
wait_screen ScrDownloadData 5
wait 30
shot download_in_progress
" --pack-url "https://127.0.0.1:$port/data.zip" --ca "$work/certs/ca.pem"
fi

# The main screen and what it opens, with the pack in place ("File is ok!").
PACK_IN_PLACE=1 run main "
wait 6.6
tap ui_accept
wait_screen CheckSaveData 5
wait 0.4
tap ui_accept
wait 0.2
type Abcde Rocker
key Return
wait_screen MainScr 5
wait 2.5
shot main_screen
touch 945 274
wait 0.4
shot main_live_modes
tap ui_cancel
wait 0.3
touch 792 367
wait 0.3
shot main_coming_soon
tap n1
wait 0.2
touch 1097 583
wait_screen Help 5
wait 0.5
shot help
tap ui_accept
wait 0.4
shot help_tutorial
tap ui_cancel
wait 0.2
tap ui_cancel
wait_screen MainScr 5
wait 0.3
touch 792 658
wait_screen About 5
wait 0.5
shot about
touch 970 642
wait 0.3
shot about_future_plans
"
