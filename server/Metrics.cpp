/*
 * Counts requests, draws and connection events, and turns the counts into Prometheus text.
 * Requests and draws go to the shard the caller names, each behind its own mutex, while connection
 * counts are atomics shared by all threads. Rendering adds the shards into local tables, one lock
 * at a time, and formats the text after the last lock is released, so a scrape holds up a counting
 * thread only while its shard is being added. The text is therefore not one instant across all
 * shards, but each shard's part agrees with itself.
 */
#include "Metrics.hpp"

#include <algorithm>
#include <cstdio>

namespace service {

const char* route_label(Route r)
{
    switch (r) {
    case Route::GACHAPON: return "/gachapon.php";
    case Route::EVENT_DATE: return "/check_event_date.php";
    // The pack's path is configurable, so its label is a fixed word.
    case Route::PACK: return "pack";
    case Route::HEALTH: return "/health";
    case Route::METRICS: return "/metrics";
    case Route::OTHER: break;
    }
    return "other";
}

Metrics::Metrics(std::size_t shards)
{
    // At least one shard is made even for 0, because the counting methods take a modulo by the
    // number of shards. They are held by pointer since a mutex cannot be moved when the vector
    // grows.
    for (std::size_t i = 0; i < std::max<std::size_t>(shards, 1); ++i) m_shards.push_back(std::make_unique<Shard>());
}

void Metrics::count_request(std::size_t shard, Route route, int status, double seconds)
{
    Shard& s = *m_shards[shard % m_shards.size()];
    const auto r = static_cast<std::size_t>(route);
    // Finds the first limit not below the time, so a time equal to a limit belongs to that limit's
    // bucket: 0.001 goes to index 1, 0.003 to index 3, and 3.0 to index 12, the extra slot past
    // the last limit.
    const auto bucket =
        static_cast<std::size_t>(std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin());
    // The bucket is worked out before the lock is taken. The three updates share one lock, so a
    // render never sees a status without its bucket.
    std::lock_guard lock(s.mutex);
    ++s.statuses[r][status];
    ++s.buckets[r][bucket];
    s.seconds_sum[r] += seconds;
}

void Metrics::count_draw(std::size_t shard, const std::string& kind, int stars)
{
    Shard& s = *m_shards[shard % m_shards.size()];
    std::lock_guard lock(s.mutex);
    ++s.draws[{kind, stars}];
}

void Metrics::count_refused(Refusal why)
{
    (why == Refusal::PER_CLIENT ? m_refused_per_client : m_refused_total).fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::render() const
{
    std::array<std::map<int, std::uint64_t>, kRouteCount> statuses;
    // The braces zero the arrays, which matters because the loops below only add to them.
    std::array<std::array<std::uint64_t, kBuckets.size() + 1>, kRouteCount> buckets{};
    std::array<double, kRouteCount> sums{};
    std::map<std::pair<std::string, int>, std::uint64_t> draws;
    for (const auto& shard : m_shards) {
        std::lock_guard lock(shard->mutex);
        for (std::size_t r = 0; r < kRouteCount; ++r) {
            for (const auto& [status, n] : shard->statuses[r]) statuses[r][status] += n;
            for (std::size_t b = 0; b < buckets[r].size(); ++b) buckets[r][b] += shard->buckets[r][b];
            sums[r] += shard->seconds_sum[r];
        }
        for (const auto& [key, n] : shard->draws) draws[key] += n;
    }

    std::string out;
    char line[512];
    auto route_name = [](std::size_t r) { return route_label(static_cast<Route>(r)); };
    out += "# HELP encore_http_requests_total Requests answered, by path and status.\n"
           "# TYPE encore_http_requests_total counter\n";
    for (std::size_t r = 0; r < kRouteCount; ++r)
        for (const auto& [status, n] : statuses[r]) {
            std::snprintf(line, sizeof line, "encore_http_requests_total{path=\"%s\",status=\"%d\"} %llu\n",
                          route_name(r), status, static_cast<unsigned long long>(n));
            out += line;
        }
    out += "# HELP encore_http_request_duration_seconds Time from a request's last byte to its answer.\n"
           "# TYPE encore_http_request_duration_seconds histogram\n";
    for (std::size_t r = 0; r < kRouteCount; ++r) {
        std::uint64_t total = 0;
        // Includes the slot past the last limit, so this is the number for both +Inf and _count.
        for (auto n : buckets[r]) total += n;
        if (total == 0) continue;
        std::uint64_t running = 0;
        for (std::size_t b = 0; b < kBuckets.size(); ++b) {
            // Buckets are stored apart but written as running sums: counts 3, 0, 2 come out as 3,
            // 3, 5.
            running += buckets[r][b];
            std::snprintf(line, sizeof line,
                          "encore_http_request_duration_seconds_bucket{path=\"%s\",le=\"%g\"} %llu\n", route_name(r),
                          kBuckets[b], static_cast<unsigned long long>(running));
            out += line;
        }
        std::snprintf(line, sizeof line,
                      "encore_http_request_duration_seconds_bucket{path=\"%s\",le=\"+Inf\"} %llu\n"
                      "encore_http_request_duration_seconds_sum{path=\"%s\"} %.6f\n"
                      "encore_http_request_duration_seconds_count{path=\"%s\"} %llu\n",
                      route_name(r), static_cast<unsigned long long>(total), route_name(r), sums[r], route_name(r),
                      static_cast<unsigned long long>(total));
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "# HELP encore_open_connections Client connections open now.\n"
                  "# TYPE encore_open_connections gauge\n"
                  "encore_open_connections %lld\n",
                  m_open.load(std::memory_order_relaxed));
    out += line;
    std::snprintf(line, sizeof line,
                  "# HELP encore_refused_connections_total Connections closed at once because a limit was reached.\n"
                  "# TYPE encore_refused_connections_total counter\n"
                  "encore_refused_connections_total{reason=\"per_client\"} %llu\n"
                  "encore_refused_connections_total{reason=\"total\"} %llu\n",
                  static_cast<unsigned long long>(m_refused_per_client.load(std::memory_order_relaxed)),
                  static_cast<unsigned long long>(m_refused_total.load(std::memory_order_relaxed)));
    out += line;
    std::snprintf(line, sizeof line,
                  "# HELP encore_timed_out_connections_total Connections closed for missing a deadline.\n"
                  "# TYPE encore_timed_out_connections_total counter\n"
                  "encore_timed_out_connections_total %llu\n",
                  static_cast<unsigned long long>(m_timed_out.load(std::memory_order_relaxed)));
    out += line;
    out += "# HELP encore_draws_total Cards drawn, by kind of draw and star count.\n"
           "# TYPE encore_draws_total counter\n";
    // The map is ordered, so the lines keep their order from one scrape to the next.
    for (const auto& [key, n] : draws) {
        // Kinds are lower-case letters, digits and '_' (checked when the table is read).
        std::snprintf(line, sizeof line, "encore_draws_total{kind=\"%s\",stars=\"%d\"} %llu\n", key.first.c_str(),
                      key.second, static_cast<unsigned long long>(n));
        out += line;
    }
    return out;
}

}  // namespace service
