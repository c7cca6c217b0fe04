#!/usr/bin/env bash
# The game web service behind nginx on loopback, as server/deploy/ sets it up: three instances
# of encore-service with the deploy configuration, and Debian's nginx with the deploy site file
# (its ports, certificates and paths rewritten to a throw-away folder). Checks, then a load run:
#   1. draws, the event check and the data pack (whole and one range) flow through nginx, and
#      /metrics is not reachable through it;
#   2. each instance draws its own random sequence (seeded from the system's random source);
#   3. DURATION s of draws paced at RATE per second through nginx while one instance is killed
#      (SIGKILL) halfway: no failed request, p99 under 10 ms, at least 5,000 draws/s;
#   4. the cards drawn over all instances follow the draw table's weights.
# Exit 1 when a check or the target fails; bounded in time.
#   usage: bench/service_cluster.sh [BUILD_DIR]
#   DURATION (10), RATE (5500), CONNECTIONS (16), THREADS (4), KIND (simple)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/server/encore-service
duration=${DURATION:-10}
rate=${RATE:-5500}
connections=${CONNECTIONS:-16}
threads=${THREADS:-4}
kind=${KIND:-simple}
for v in "$duration" "$rate" "$connections" "$threads"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "service_cluster: DURATION, RATE, CONNECTIONS and THREADS are whole numbers above 0" >&2; exit 2; }
done
(( duration >= 4 && duration <= 120 && connections <= 256 && threads <= connections )) ||
  { echo "service_cluster: keep the run bounded (4 <= DURATION <= 120, CONNECTIONS <= 256, THREADS <= CONNECTIONS)" >&2; exit 2; }
[[ $kind =~ ^[a-z_]+$ ]] || { echo "service_cluster: KIND is a draw kind such as simple" >&2; exit 2; }
[[ -x $bin ]] || { echo "service_cluster: $bin is missing; build the project first" >&2; exit 1; }
for tool in nginx wrk curl python3; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
    { echo "service_cluster: $tool is missing (apt-get install nginx wrk curl python3)" >&2; exit 1; }
done
nginx_bin=$(PATH=$PATH:/usr/sbin command -v nginx)

work=$(mktemp -d /tmp/encore-service-cluster.XXXXXX)
chmod 755 "$work"  # nginx workers run as another user and read the pack from here
pids=()
nginx_started=
cleanup() {
  [[ -n $nginx_started ]] && "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null || true
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then kill -TERM "$p"; wait "$p" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "service_cluster: $*" >&2; exit 1; }

bash "$root/tools/service/make-certs.sh" "$work/certs" >/dev/null
head -c $((3 * 1024 * 1024 + 123)) /dev/urandom >"$work/data.zip"

# The instances, each on a free port.
ports=()
for i in 0 1 2; do
  "$bin" --config "$root/server/deploy/service.json" --bind 127.0.0.1 --port 0 \
    --cert "$work/certs/server.pem" --key "$work/certs/server-key.pem" --pack "$work/data.zip" \
    >"$work/out$i" 2>"$work/log$i" &
  pids+=($!)
done
for i in 0 1 2; do
  port=
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/out$i")
    [[ -n $port ]] && break
    kill -0 "${pids[$i]}" 2>/dev/null || { cat "$work/log$i" >&2; fail "instance $i did not start"; }
    sleep 0.1
  done
  [[ -n $port ]] || fail "instance $i did not report its port"
  ports+=("$port")
done

# nginx with the deploy site file, rewritten to this folder and these ports.
front=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
sed -e "s|127.0.0.1:8441|127.0.0.1:${ports[0]}|; s|127.0.0.1:8442|127.0.0.1:${ports[1]}|; s|127.0.0.1:8443|127.0.0.1:${ports[2]}|" \
    -e "s|listen 443 ssl;|listen 127.0.0.1:$front ssl;|; /listen \[::\]:443/d" \
    -e "s|/etc/encore/tls/public.pem|$work/certs/server.pem|; s|/etc/encore/tls/public-key.pem|$work/certs/server-key.pem|" \
    -e "s|/var/lib/encore/data.zip|$work/data.zip|; s|/var/log/nginx/encore-access.log|off|" \
    -e "s|/etc/nginx/encore-proxy.conf|$work/nginx/encore-proxy.conf|" \
    "$root/server/deploy/nginx-encore.conf" >"$work/nginx/encore.conf"
sed -e "s|/etc/encore/tls/instance-ca.pem|$work/certs/ca.pem|" "$root/server/deploy/encore-proxy.conf" \
    >"$work/nginx/encore-proxy.conf"
cat >"$work/nginx/nginx.conf" <<NGINX
daemon on;
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  include $work/nginx/encore.conf;
}
NGINX
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -t >"$work/nginx/test.txt" 2>&1 ||
  { cat "$work/nginx/test.txt" >&2; fail "nginx refused the deploy configuration"; }
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf"
nginx_started=1
base=https://127.0.0.1:$front
curl_s() { curl -s --max-time 5 --cacert "$work/certs/ca.pem" "$@"; }
for _ in $(seq 1 50); do
  [[ $(curl_s -o /dev/null -w '%{http_code}' "$base/data.zip" -r 0-0 || true) == 206 ]] && break
  sleep 0.1
done
echo "nginx on 127.0.0.1:$front over instances on ports ${ports[*]}"

