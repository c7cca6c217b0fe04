#!/usr/bin/env bash
# Stops the game web service that start.sh started for BUILD_DIR (by the pid it wrote).
#   usage: stop.sh BUILD_DIR
set -euo pipefail

if [[ $# -ne 1 || -z "$1" ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1
pid_file=$build/service.pid
port_file=$build/service.port

if [[ ! -f $pid_file ]]; then
  echo "encore-service is not running (no $pid_file)"
  exit 0
fi
pid=$(<"$pid_file")
if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null &&
   tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q encore-service; then
  kill -TERM "$pid"
  # It stops accepting, closes idle connections at once and finishes the requests in flight.
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "stop: encore-service (pid $pid) did not stop in 5 s; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  echo "encore-service stopped (pid $pid)"
else
  echo "encore-service was not running (stale $pid_file)"
fi
rm -f "$pid_file" "$port_file"
