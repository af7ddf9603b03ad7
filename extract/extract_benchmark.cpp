// One 600 x 600 extraction of a real print, with the time of every stage and the peak working
// memory reported as counters. Median over repetitions:
//   build/bench/extract_benchmark --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <hwy/targets.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "extract/extractor_session.h"

// Heap accounting for the peak working memory of one extraction.
namespace {
// Bytes now held through the replaced operators below. Atomic, because allocations may come from
// any thread.
std::atomic<long long> g_heap_now{0};
// Highest value of g_heap_now since the benchmark loop last reset it.
std::atomic<long long> g_heap_peak{0};

// Asks for one byte when n is 0, because malloc(0) may return null, which would be taken for a
// failure, while operator new must return a usable pointer.
void* counted_alloc(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    // Counts the block's usable size rather than n, so that counted_free can subtract the same
    // amount from the pointer alone.
    const long long now = g_heap_now += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heap_peak.load();
    // A failed exchange reloads `peak`, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void counted_free(void* p) {
    if (!p) return;
    // The size must be read before the block is freed.
    g_heap_now -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

// Replacing the global operators counts the allocations of the whole program, the extractor's
// buffers included, without changing the extractor.
void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // This form must report failure as null, and an exception leaving a noexcept function would
    // end the program.
    try { return counted_alloc(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return counted_alloc(n); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

// Returns the image, or an empty vector if the file is missing or shorter than 360000 bytes; the
// caller tests for empty.
std::vector<std::uint8_t> load_print(const char* name) {
    const std::string path = std::string(TVF_SHARED_DATA_DIR) + "/data/FVC2002_DB1_B/" + name;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> image(600 * 600);
    if (!in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size())))
        image.clear();
    return image;
}

void BM_ExtractRealPrint(benchmark::State& state) {
    const std::vector<std::uint8_t> image = load_print("101_1.600.raw");
    if (image.empty()) {
        state.SkipWithError("real prints missing under TVF_SHARED_DATA_DIR/data/FVC2002_DB1_B");
        return;
    }
    extract::ExtractorSession session;
    session.Init(600, 600, 500, 400);
    std::vector<std::uint8_t> record(400);
    std::int32_t length = 0;
    session.Extract(image, record, length, 0);  // builds the tables once, outside the timing

    // The transparent comparator lets find take the string_view directly, so looking up a known
    // stage allocates no string while memory is being counted.
    std::map<std::string, double, std::less<>> stage_seconds;
    // Stages in the order they first report, since the map sorts them by name.
    std::vector<std::string> order;
    long long peak_bytes = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        Clock::time_point last = Clock::now();
        // Memory held before the extraction, such as the image and the session, is subtracted so
        // that only the growth during the call counts.
        const long long baseline = g_heap_now.load();
        g_heap_peak = baseline;
        const int result = session.Extract(image, record, length, 0, [&](std::string_view stage) {
            // The clock is read on entry and again on leaving, so the time spent on this
            // bookkeeping is charged to no stage.
            const Clock::time_point now = Clock::now();
            auto it = stage_seconds.find(stage);
            if (it == stage_seconds.end()) {
                it = stage_seconds.emplace(std::string(stage), 0.0).first;
                order.emplace_back(stage);
            }
            it->second += std::chrono::duration<double>(now - last).count();
            last = Clock::now();
        });
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(record.data());
        peak_bytes = std::max(peak_bytes, g_heap_peak.load() - baseline);
    }
    for (const std::string& stage : order) {
        // kAvgIterations divides the summed milliseconds by the number of iterations, giving the
        // mean time of the stage per extraction.
        state.counters[stage + "_ms"] = benchmark::Counter(
            stage_seconds[stage] * 1000.0, benchmark::Counter::kAvgIterations);
    }
    state.counters["peak_KiB"] = static_cast<double>(peak_bytes) / 1024.0;
    // The instruction set the vector stages' run-time dispatch takes on this machine (the best
    // one both compiled in and supported).
    state.SetLabel(hwy::TargetName(hwy::SupportedAndGeneratedTargets().front()));
    state.counters["minutiae"] = record[13];
}
BENCHMARK(BM_ExtractRealPrint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
