#include "engine/DelayLines.h"

#include <algorithm>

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
    const auto n = (size_t) sizeForSampleRate (sampleRate);
    left.assign (n, 0.0f);
    right.assign (n, 0.0f);
    writeIndex = 0;
}

void DelayLines::release()
{
    left = {};
    right = {};
    writeIndex = 0;
}

void DelayLines::clear() noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
}
