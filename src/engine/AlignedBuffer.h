#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// A zero-initialised array of floats that starts on a 64-byte boundary, for FFTW's SIMD
// kernels and for loops the compiler vectorises. resize() allocates (preparation threads
// only); the audio thread reads and writes the contents.
class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 64; // bytes

    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t initialCount) { resize (initialCount); }

    // Replaces the contents with `count` zeros.
    void resize (std::size_t newCount)
    {
        storage.reset();
        count = 0;
        if (newCount == 0)
            return;

        const std::size_t bytes = (newCount * sizeof (float) + alignment - 1) / alignment * alignment;
        auto* p = static_cast<float*> (std::aligned_alloc (alignment, bytes));
        if (p == nullptr)
            throw std::bad_alloc();
        storage.reset (p);
        count = newCount;
        clear();
    }

    void clear() noexcept { std::fill (storage.get(), storage.get() + count, 0.0f); }

    float* data() noexcept { return storage.get(); }
    const float* data() const noexcept { return storage.get(); }
    std::size_t size() const noexcept { return count; }
    float& operator[] (std::size_t i) noexcept { return storage[i]; }
    float operator[] (std::size_t i) const noexcept { return storage[i]; }

private:
    struct Free
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };

    std::unique_ptr<float[], Free> storage;
    std::size_t count = 0;
};
