#include "engine/DelayLines.h"

#include "dsp/FiniteSignal.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__linux__)
    #include <sys/mman.h>
#endif

int DelayLines::sizeForSampleRate (double sampleRate) noexcept
{
    const double needed = sampleRate * capacitySeconds;
    int size = 1;
    while ((double) size <= needed)
        size <<= 1;
    return size;
}

void DelayLines::allocate (double sampleRate)
{
    constexpr size_t hugePage = 2 * 1024 * 1024;
    frames.reset();
    length = sizeForSampleRate (sampleRate);
    const size_t bytes = 2 * (size_t) length * sizeof (float);
    // A power of two of bytes: a whole number of pages of either size, or one smaller block.
    const size_t alignment = std::min (bytes, hugePage);
    frames.reset (static_cast<float*> (std::aligned_alloc (alignment, bytes)));
    if (frames == nullptr)
    {
        length = 0;
        throw std::bad_alloc();
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: without transparent huge pages the lines work the same, on small pages.
    madvise (frames.get(), bytes, MADV_HUGEPAGE);
#endif
    std::memset (frames.get(), 0, bytes);
    writeIndex = 0;
}

void DelayLines::release()
{
    frames.reset();
    length = 0;
    writeIndex = 0;
}

void DelayLines::clear() noexcept
{
    if (frames != nullptr)
        std::memset (frames.get(), 0, 2 * (size_t) length * sizeof (float));
}

void DelayLines::writeBlock (const float* l, const float* r, int numFrames) noexcept
{
    for (int done = 0; done < numFrames;)
    {
        const int run = std::min (numFrames - done, length - writeIndex); // up to the end of the ring
        float* f = frames.get() + 2 * (size_t) writeIndex;
        for (int j = 0; j < run; ++j)
        {
            f[2 * j] = l[done + j];
            f[2 * j + 1] = r[done + j];
        }
        done += run;
        writeIndex = (writeIndex + run) & mask();
    }
}

bool DelayLines::repairRecent (int numFrames) noexcept
{
    const int count = std::clamp (numFrames, 0, length);
    const int start = (writeIndex - count) & mask();
    const int firstRun = std::min (count, length - start); // up to the end of the ring
    const bool first = FiniteSignal::repair (frames.get() + 2 * (size_t) start, 2 * (size_t) firstRun);
    const bool wrapped = FiniteSignal::repair (frames.get(), 2 * (size_t) (count - firstRun));
    return first || wrapped;
}
