#include "spatial/OnsetAlignment.h"

#include <algorithm>
#include <cmath>

int OnsetAlignment::estimateOnset (const float* response, int length) noexcept
{
    float peak = 0.0f;
    for (int k = 0; k < length; ++k)
        peak = std::max (peak, std::abs (response[k]));

    if (peak < 1.0e-20f)
        return 0;

    const float threshold = 0.1f * peak;
    int onset = 0;
    while (std::abs (response[onset]) < threshold)
        ++onset;

    return onset > length / 2 ? 0 : onset;
}

OnsetAlignment OnsetAlignment::compute (const float* left, const float* right, int length, float storedDelayL,
                                        float storedDelayR) noexcept
{
    OnsetAlignment result;

    if (storedDelayL >= 0.001f || storedDelayR >= 0.001f)
    {
        result.delayL = std::max (0.0f, storedDelayL);
        result.delayR = std::max (0.0f, storedDelayR);
        return result;
    }

    const int onsetL = estimateOnset (left, length);
    const int onsetR = estimateOnset (right, length);
    const int common = std::min (onsetL, onsetR);
    result.shiftL = onsetL - common;
    result.shiftR = onsetR - common;
    result.delayL = (float) onsetL;
    result.delayR = (float) onsetR;
    return result;
}
