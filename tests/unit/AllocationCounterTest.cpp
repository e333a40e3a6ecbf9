#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

TEST (AllocationCounter, CountsOnlyThisThreadsAllocationsInsideItsScope)
{
    auto before = std::make_unique<int> (1);

    AllocationCounter allocations;
    EXPECT_EQ (allocations.count(), 0u);

    std::thread ([] { std::vector<int> elsewhere (100); }).join();
    const auto afterThread = allocations.count();
    EXPECT_LE (afterThread, 1u); // the thread's own start-up record; not the other thread's vector

    std::vector<int> v (10);
    auto p = std::make_unique<double[]> (4);
    EXPECT_EQ (allocations.count(), afterThread + 2);
}
