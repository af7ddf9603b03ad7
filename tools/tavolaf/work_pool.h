// Runs one job per index on a pool of threads, with a progress line on the terminal.
#pragma once

#include <cstddef>
#include <functional>

namespace tavolaf {

// Calls job(index, worker) for every index in [0, count), on `workers` threads (worker is
// 0..workers-1, for per-thread state). While the jobs run, and only when standard error is a
// terminal, a line "label [####....] done/total  rate/s  time left" is redrawn there a few
// times a second, and finished with the total time. Returns when every job is done.
void run_on_pool(std::size_t count, unsigned workers, const char* label,
                 const std::function<void(std::size_t index, unsigned worker)>& job);

// Every core, at least one.
unsigned core_count();

}  // namespace tavolaf
