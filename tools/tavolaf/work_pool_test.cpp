#include "work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tavolaf {
namespace {

TEST(WorkPool, EveryIndexRunsOnceWithItsWorkersOwnState) {
    struct Case {
        std::size_t count;
        unsigned workers;
    };
    // More jobs than workers, fewer, none, and one worker.
    const Case cases[] = {{1000, 8}, {3, 8}, {0, 4}, {17, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<int> runs(c.count, 0);
        // Per-worker state, as the extractor sessions are: written only by its own worker.
        std::vector<std::size_t> per_worker(c.workers, 0);
        std::atomic<bool> bad_worker{false};
        run_on_pool(c.count, c.workers, "test", [&](std::size_t i, unsigned w) {
            if (w >= c.workers) {
                bad_worker = true;
                return;
            }
            ++runs[i];
            ++per_worker[w];
        });
        EXPECT_FALSE(bad_worker);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i], 1) << i;
        std::size_t total = 0;
        for (const std::size_t n : per_worker) total += n;
        EXPECT_EQ(total, c.count);
    }
}

}  // namespace
}  // namespace tavolaf
