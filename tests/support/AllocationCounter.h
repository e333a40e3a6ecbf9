#pragma once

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
    AllocationCounter() noexcept : start (heapCallsOnThisThread()) {}

    // Heap calls made on this thread since construction.
    std::size_t count() const noexcept { return heapCallsOnThisThread() - start; }

    // Heap calls made on this thread since it started.
    static std::size_t heapCallsOnThisThread() noexcept;

private:
    std::size_t start;
};
