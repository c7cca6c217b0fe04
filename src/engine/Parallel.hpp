// Spreading independent pieces of file work over a few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Runs work(0) .. work(count - 1) on up to `max_threads` threads, the calling one included, and
// returns when all are done; a thread is started only for every `min_share` pieces, so small counts
// of small pieces stay on the calling thread. Each call of `work` must touch only its own data: for
// file work that waits on the disk or a few large pieces, never for game state. A thread
// takes up to `run` consecutive pieces at a time, which keeps neighbours together and the threads
// from meeting at every piece; the runs are shorter when the pieces are few.
void run_in_parallel(std::size_t count, const std::function<void(std::size_t)>& work, unsigned max_threads = 8,
                     std::size_t run = 1, std::size_t min_share = 64);

}  // namespace engine
