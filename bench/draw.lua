-- wrk script of the service's load runs: a fixed card draw, a per-thread request cap, optional
-- pacing to an overall rate (each thread sends on its own schedule of due times, so rounding never
-- accumulates), and a summary that also counts answers that are not a successful draw and tallies
-- the cards drawn ("card ID COUNT" lines). Settings from the environment: ENCORE_KIND (simple),
-- ENCORE_THREADS (wrk's -t, 4), ENCORE_MAX_REQUESTS (2000000), ENCORE_RATE (draws/s, 0: unpaced).
wrk.method = "POST"
wrk.body = '{"type_gacha": "' .. (os.getenv("ENCORE_KIND") or "simple") .. '", "version_game": [1, 0, 0]}'
wrk.headers["Content-Type"] = "application/json"

local ffi = require("ffi")
ffi.cdef[[
typedef struct { long tv_sec; long tv_nsec; } encore_timespec;
int clock_gettime(int clock_id, encore_timespec *tp);
]]
local ts = ffi.new("encore_timespec")
local function now_ms()
  ffi.C.clock_gettime(1, ts)  -- CLOCK_MONOTONIC
  return tonumber(ts.tv_sec) * 1000 + tonumber(ts.tv_nsec) / 1e6
end

local threads = tonumber(os.getenv("ENCORE_THREADS") or "4")
local per_thread = math.ceil(tonumber(os.getenv("ENCORE_MAX_REQUESTS") or "2000000") / threads)
local per_ms = tonumber(os.getenv("ENCORE_RATE") or "0") / threads / 1000
local threads_seen = {}
function setup(thread)
  thread:set("limit", per_thread)
  table.insert(threads_seen, thread)
end

-- Globals of each thread's state, read back in done().
count = 0
bad = 0
cards = {}
local start = nil
local scheduled = 0

function delay()
  if per_ms <= 0 then return 0 end
  local t = now_ms()
  if not start then start = t end
  scheduled = scheduled + 1
  local wait = start + scheduled / per_ms - t
  if wait <= 0 then return 0 end
  return math.floor(wait)
end

function response(status, headers, body)
  count = count + 1
  if status ~= 200 or not string.find(body, '"status":"OK"', 1, true) then
    bad = bad + 1
  else
    local card = string.match(body, '"id_card":"([a-z0-9_]+)"')
    if card then cards[card] = (cards[card] or 0) + 1 end
  end
  if count >= limit then wrk.thread:stop() end
end

function done(summary, latency, requests)
  local secs = summary.duration / 1e6
  local e = summary.errors
  local wrong = 0
  local drawn = {}
  for _, t in ipairs(threads_seen) do
    wrong = wrong + (t:get("bad") or 0)
    for card, n in pairs(t:get("cards") or {}) do drawn[card] = (drawn[card] or 0) + n end
  end
  for card, n in pairs(drawn) do io.write(string.format("card %s %d\n", card, n)) end
  io.write(string.format("requests: %d in %.2f s\n", summary.requests, secs))
  io.write(string.format("requests/s: %.0f\n", summary.requests / secs))
  for _, p in ipairs({50, 90, 99, 99.9}) do
    io.write(string.format("latency p%s: %.2f ms\n", tostring(p), latency:percentile(p) / 1000))
  end
  io.write(string.format("latency max: %.2f ms\n", latency.max / 1000))
  io.write(string.format("errors: connect %d, read %d, write %d, timeout %d, non-2xx %d, not a draw %d\n",
    e.connect, e.read, e.write, e.timeout, e.status, wrong))
  -- "not a draw" includes the non-2xx answers
  io.write(string.format("error_total: %d\n", e.connect + e.read + e.write + e.timeout + wrong))
end
