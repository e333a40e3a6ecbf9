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
    length = sizeForSampleRate (sampleRate);
    frames.assign (2 * (size_t) length, 0.0f);
    writeIndex = 0;
}

void DelayLines::release()
{
    frames = {};
    length = 0;
    writeIndex = 0;
}

void DelayLines::clear() noexcept
{
    std::fill (frames.begin(), frames.end(), 0.0f);
}
