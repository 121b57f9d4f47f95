/*
 * Calls NewGuidText from four threads at once, 500 times each. Each thread writes only its own
 * vector, so the calls overlap without any lock in the test. After the threads are joined, every
 * string must be 36 characters long and all 2000 must be distinct.
 */
#include "state/TextUtil.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NewGuidTextThreads, ConcurrentCallersEachGetWholeDistinctIdentifiers) {
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 500;
    std::vector<std::vector<std::wstring>> results(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The outer vector is sized before any thread starts and never resized, and t is captured
        // by value. So each thread pushes only into its own slot.
        threads.emplace_back([&results, t] {
            for (int i = 0; i < PER_THREAD; ++i) {
                results[t].push_back(NewGuidText());
            }
        });
    }
    // Every thread is joined before results is read; reading earlier would race with the pushes.
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::wstring> all;
    for (const auto& list : results) {
        for (const std::wstring& guid : list) {
            // ASSERT stops the test at the first identifier of the wrong length instead of
            // reporting every one.
            ASSERT_EQ(guid.size(), 36u);
            all.insert(guid);
        }
    }
    // 4 × 500 = 2000 expected; a single duplicate anywhere makes the set smaller.
    EXPECT_EQ(all.size(), static_cast<size_t>(THREADS * PER_THREAD));
}

} // namespace
