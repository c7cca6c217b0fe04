#!/usr/bin/env bash
# Starts the game web service for a local run: makes the local certificates on first use, then
# runs encore-service in the background on 127.0.0.1:8443 (a free port when 8443 is taken),
# serving BUILD_DIR/data.zip. Writes BUILD_DIR/service.pid and BUILD_DIR/service.port and waits
# until the service answers. The game trusts BUILD_DIR/service-certs/ca.pem.
#   usage: start.sh BUILD_DIR        (ENCORE_SERVICE_PORT overrides 8443)
set -euo pipefail

if [[ $# -ne 1 || -z "$1" ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
bin=$build/server/encore-service
certs=$build/service-certs
pid_file=$build/service.pid
port_file=$build/service.port
out_file=$build/service.out
log_file=$build/service.log
wanted_port=${ENCORE_SERVICE_PORT:-8443}

[[ -x $bin ]] || { echo "start: $bin is missing; build the project first" >&2; exit 1; }

running_pid() {
  [[ -f $pid_file ]] || return 1
  local pid
  pid=$(<"$pid_file")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q encore-service || return 1
  echo "$pid"
}

if pid=$(running_pid); then
  echo "encore-service already runs (pid $pid, port $(cat "$port_file" 2>/dev/null || echo '?'))"
  exit 0
fi
rm -f "$pid_file" "$port_file"

bash "$here/make-certs.sh" "$certs"

# Starts the service on a port and prints its pid; the port it took appears in $out_file.
launch() {
  : >"$out_file"
  if command -v setsid >/dev/null; then
    # Its own session, so a Ctrl-C meant for the game does not reach it; stop.sh ends it.
    setsid "$bin" --config "$root/server/service.json" --bind 127.0.0.1 --port "$1" \
      --cert "$certs/server.pem" --key "$certs/server-key.pem" --pack "$build/data.zip" \
      >"$out_file" 2>>"$log_file" </dev/null &
  else
    "$bin" --config "$root/server/service.json" --bind 127.0.0.1 --port "$1" \
      --cert "$certs/server.pem" --key "$certs/server-key.pem" --pack "$build/data.zip" \
      >"$out_file" 2>>"$log_file" </dev/null &
  fi
  echo $!
}

# Waits for the "listening on" line; fails when the process ends first.
listening_port() {
  local pid=$1
  for _ in $(seq 1 100); do
    if grep -q '^listening on ' "$out_file" 2>/dev/null; then
      sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$out_file" | head -n1
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

: >"$log_file"
pid=$(launch "$wanted_port")
if ! port=$(listening_port "$pid"); then
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "start: port $wanted_port is not free, taking any free port" >&2
  pid=$(launch 0)
  if ! port=$(listening_port "$pid"); then
    kill "$pid" 2>/dev/null || true
    echo "start: encore-service did not start; see $log_file:" >&2
    tail -n 5 "$log_file" >&2
    exit 1
  fi
fi
echo "$pid" >"$pid_file"
echo "$port" >"$port_file"

# Ready once its health check answers over HTTPS with the certificate verified.
if command -v curl >/dev/null; then
  ready=0
  for _ in $(seq 1 100); do
    code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 --cacert "$certs/ca.pem" \
      "https://127.0.0.1:$port/health" || true)
    if [[ $code == 200 ]]; then ready=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $ready != 1 ]]; then
    echo "start: encore-service (pid $pid) does not answer on port $port; see $log_file" >&2
    exit 1
  fi
fi
echo "encore-service runs on https://127.0.0.1:$port (pid $pid); authority $certs/ca.pem; log $log_file"
