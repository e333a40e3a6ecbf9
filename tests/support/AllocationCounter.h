#pragma once

#include <cstddef>

// Counts heap allocations made on the current thread while it is alive. The test executable
// replaces the global operator new and delete (AllocationCounter.cpp) to forward to
// malloc/free and bump a thread_local count, so other threads and other tests are
// unaffected.
//
//     AllocationCounter allocations;
//     processor.process (...);
//     EXPECT_EQ (allocations.count(), 0u);
class AllocationCounter
{
public:
    AllocationCounter() noexcept : start (allocationsOnThisThread()) {}

    // Allocations made on this thread since construction.
    std::size_t count() const noexcept { return allocationsOnThisThread() - start; }

    // Allocations made on this thread since it started.
    static std::size_t allocationsOnThisThread() noexcept;

private:
    std::size_t start;
};
