/*
 * Tests that SharedFFTCache::getOrCreate hands out one shared juce::dsp::FFT for each order,
 * including when several threads ask for a new order at once.
 */
#include "dsp/SharedFFTCache.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

TEST (SharedFFTCache, SharesOneEnginePerOrder)
{
    const auto a = SharedFFTCache::getOrCreate (10);
    const auto b = SharedFFTCache::getOrCreate (10);
    const auto c = SharedFFTCache::getOrCreate (9);
    EXPECT_EQ (a.get(), b.get());
    EXPECT_NE (a.get(), c.get());
    // The size is 2 to the power of the order: 10 gives 1024, and 9 gives 512.
    EXPECT_EQ (a->getSize(), 1024);
    EXPECT_EQ (c->getSize(), 512);
}

TEST (SharedFFTCache, ThreadsRacingForANewOrderGetTheSameEngine)
{
    std::array<std::shared_ptr<juce::dsp::FFT>, 4> results;
    std::array<std::thread, 4> threads;
    for (size_t i = 0; i < threads.size(); ++i)
        threads[i] = std::thread ([&results, i] { results[i] = SharedFFTCache::getOrCreate (13); });
    for (auto& t : threads)
        t.join();

    for (const auto& r : results)
        EXPECT_EQ (r.get(), results[0].get());
}
