// The service's counters for operators, rendered in the Prometheus text format: requests by path
// and status, their latency, connections open and refused, and draws by kind and star count.
// Each serving thread counts into its own shard, so counting never waits on another thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace service {

enum class Route { GACHAPON, EVENT_DATE, PACK, HEALTH, METRICS, OTHER };
constexpr std::size_t kRouteCount = 6;
const char* route_label(Route r);

enum class Refusal { PER_CLIENT, TOTAL };

class Metrics {
public:
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

    explicit Metrics(std::size_t shards);

    void count_request(std::size_t shard, Route route, int status, double seconds);
    void count_draw(std::size_t shard, const std::string& kind, int stars);
    void connection_opened() { m_open.fetch_add(1, std::memory_order_relaxed); }
    void connection_closed() { m_open.fetch_sub(1, std::memory_order_relaxed); }
    void count_refused(Refusal why);
    void count_timed_out() { m_timed_out.fetch_add(1, std::memory_order_relaxed); }

    long long open_connections() const { return m_open.load(std::memory_order_relaxed); }
    std::string render() const;

private:
    struct Shard {
        mutable std::mutex mutex;
        std::array<std::map<int, std::uint64_t>, kRouteCount> statuses;
        std::array<std::array<std::uint64_t, kBuckets.size() + 1>, kRouteCount> buckets{};
        std::array<double, kRouteCount> seconds_sum{};
        std::map<std::pair<std::string, int>, std::uint64_t> draws;
    };
    std::vector<std::unique_ptr<Shard>> m_shards;
    std::atomic<long long> m_open{0};
    std::atomic<std::uint64_t> m_refused_per_client{0};
    std::atomic<std::uint64_t> m_refused_total{0};
    std::atomic<std::uint64_t> m_timed_out{0};
};

}  // namespace service
