#pragma once

#include "engine/AlignedBuffer.h"

#include <cstddef>

// The shared stereo delay lines that all twelve object taps read. Their size is the smallest
// power of two strictly greater than 24 seconds at the current sample rate. Each line is a
// plane of its own, and a third plane holds their sum, exactly as left + right rounds: most
// taps and the feedback tap read both sides summed, and so touch one plane instead of two.
class DelayLines
{
public:
    static constexpr double capacitySeconds = 24.0;

    enum class Plane
    {
        left,
        right,
        sum
    };
    static constexpr int numPlanes = 3;

    static int sizeForSampleRate (double sampleRate) noexcept;

    void allocate (double sampleRate);
    void release();
    void clear() noexcept;
    // Silences the non-finite samples among the last numFrames frames written; returns whether
    // there were any. Run once per block over the block's frames, it keeps the lines finite.
    bool repairRecent (int numFrames) noexcept;

    bool isEmpty() const noexcept { return length == 0; }
    int size() const noexcept { return length; }
    int mask() const noexcept { return length - 1; }
    int getWriteIndex() const noexcept { return writeIndex; }

    // The size() samples of one plane.
    const float* plane (Plane p) const noexcept { return frames.data() + (size_t) p * (size_t) length; }
    float left (int index) const noexcept { return plane (Plane::left)[index]; }
    float right (int index) const noexcept { return plane (Plane::right)[index]; }
    float sum (int index) const noexcept { return plane (Plane::sum)[index]; }

    // Asks the cache for numSamples samples of a plane from index `from` (masked) on, for
    // reads to come.
    void prefetch (Plane p, int from, int numSamples) const noexcept
    {
#if defined(__GNUC__)
        constexpr int samplesPerLine = 64 / (int) sizeof (float);
        const float* samples = plane (p);
        for (int f = 0; f < numSamples + samplesPerLine; f += samplesPerLine)
            __builtin_prefetch (samples + ((from + f) & mask()), 0, 2);
#else
        (void) p, (void) from, (void) numSamples;
#endif
    }

    // Stores numFrames frames from the write index on and advances it.
    void writeBlock (const float* l, const float* r, int numFrames) noexcept;

    // Stores one frame at the write index and advances it.
    void write (float l, float r) noexcept
    {
        float* at = frames.data() + writeIndex;
        at[0] = l;
        at[length] = r;
        at[2 * (size_t) length] = l + r;
        writeIndex = (writeIndex + 1) & mask();
    }

private:
    // 24 MB at 48 kHz, on 2 MB pages where the system offers them: every tap reads another
    // part of the lines each block, and with small pages each such read starts with a page walk.
    AlignedBuffer frames;
    int length = 0;
    int writeIndex = 0;
};
