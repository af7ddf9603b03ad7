/*
 * Shares indexes among threads through one atomic counter, while the calling thread sleeps on a
 * condition variable and wakes to redraw the progress line. A second counter of finished jobs ends
 * that wait, and the threads are joined before the closing line is drawn.
 */
#include "work_pool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace tavolaf {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;

void draw(const char* label, std::size_t done, std::size_t total, double seconds, bool final) {
    // No jobs at all counts as complete, which also avoids dividing by zero.
    const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    char bar[kBarWidth + 1];
    // Rounds down, so 999 of 1000 still fills only 29 of the 30 cells.
    const int filled = static_cast<int>(share * kBarWidth);
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    char tail[64];
    if (final)
        std::snprintf(tail, sizeof tail, "in %.1f s", seconds);
    else if (rate > 0)
        std::snprintf(tail, sizeof tail, "%.0f s left", static_cast<double>(total - done) / rate);
    else
        std::snprintf(tail, sizeof tail, "-- s left");
    // The carriage return overwrites the previous line, and the escape sequence erases what a
    // longer one left behind.
    std::fprintf(stderr, "\r%-12s [%s] %zu/%zu  %.1f/s  %s\033[K%s", label, bar, done, total, rate,
                 tail, final ? "\n" : "");
    std::fflush(stderr);
}

}  // namespace

unsigned core_count() { return std::max(1u, std::thread::hardware_concurrency()); }

void run_on_pool(std::size_t count, unsigned workers, const char* label,
                 const std::function<void(std::size_t, unsigned)>& job) {
    const bool show = isatty(STDERR_FILENO) != 0;
    const Clock::time_point start = Clock::now();
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable all_done;
    // No more threads than jobs, but at least one: 3 jobs for 8 workers start 3 threads, and 0
    // jobs start one that finds nothing to do.
    const unsigned threads = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(workers, count)));
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] {
            for (std::size_t i = next++; i < count; i = next++) {
                job(i, w);
                if (++done == count) {
                    // The count changes outside the mutex, so without this lock the notification
                    // could fall between the waiter's check and its sleep.
                    std::lock_guard<std::mutex> lock(mutex);
                    all_done.notify_one();
                }
            }
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!all_done.wait_for(lock, kRedrawInterval, [&] { return done.load() == count; }))
            if (show)
                draw(label, done.load(), count,
                     std::chrono::duration<double>(Clock::now() - start).count(), false);
    }
    // The threads use this function's locals by reference, so they must end before it returns.
    for (std::thread& t : pool) t.join();
    if (show) draw(label, count, count, std::chrono::duration<double>(Clock::now() - start).count(), true);
}

}  // namespace tavolaf
