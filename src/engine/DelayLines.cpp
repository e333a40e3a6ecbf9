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
    constexpr size_t hugePage = 2 * 1024 * 1024;
    release();
    const int newLength = sizeForSampleRate (sampleRate);
    const size_t planeBytes = (size_t) newLength * sizeof (float);
    // A plane is a power of two of bytes: a whole number of pages of either size, or one
    // smaller block.
    frames.resize (numPlanes * (size_t) newLength, std::clamp (planeBytes, AlignedBuffer::alignment, hugePage),
                   AlignedBuffer::Pages::huge);
    length = newLength;
}

void DelayLines::release()
{
    frames.resize (0);
    length = 0;
    writeIndex = 0;
}

void DelayLines::clear() noexcept
{
    frames.clear();
}

void DelayLines::writeBlock (const float* l, const float* r, int numFrames) noexcept
{
    float* leftPlane = frames.data();
    float* rightPlane = leftPlane + length;
    float* sumPlane = rightPlane + length;
    for (int done = 0; done < numFrames;)
    {
        const int run = std::min (numFrames - done, length - writeIndex); // up to the end of the ring
        for (int j = 0; j < run; ++j)
        {
            leftPlane[writeIndex + j] = l[done + j];
            rightPlane[writeIndex + j] = r[done + j];
            sumPlane[writeIndex + j] = l[done + j] + r[done + j];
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

    // The sum is not finite exactly when a side is not (the stored samples are clipped), so
    // the sum plane alone tells; a repair silences those sides and sums again.
    float* sumPlane = frames.data() + 2 * (size_t) length;
    if (FiniteSignal::allFinite (sumPlane + start, (size_t) firstRun) &&
        FiniteSignal::allFinite (sumPlane, (size_t) (count - firstRun)))
        return false;

    const auto repairRun = [this] (int from, int n) {
        float* l = frames.data() + from;
        float* r = l + length;
        float* s = r + length;
        FiniteSignal::zeroNonFinite (l, (size_t) n);
        FiniteSignal::zeroNonFinite (r, (size_t) n);
        for (int j = 0; j < n; ++j)
            s[j] = FiniteSignal::finiteOrZero (l[j] + r[j]);
    };
    repairRun (start, firstRun);
    repairRun (0, count - firstRun);
    return true;
}