# 1. What flows through nginx.
draw=$(curl_s -H 'Content-Type: application/json' -d "{\"type_gacha\": \"$kind\", \"version_game\": [1, 0, 0]}" "$base/gachapon.php")
[[ $draw == *'"status":"OK"'* ]] || fail "a draw through nginx answered: $draw"
event=$(curl_s -H 'Content-Type: application/json' -d '{"data": null}' "$base/check_event_date.php")
[[ $event == '{"valid":true}' ]] || fail "the event check through nginx answered: $event"
curl_s -o "$work/got.zip" "$base/data.zip"
cmp -s "$work/got.zip" "$work/data.zip" || fail "the data pack through nginx differs"
size=$(stat -c %s "$work/data.zip")
range=$(curl_s -D - -o "$work/part" -r 0-1 "$base/data.zip" | tr -d '\r')
grep -q "^HTTP/1.1 206" <<<"$range" && grep -qi "^content-range: bytes 0-1/$size$" <<<"$range" &&
  [[ $(stat -c %s "$work/part") == 2 ]] || fail "a range of the pack through nginx answered: $range"
far=$(curl_s -o /dev/null -w '%{http_code}' -r 99999999-100000000 "$base/data.zip")
[[ $far == 416 ]] || fail "a range past the end answered $far"
metrics=$(curl_s -o /dev/null -w '%{http_code}' "$base/metrics")
[[ $metrics == 403 ]] || fail "/metrics through nginx answered $metrics"
echo "checks: draws, the event check, the pack (whole, 0-1 -> 206 of $size bytes, past the end -> 416) through nginx; /metrics refused"

# 2. Each instance its own sequence: the first draws of each, straight from the instance.
seqs=()
for i in 0 1 2; do
  s=""
  for _ in $(seq 1 12); do
    c=$(curl_s -H 'Content-Type: application/json' -d '{"type_gacha": "special", "version_game": [1, 0, 0]}' \
      "https://127.0.0.1:${ports[$i]}/gachapon.php" | sed -n 's/.*"id_card":"\([a-z0-9_]*\)".*/\1/p')
    s+="$c "
  done
  seqs+=("$s")
done
[[ ${seqs[0]} != "${seqs[1]}" && ${seqs[1]} != "${seqs[2]}" && ${seqs[0]} != "${seqs[2]}" ]] ||
  fail "two instances drew the same sequence: ${seqs[*]}"
echo "independent draws: the instances' first 12 special draws all differ"

# 3. The paced run, with one instance killed halfway.
ENCORE_KIND=$kind ENCORE_THREADS=$threads ENCORE_MAX_REQUESTS=$((rate * duration * 2)) ENCORE_RATE=$rate \
  wrk -t "$threads" -c "$connections" -d "${duration}s" --timeout 2s -s "$root/bench/draw.lua" \
  "$base/gachapon.php" >"$work/paced.txt" 2>&1 &
wrk_pid=$!
sleep $(( duration / 2 ))
kill -KILL "${pids[1]}"
wait "${pids[1]}" 2>/dev/null || true
echo "killed the instance on port ${ports[1]} after $(( duration / 2 )) s"
wait "$wrk_pid" || { cat "$work/paced.txt"; fail "wrk failed"; }
echo "paced at $rate draws/s for $duration s through nginx, $connections connections:"
sed -n '/^requests:/,/^errors:/p' "$work/paced.txt" | sed 's/^/  /'

# 4. The weights over all instances: the share of each star count against the table's.
weights=$(python3 - "$root/server/deploy/service.json" "$kind" "$work/paced.txt" <<'PY'
import json, math, re, sys
text = "".join(l for l in open(sys.argv[1]) if not l.lstrip().startswith("//"))
table, kind = json.loads(text)["draws"], sys.argv[2]
stars_of = {c: row["stars"] for row in table for c in row["cards"]}
counts = {}
for line in open(sys.argv[3]):
    m = re.match(r"card ([a-z0-9_]+) (\d+)$", line.strip())
    if m: counts[stars_of[m[1]]] = counts.get(stars_of[m[1]], 0) + int(m[2])
total = sum(counts.values())
weight = {row["stars"]: row["weights"].get(kind, 0) for row in table}
wsum = sum(weight.values())
ok = total > 0
parts = []
for stars, w in sorted(weight.items()):
    p = w / wsum
    got = counts.get(stars, 0)
    # Within 5 standard deviations of the expected count (no false alarm in practice).
    sd = math.sqrt(total * p * (1 - p)) if 0 < p < 1 else 0
    if abs(got - total * p) > 5 * sd + (0 if p else 0.5): ok = False
    parts.append("%d*: %.2f%% (table %.2f%%)" % (stars, 100 * got / max(total, 1), 100 * p))
print(("ok " if ok else "off ") + "%d draws; " % total + ", ".join(parts))
PY
)
echo "weights over all instances: ${weights#* }"

rps=$(sed -n 's/^requests\/s: \([0-9]*\)$/\1/p' "$work/paced.txt")
p99=$(sed -n 's/^latency p99: \([0-9.]*\) ms$/\1/p' "$work/paced.txt")
errors=$(sed -n 's/^error_total: \([0-9]*\)$/\1/p' "$work/paced.txt")
if [[ -n $rps && -n $p99 && -n $errors && $weights == ok* ]] && (( rps >= 5000 && errors == 0 )) &&
   awk "BEGIN{exit !($p99 < 10)}"; then
  echo "target met: >= 5000 draws/s through nginx with p99 < 10 ms and no failed request while an instance died; weights hold"
else
  echo "target missed: >= 5000 draws/s through nginx with p99 < 10 ms, no failed request, weights holding"
  exit 1
fi
