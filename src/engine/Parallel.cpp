/*
 * Shares a range of indices among a few short-lived threads. A single atomic counter hands out
 * runs of consecutive indices until it passes count, so faster threads simply take more. The
 * calling thread works too, and all helpers are joined before returning.
 */
#include "engine/Parallel.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

void run_in_parallel(std::size_t count, const std::function<void(std::size_t)>& work, unsigned max_threads,
                     std::size_t run_length, std::size_t min_share)
{
    // hardware_concurrency() may return 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t share = std::max<std::size_t>(1, min_share);
    // The division rounds up: 200 pieces with a min_share of 64 want 4 threads, if cores and
    // max_threads allow.
    const std::size_t threads_wanted =
        std::min<std::size_t>({cores, std::max(1u, max_threads), (count + share - 1) / share});
    // Runs no longer than an eighth of each thread's share, so that the threads end together.
    const std::size_t step = std::clamp<std::size_t>(count / (8 * std::max<std::size_t>(1, threads_wanted)), 1,
                                                     std::max<std::size_t>(1, run_length));
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        // fetch_add gives each run to exactly one thread; the last run is cut at count.
        for (std::size_t first; (first = next.fetch_add(step)) < count;)
            for (std::size_t i = first, end = std::min(count, first + step); i < end; ++i) work(i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads_wanted; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // fewer helpers; the calling thread does the rest
        }
    }
    run();
    // The helpers use next, step and work by reference, so they must end before this call does.
    for (auto& h : helpers) h.join();
}

}  // namespace engine
