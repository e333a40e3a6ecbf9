#include "engine/DelayLines.h"

#include "dsp/FiniteSignal.h"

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

bool DelayLines::repairRecent (int numFrames) noexcept
{
    const int count = std::clamp (numFrames, 0, length);
    const int start = (writeIndex - count) & mask();
    const int firstRun = std::min (count, length - start); // up to the end of the ring
    const bool first = FiniteSignal::repair (frames.data() + 2 * (size_t) start, 2 * (size_t) firstRun);
    const bool wrapped = FiniteSignal::repair (frames.data(), 2 * (size_t) (count - firstRun));
    return first || wrapped;
}
