#pragma once

#include <cstddef>
#include <vector>

// The shared stereo delay lines that all twelve object taps read. Their size is the smallest
// power of two strictly greater than 24 seconds at the current sample rate.
class DelayLines
{
public:
    static constexpr double capacitySeconds = 24.0;

    static int sizeForSampleRate (double sampleRate) noexcept;

    void allocate (double sampleRate);
    void release();
    void clear() noexcept;

    bool isEmpty() const noexcept { return left.empty(); }
    int size() const noexcept { return (int) left.size(); }
    int mask() const noexcept { return size() - 1; }
    int getWriteIndex() const noexcept { return writeIndex; }

    const float* leftData() const noexcept { return left.data(); }
    const float* rightData() const noexcept { return right.data(); }

    // Stores one frame at the write index and advances it.
    void write (float l, float r) noexcept
    {
        left[(size_t) writeIndex] = l;
        right[(size_t) writeIndex] = r;
        writeIndex = (writeIndex + 1) & mask();
    }

private:
    std::vector<float> left, right;
    int writeIndex = 0;
};
