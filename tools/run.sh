#!/usr/bin/env bash
# `make run`: starts the local game web service (its own certificate authority and a certificate
# for 127.0.0.1, made on first run and kept in the build folder), then the game pointed at it.
# The game verifies the service's certificate against that authority like any other server.
set -euo pipefail
build=${1:-build}
shift || true
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The service is told to stop when the game has quit, and finishes its open connections on its own
# (killed after 5 s), so the terminal comes back at once.
stop_service() {
  local pid
  pid=$(<"$build/service.pid") 2>/dev/null || return 0
  rm -f "$build/service.pid" "$build/service.port"
  [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q encore-service || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  (for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
   kill -KILL "$pid" 2>/dev/null) >/dev/null 2>&1 &
  disown
}

args=()
if [[ -x $build/server/encore-service ]] && bash "$here/service/start.sh" "$build"; then
  trap stop_service EXIT
  port=$(<"$build/service.port")
  if "$build/encore" --help | grep -q -- '--service'; then
    args+=(--service "https://127.0.0.1:$port" --pack-url "https://127.0.0.1:$port/data.zip" --ca "$build/service-certs/ca.pem")
  fi
else
  echo "The game web service did not start; card draws and the data pack download will fail." >&2
fi
# A SIGTERM, SIGINT or SIGHUP sent to this script reaches the game, which quits at once.
"$build/encore" "${args[@]}" "$@" &
game=$!
trap 'kill -TERM "$game" 2>/dev/null || true' TERM INT HUP
status=0
wait "$game" || status=$?
while kill -0 "$game" 2>/dev/null; do
  status=0
  wait "$game" || status=$?
done
exit "$status"
