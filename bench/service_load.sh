#!/usr/bin/env bash
# Load run of the game web service: starts its own encore-service on a free loopback port with
# throw-away certificates and posts card draws at it with wrk for a bounded time and count.
# Prints requests per second, latency percentiles and errors against the target of 5,000 draws
# per second with a 99th percentile under 10 ms and no errors (exit 1 when it is missed).
#   usage: bench/service_load.sh [BUILD_DIR]
#   DURATION (s, default 10), CONNECTIONS (16), THREADS (4), MAX_REQUESTS (2000000), KIND (simple)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/server/encore-service
duration=${DURATION:-10}
connections=${CONNECTIONS:-16}
threads=${THREADS:-4}
max_requests=${MAX_REQUESTS:-2000000}
kind=${KIND:-simple}
for v in "$duration" "$connections" "$threads" "$max_requests"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "service_load: DURATION, CONNECTIONS, THREADS and MAX_REQUESTS are whole numbers" >&2; exit 2; }
done
# The default configuration has 32 workers, and httplib keeps one on each kept-alive connection.
(( duration <= 120 && connections <= 32 && threads <= connections )) || { echo "service_load: keep the run bounded (DURATION <= 120, CONNECTIONS <= 32, THREADS <= CONNECTIONS)" >&2; exit 2; }
[[ $kind =~ ^[a-z_]+$ ]] || { echo "service_load: KIND is a draw kind such as simple" >&2; exit 2; }
[[ -x $bin ]] || { echo "service_load: $bin is missing; build the project first" >&2; exit 1; }

if ! command -v wrk >/dev/null; then
  echo "service_load: installing wrk" >&2
  apt-get install -y wrk >/dev/null
fi

work=$(mktemp -d /tmp/encore-service-load.XXXXXX)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/tools/service/make-certs.sh" "$work/certs" >/dev/null
"$bin" --config "$root/server/service.json" --bind 127.0.0.1 --port 0 \
  --cert "$work/certs/server.pem" --key "$work/certs/server-key.pem" --pack "$work/none.zip" >"$work/out" 2>"$work/log" &
pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/out")
  [[ -n $port ]] && break
  kill -0 "$pid" 2>/dev/null || { echo "service_load: the service did not start:" >&2; cat "$work/log" >&2; exit 1; }
  sleep 0.1
done
[[ -n $port ]] || { echo "service_load: the service did not report its port" >&2; exit 1; }

body="{\"type_gacha\": \"$kind\", \"version_game\": [1, 0, 0]}"
cat >"$work/draw.lua" <<LUA
wrk.method = "POST"
wrk.body = '$body'
wrk.headers["Content-Type"] = "application/json"

local per_thread = math.ceil($max_requests / $threads)
local threads_seen = {}
function setup(thread)
  thread:set("limit", per_thread)
  table.insert(threads_seen, thread)
end

-- Globals of each thread's state, read back in done().
count = 0
bad = 0
function response(status, headers, body)
  count = count + 1
  if status ~= 200 or not string.find(body, '"status":"OK"', 1, true) then bad = bad + 1 end
  if count >= limit then wrk.thread:stop() end
end

function done(summary, latency, requests)
  local secs = summary.duration / 1e6
  local e = summary.errors
  local wrong = 0
  for _, t in ipairs(threads_seen) do wrong = wrong + (t:get("bad") or 0) end
  io.write(string.format("requests: %d in %.2f s\n", summary.requests, secs))
  io.write(string.format("requests/s: %.0f\n", summary.requests / secs))
  for _, p in ipairs({50, 90, 99, 99.9}) do
    io.write(string.format("latency p%s: %.2f ms\n", tostring(p), latency:percentile(p) / 1000))
  end
  io.write(string.format("latency max: %.2f ms\n", latency.max / 1000))
  io.write(string.format("errors: connect %d, read %d, write %d, timeout %d, non-2xx %d, wrong answers %d\n",
    e.connect, e.read, e.write, e.timeout, e.status, wrong))
  -- wrong answers include the non-2xx ones
  io.write(string.format("error_total: %d\n", e.connect + e.read + e.write + e.timeout + wrong))
end
LUA

echo "encore-service on 127.0.0.1:$port (default configuration); wrk: $threads threads, $connections connections, ${duration} s, at most $max_requests draws of \"$kind\""
wrk -t "$threads" -c "$connections" -d "${duration}s" --timeout 2s -s "$work/draw.lua" \
  "https://127.0.0.1:$port/gachapon.php" >"$work/wrk.txt" 2>&1 || { cat "$work/wrk.txt"; exit 1; }
sed -n '/^requests:/,$p' "$work/wrk.txt"

rps=$(sed -n 's/^requests\/s: \([0-9]*\)$/\1/p' "$work/wrk.txt")
p99=$(sed -n 's/^latency p99: \([0-9.]*\) ms$/\1/p' "$work/wrk.txt")
errors=$(sed -n 's/^error_total: \([0-9]*\)$/\1/p' "$work/wrk.txt")
logged=$(grep -c ' POST /gachapon.php 200 ' "$work/log" || true)
echo "service log: $logged answered draws"
if [[ -n $rps && -n $p99 && -n $errors ]] && (( rps >= 5000 )) && awk "BEGIN{exit !($p99 < 10)}" && (( errors == 0 )); then
  echo "target met: >= 5000 draws/s, p99 < 10 ms, no errors"
else
  echo "target missed: >= 5000 draws/s, p99 < 10 ms, no errors"
  exit 1
fi
