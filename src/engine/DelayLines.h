#pragma once

#include <cstddef>
#include <vector>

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

    bool isEmpty() const noexcept { return frames.empty(); }
    int size() const noexcept { return length; }
    int mask() const noexcept { return length - 1; }
    int getWriteIndex() const noexcept { return writeIndex; }

    float left (int index) const noexcept { return frames[2 * (size_t) index]; }
    float right (int index) const noexcept { return frames[2 * (size_t) index + 1]; }
    float sum (int index) const noexcept { return left (index) + right (index); }
    // The interleaved frames (left, right), size() of them.
    const float* data() const noexcept { return frames.data(); }

    // Stores one frame at the write index and advances it.
    void write (float l, float r) noexcept
    {
        frames[2 * (size_t) writeIndex] = l;
        frames[2 * (size_t) writeIndex + 1] = r;
        writeIndex = (writeIndex + 1) & mask();
    }

private:
    std::vector<float> frames;
    int length = 0;
    int writeIndex = 0;
};
