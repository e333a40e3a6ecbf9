#pragma once

#include <algorithm>
#include <cstddef>

// Counts the heap calls (every allocation, reallocation and release) made on the current
// thread. AllocationCounter.cpp hooks the C allocator itself for the whole test process, so a
// malloc inside FFTW, libmysofa, libstdc++ or JUCE counts as well as an operator new: the test
// executables define malloc, calloc, realloc, free, the aligned allocators and the operator
// new and delete variants, and forward them to glibc. Under a sanitizer, which owns those
// symbols, the sanitizer's allocator hooks count instead. Other threads are never counted.
//
//     AllocationCounter allocations;
//     processor.process (...);
//     EXPECT_EQ (allocations.count(), 0u);
class AllocationCounter
{
public:
    AllocationCounter() noexcept : start (heapCallsOnThisThread()), outerLargest (exchangeLargestRequest (0)) {}
    ~AllocationCounter() { exchangeLargestRequest (std::max (outerLargest, largestRequest())); }

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    // Heap calls made on this thread since construction.
    std::size_t count() const noexcept { return heapCallsOnThisThread() - start; }

    // The largest block (bytes) asked for in one call on this thread since construction: a
    // bound on what a step allocates at once, whoever's code asks.
    std::size_t largestRequest() const noexcept
    {
        const std::size_t bytes = exchangeLargestRequest (0);
        exchangeLargestRequest (bytes);
        return bytes;
    }

    // Heap calls made on this thread since it started.
    static std::size_t heapCallsOnThisThread() noexcept;

private:
    // Sets this thread's running maximum and returns the one it replaces.
    static std::size_t exchangeLargestRequest (std::size_t bytes) noexcept;

    std::size_t start;
    std::size_t outerLargest;
};
