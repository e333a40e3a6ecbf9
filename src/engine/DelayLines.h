#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

// The shared stereo delay lines that all twelve object taps read. Their size is the smallest
// power of two strictly greater than 24 seconds at the current sample rate. Left and right are
// stored interleaved, so that one tap read touches one stretch of memory for both sides.
class DelayLines
{
public:
    static constexpr double capacitySeconds = 24.0;

    static int sizeForSampleRate (double sampleRate) noexcept;

    void allocate (double sampleRate);
    void release();
    void clear() noexcept;
    // Silences the non-finite samples among the last numFrames frames written; returns whether
    // there were any. Run once per block over the block's frames, it keeps the lines finite.
    bool repairRecent (int numFrames) noexcept;

    bool isEmpty() const noexcept { return frames == nullptr; }
    int size() const noexcept { return length; }
    int mask() const noexcept { return length - 1; }
    int getWriteIndex() const noexcept { return writeIndex; }

    float left (int index) const noexcept { return frames[2 * (size_t) index]; }
    float right (int index) const noexcept { return frames[2 * (size_t) index + 1]; }
    float sum (int index) const noexcept { return left (index) + right (index); }
    // The interleaved frames (left, right), size() of them.
    const float* data() const noexcept { return frames.get(); }

    // Asks the cache for numFrames frames from index `from` (masked) on, for reads to come.
    void prefetch (int from, int numFrames) const noexcept
    {
#if defined(__GNUC__)
        constexpr int framesPerLine = 64 / (2 * (int) sizeof (float));
        for (int f = 0; f < numFrames + framesPerLine; f += framesPerLine)
            __builtin_prefetch (frames.get() + 2 * (size_t) ((from + f) & mask()), 0, 2);
#else
        (void) from, (void) numFrames;
#endif
    }

    // Stores numFrames frames from the write index on and advances it.
    void writeBlock (const float* l, const float* r, int numFrames) noexcept;

    // Stores one frame at the write index and advances it.
    void write (float l, float r) noexcept
    {
        frames[2 * (size_t) writeIndex] = l;
        frames[2 * (size_t) writeIndex + 1] = r;
        writeIndex = (writeIndex + 1) & mask();
    }

private:
    struct Free
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };

    // 16 MB at 48 kHz, on 2 MB pages where the system offers them: every tap reads another
    // part of the lines each block, and with small pages each such read starts with a page walk.
    std::unique_ptr<float[], Free> frames;
    int length = 0;
    int writeIndex = 0;
};
