#!/usr/bin/env bash
# `make run`: starts the local game web service (its own certificate authority and a certificate
# for 127.0.0.1, made on first run and kept in the build folder), then the game pointed at it.
# The game verifies the service's certificate against that authority like any other server.
set -euo pipefail
build=${1:-build}
shift || true
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

args=()
if [[ -x $build/server/encore-service ]] && bash "$here/service/start.sh" "$build"; then
  trap 'bash "$here/service/stop.sh" "$build" >/dev/null 2>&1 || true' EXIT
  port=$(<"$build/service.port")
  if "$build/encore" --help | grep -q -- '--service'; then
    args+=(--service "https://127.0.0.1:$port" --pack-url "https://127.0.0.1:$port/data.zip" --ca "$build/service-certs/ca.pem")
  fi
else
  echo "The game web service did not start; card draws and the data pack download will fail." >&2
fi
"$build/encore" "${args[@]}" "$@"
