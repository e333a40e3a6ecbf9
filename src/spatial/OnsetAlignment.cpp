/*
 * Finds where a head-related response starts, and turns a pair of onsets, or a pair of stored
 * delays, into a shift and a delay for each ear.
 */
#include "spatial/OnsetAlignment.h"

#include <algorithm>
#include <cmath>

int OnsetAlignment::estimateOnset (const float* response, int length) noexcept
{
    // Eight running maxima, so the search vectorises; the largest of them is the peak.
    constexpr int lanes = 8;
    float peaks[lanes] {};
    int k = 0;
    for (; k + lanes <= length; k += lanes)
        for (int i = 0; i < lanes; ++i)
            peaks[i] = std::max (peaks[i], std::abs (response[k + i]));
    // Taps left after the last full group of eight go to lane 0. A zero length leaves every lane
    // at 0, which onsetForPeak treats as silence.
    for (; k < length; ++k)
        peaks[0] = std::max (peaks[0], std::abs (response[k]));
    return onsetForPeak (response, length, *std::max_element (peaks, peaks + lanes));
}

int OnsetAlignment::onsetForPeak (const float* response, int length, float peak) noexcept
{
    if (peak < 1.0e-20f)
        return 0;

    const float threshold = 0.1f * peak;
    int onset = 0;
    // The scan ends no later than the peak tap, provided that peak is the response's real largest
    // magnitude.
    while (std::abs (response[onset]) < threshold)
        ++onset;

    // Example: for length 256, an onset of 140 is beyond 128, so 0 is returned.
    return onset > length / 2 ? 0 : onset;
}

bool OnsetAlignment::usesStoredDelays (float storedDelayL, float storedDelayR) noexcept
{
    return storedDelayL >= 0.001f || storedDelayR >= 0.001f;
}

OnsetAlignment OnsetAlignment::compute (const float* left, const float* right, int length, float storedDelayL,
                                        float storedDelayR) noexcept
{
    return choose (storedDelayL, storedDelayR,
                   [&] (int ear) { return estimateOnset (ear == 0 ? left : right, length); });
}

OnsetAlignment OnsetAlignment::fromStoredDelays (float storedDelayL, float storedDelayR) noexcept
{
    OnsetAlignment result;
    // Negative stored delays become 0, and both shifts stay 0.
    result.delayL = std::max (0.0f, storedDelayL);
    result.delayR = std::max (0.0f, storedDelayR);
    return result;
}

OnsetAlignment OnsetAlignment::fromOnsets (int onsetL, int onsetR) noexcept
{
    OnsetAlignment result;
    const int common = std::min (onsetL, onsetR);
    // Example: onsets 12 and 20 give shifts 0 and 8 and delays 12 and 20.
    result.shiftL = onsetL - common;
    result.shiftR = onsetR - common;
    result.delayL = (float) onsetL;
    result.delayR = (float) onsetR;
    return result;
}
