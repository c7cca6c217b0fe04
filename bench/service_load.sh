#!/usr/bin/env bash
# Load run of the game web service: starts its own encore-service (default configuration) on a
# free loopback port with throw-away certificates and posts card draws at it with wrk, bounded in
# time and count. Two runs:
#   1. paced: RATE draws per second (default 5500, a margin above the target) for DURATION s,
#      judged against the target: at least 5,000 draws/s, 99th percentile under 10 ms, no errors;
#   2. peak: as fast as wrk can for PEAK_DURATION s (0 skips it), reported for headroom.
# With SLOW_CLIENTS=N (up to 1000), bench/slow_clients.py holds N slow or idle connections open
# (idle TCP, TLS hellos and request heads sent a byte every 2 s, each reopened when the service
# closes it) for the whole paced run, and the target must still be met; besides, a draw on a new
# connection (curl, handshake included) every 0.2 s must be answered, each within 1 s.
# Exit 1 when the target is missed.
#   usage: bench/service_load.sh [BUILD_DIR]
#   DURATION (10), PEAK_DURATION (5), RATE (5500), CONNECTIONS (16), THREADS (4),
#   MAX_REQUESTS per run (2000000), KIND (simple), SLOW_CLIENTS (0)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/server/encore-service
duration=${DURATION:-10}
peak_duration=${PEAK_DURATION:-5}
rate=${RATE:-5500}
connections=${CONNECTIONS:-16}
threads=${THREADS:-4}
max_requests=${MAX_REQUESTS:-2000000}
kind=${KIND:-simple}
slow_clients=${SLOW_CLIENTS:-0}
[[ $slow_clients =~ ^[0-9]+$ ]] && (( slow_clients <= 1000 )) ||
  { echo "service_load: SLOW_CLIENTS is a whole number up to 1000" >&2; exit 2; }
for v in "$duration" "$rate" "$connections" "$threads" "$max_requests"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "service_load: DURATION, RATE, CONNECTIONS, THREADS and MAX_REQUESTS are whole numbers above 0" >&2; exit 2; }
done
[[ $peak_duration =~ ^[0-9]+$ ]] || { echo "service_load: PEAK_DURATION is a whole number" >&2; exit 2; }
# wrk connects from one address, and the default configuration lets one address hold 64.
(( duration <= 120 && peak_duration <= 120 && connections <= 64 && threads <= connections )) ||
  { echo "service_load: keep the runs bounded (DURATION, PEAK_DURATION <= 120; CONNECTIONS <= 64; THREADS <= CONNECTIONS)" >&2; exit 2; }
[[ $kind =~ ^[a-z_]+$ ]] || { echo "service_load: KIND is a draw kind such as simple" >&2; exit 2; }
[[ -x $bin ]] || { echo "service_load: $bin is missing; build the project first" >&2; exit 1; }

if ! command -v wrk >/dev/null; then
  echo "service_load: installing wrk" >&2
  apt-get install -y wrk >/dev/null
fi

