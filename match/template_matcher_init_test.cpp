// The first comparisons of a process come from several threads at once: the one-time table
// set-up must be complete before any of them reads a table. Its own executable, so that no
// other test has initialised the matcher first.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "match/template_matcher.h"
#include "match/testing/synthetic_templates.h"

namespace match {
namespace {

TEST(TemplateMatcherInit, FirstComparisonsFromManyThreadsAgree) {
    std::mt19937 rng(4);
    const auto base = testing::random_minutiae(rng, 60);
    const auto a = testing::make_record(base);
    const auto b = testing::make_record(testing::distort(rng, base, testing::random_distortion(rng)));
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<std::int32_t> scores(kThreads, -1), codes(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            std::int32_t paired = 0;
            codes[static_cast<std::size_t>(t)] =
                TemplateMatcher::Compare(a.data(), b.data(), &scores[static_cast<std::size_t>(t)], &paired, nullptr);
        });
    }
    for (auto& th : threads) th.join();
    std::int32_t score = 0, paired = 0;
    ASSERT_EQ(TemplateMatcher::Compare(a.data(), b.data(), &score, &paired, nullptr), kMatchOk);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(codes[static_cast<std::size_t>(t)], kMatchOk) << t;
        EXPECT_EQ(scores[static_cast<std::size_t>(t)], score) << t;
    }
    EXPECT_EQ(TemplateMatcher::Init(), kMatchOk);
}

}  // namespace
}  // namespace match
