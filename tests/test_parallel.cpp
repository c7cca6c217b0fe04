/*
 * Runs a counting job through engine::run_in_parallel for counts from 0 to 100001 and checks how
 * often each index ran and whether threads shared the work.
 */
#include "engine/Parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct Split {
    std::size_t count;
    std::size_t run;
};

// Every piece is done exactly once whatever the count and the run length, and a large count is
// shared among threads.
TEST(RunInParallel, EveryPieceOnceInRunsOfAnyLength)
{
    const Split splits[] = {{0, 1},    {1, 64},    {63, 64},     {64, 1},     {65, 64},
                            {1000, 7}, {4099, 64}, {100001, 64}, {100001, 1}, {5000, 100000}};
    for (const Split& split : splits) {
        // The array starts zeroed, and its one extra slot lets a call with index equal to the
        // count show up as a nonzero value.
        const auto done = std::make_unique<std::atomic<int>[]>(split.count + 1);
        std::mutex lock;
        std::set<std::thread::id> threads;
        engine::run_in_parallel(
            split.count,
            [&](std::size_t i) {
                done[i].fetch_add(1);
                // The counters are atomic, but the set of thread ids is not and needs the lock.
                const std::lock_guard<std::mutex> hold(lock);
                threads.insert(std::this_thread::get_id());
            },
            8, split.run);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < split.count; ++i) wrong += done[i].load() != 1;
        EXPECT_EQ(wrong, 0u) << split.count << " pieces in runs of " << split.run;
        EXPECT_EQ(done[split.count].load(), 0) << "a piece past the count";
        // One core may give one thread; hardware_concurrency may also return 0 for unknown, which
        // skips this check.
        if (split.count >= 100000 && std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(threads.size(), 1u) << split.count << " pieces in runs of " << split.run;
        }
    }
}

}  // namespace
