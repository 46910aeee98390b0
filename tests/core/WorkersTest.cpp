// The worker threads share out a loop: every index once, whatever the thread count and the size.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/Workers.h"

TEST(Workers, EveryIndexRunsExactlyOnceForAnyCountAndSize) {
    const struct {
        int threads;
        size_t n, minPerThread;
    } cases[] = {{1, 10, 1}, {2, 0, 1}, {2, 1, 1}, {3, 7, 1}, {8, 5, 1}, {8, 100, 4}, {4, 9, 4}, {16, 1000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.n << " indexes");
        Workers::SetCount(c.threads);
        EXPECT_EQ(Workers::count(), c.threads);
        std::vector<std::atomic<int>> hits(c.n);
        for (int round = 0; round < 3; ++round) Workers::For(c.n, [&](size_t i) { ++hits[i]; }, c.minPerThread);
        for (size_t i = 0; i < c.n; ++i) EXPECT_EQ(hits[i].load(), 3) << i;
    }
    Workers::SetCount(0);
    EXPECT_EQ(Workers::count(), 1) << "a count below one keeps the caller's thread";
}

TEST(Workers, ALoopReturnsOnlyWhenEveryRangeIsDone) {
    Workers::SetCount(4);
    std::vector<int> out(64, 0);
    for (int round = 1; round <= 50; ++round) {
        Workers::For(out.size(), [&](size_t i) { out[i] = round * static_cast<int>(i); });
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], round * static_cast<int>(i)) << round;
    }
    Workers::SetCount(1);
}

TEST(Workers, LoopsInQuickSuccessionNeverMixTheirParts) {
    // Loop after loop of different sizes, as a physics step runs them: a worker that comes late from one
    // loop must not claim (or count as done) a part of the next, which would skip or repeat indexes or
    // leave the caller waiting for ever.
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Workers::SetCount(threads);
        std::vector<std::atomic<int>> hits(97);
        for (int round = 0; round < 4000; ++round) {
            const size_t n = 1 + static_cast<size_t>(round * 7919) % hits.size();
            for (size_t i = 0; i < n; ++i) hits[i].store(0, std::memory_order_relaxed);
            Workers::For(n, [&](size_t i) { hits[i].fetch_add(1, std::memory_order_relaxed); }, 1 + round % 3);
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << "round " << round << ", index " << i;
        }
    }
    Workers::SetCount(1);
}

TEST(Workers, ALoopStartedInsideALoopRunsOnItsCaller) {
    Workers::SetCount(4);
    std::vector<std::atomic<int>> inner(16 * 16);
    Workers::For(16, [&](size_t i) {
        const std::thread::id outer = std::this_thread::get_id();
        Workers::For(16, [&](size_t j) {
            EXPECT_EQ(std::this_thread::get_id(), outer);
            ++inner[i * 16 + j];
        });
    });
    for (size_t k = 0; k < inner.size(); ++k) EXPECT_EQ(inner[k].load(), 1) << k;
    Workers::SetCount(1);
}
