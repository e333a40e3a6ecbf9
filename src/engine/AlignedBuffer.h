#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__)
    #include <sys/mman.h>
#endif

// A zero-initialised array of floats that starts on a 64-byte boundary (or a coarser one the
// owner asks for), for FFTW's SIMD kernels and for loops the compiler vectorises. resize()
// allocates (preparation threads only); the audio thread reads and writes the contents.
class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 64; // bytes, unless resize() is given another

    // What the system is told about the pages before the first touch.
    enum class Pages
    {
        any,
        // Large, long-lived buffers read at scattered places every block: on 2 MB pages, each
        // such read does not start with a page walk. Only advice: without transparent huge
        // pages the buffer works the same, on small pages.
        huge
    };

    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t initialCount) { resize (initialCount); }

    // Replaces the contents with `count` zeros, starting on a multiple of byteAlignment (a
    // power of two, at least 64).
    void resize (std::size_t newCount, std::size_t byteAlignment = alignment, Pages pages = Pages::any)
    {
        storage.reset();
        count = 0;
        if (newCount == 0)
            return;

        const std::size_t bytes = (newCount * sizeof (float) + byteAlignment - 1) / byteAlignment * byteAlignment;
        auto* p = static_cast<float*> (std::aligned_alloc (byteAlignment, bytes));
        if (p == nullptr)
            throw std::bad_alloc();
        storage.reset (p);
        count = newCount;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (pages == Pages::huge)
            madvise (p, bytes, MADV_HUGEPAGE);
#else
        (void) pages;
#endif
        clear();
    }

    void clear() noexcept
    {
        std::fill (storage.get(), storage.get() + count, 0.0f);
    }

    float* data() noexcept
    {
        return storage.get();
    }
    const float* data() const noexcept
    {
        return storage.get();
    }
    std::size_t size() const noexcept
    {
        return count;
    }
    float& operator[] (std::size_t i) noexcept
    {
        return storage[i];
    }
    float operator[] (std::size_t i) const noexcept
    {
        return storage[i];
    }

private:
    struct Free
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };

    std::unique_ptr<float[], Free> storage;
    std::size_t count = 0;
};