work=$(mktemp -d /tmp/encore-service-load.XXXXXX)
pid=
slow_pid=
cleanup() {
  if [[ -n $slow_pid ]] && kill -0 "$slow_pid" 2>/dev/null; then
    kill -TERM "$slow_pid"
    wait "$slow_pid" 2>/dev/null || true
  fi
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/tools/service/make-certs.sh" "$work/certs" >/dev/null
"$bin" --config "$root/server/service.json" --bind 127.0.0.1 --port 0 \
  --cert "$work/certs/server.pem" --key "$work/certs/server-key.pem" --pack "$work/none.zip" \
  >"$work/out" 2>"$work/log" &
pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/out")
  [[ -n $port ]] && break
  kill -0 "$pid" 2>/dev/null || { echo "service_load: the service did not start:" >&2; cat "$work/log" >&2; exit 1; }
  sleep 0.1
done
[[ -n $port ]] || { echo "service_load: the service did not report its port" >&2; exit 1; }


run_wrk() {  # NAME DURATION RATE
  ENCORE_KIND=$kind ENCORE_THREADS=$threads ENCORE_MAX_REQUESTS=$max_requests ENCORE_RATE=$3 \
    wrk -t "$threads" -c "$connections" -d "$2s" --timeout 2s -s "$root/bench/draw.lua" \
    "https://127.0.0.1:$port/gachapon.php" >"$work/$1.txt" 2>&1 || { cat "$work/$1.txt"; exit 1; }
  sed -n '/^requests:/,/^errors:/p' "$work/$1.txt" | sed 's/^/  /'
}

echo "encore-service on 127.0.0.1:$port; wrk: $threads threads, $connections connections, at most $max_requests draws of \"$kind\" per run"
if (( slow_clients > 0 )); then
  python3 "$root/bench/slow_clients.py" "$port" "$slow_clients" $(( duration + 4 )) "$work/slow.open" >"$work/slow.txt" 2>&1 &
  slow_pid=$!
  sleep 3  # let them connect
  echo "with $(cat "$work/slow.open" 2>/dev/null || echo '?') slow or idle connections open:"
fi
# Draws on new connections, which a service whose threads the slow clients hold cannot take.
probe() {
  local end=$(( SECONDS + duration ))
  while (( SECONDS < end )); do
    curl -s -o /dev/null -w '%{http_code} %{time_total}\n' --max-time 5 --cacert "$work/certs/ca.pem" \
      -H 'Content-Type: application/json' -d "{\"type_gacha\": \"$kind\", \"version_game\": [1, 0, 0]}" \
      "https://127.0.0.1:$port/gachapon.php" >>"$work/probe.txt" 2>/dev/null || echo "000 5" >>"$work/probe.txt"
    sleep 0.2
  done
}
probe_pid=
if (( slow_clients > 0 )); then
  probe &
  probe_pid=$!
fi
echo "paced at $rate draws/s for $duration s:"
run_wrk paced "$duration" "$rate"
probe_ok=1
if [[ -n $slow_pid ]]; then
  wait "$slow_pid" || true
  slow_pid=
  wait "$probe_pid" || true
  sed 's/^/  /' "$work/slow.txt"
  read -r probes failed slowest < <(awk '{n++; if ($1 != 200) f++; if ($2 > m) m = $2} END {printf "%d %d %.0f\n", n, f, m * 1000}' "$work/probe.txt")
  echo "  new connections: $probes draws, $failed failed, slowest $slowest ms"
  (( probes > 0 && failed == 0 && slowest < 1000 )) || probe_ok=0
fi
if (( peak_duration > 0 )); then
  echo "peak, unpaced, for $peak_duration s:"
  run_wrk peak "$peak_duration" 0
fi
logged=$(grep -c ' method=POST path=/gachapon.php status=200 ' "$work/log" || true)
echo "service log: $logged answered draws"

rps=$(sed -n 's/^requests\/s: \([0-9]*\)$/\1/p' "$work/paced.txt")
p99=$(sed -n 's/^latency p99: \([0-9.]*\) ms$/\1/p' "$work/paced.txt")
errors=$(sed -n 's/^error_total: \([0-9]*\)$/\1/p' "$work/paced.txt")
if (( peak_duration > 0 )); then
  errors=$(( errors + $(sed -n 's/^error_total: \([0-9]*\)$/\1/p' "$work/peak.txt") ))
fi
if [[ -n $rps && -n $p99 && -n $errors ]] && (( rps >= 5000 && errors == 0 && probe_ok == 1 )) &&
   awk "BEGIN{exit !($p99 < 10)}"; then
  echo "target met: >= 5000 draws/s with p99 < 10 ms (paced run), no errors${probe_pid:+, every draw on a new connection within 1 s}"
else
  echo "target missed: >= 5000 draws/s with p99 < 10 ms (paced run), no errors${probe_pid:+, every draw on a new connection within 1 s}"
  exit 1
fi
