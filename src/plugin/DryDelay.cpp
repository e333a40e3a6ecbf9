/*
 * Delays the stereo input through two circular lines that share one index. Each sample reads the
 * oldest value before overwriting it.
 */
#include "plugin/DryDelay.h"

void DryDelay::prepare (const juce::dsp::ProcessSpec&) noexcept
{
    clear();
}

void DryDelay::clear() noexcept
{
    lineL.fill (0.0f);
    lineR.fill (0.0f);
    index = 0;
}

void DryDelay::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        outL[n] = lineL[(size_t) index];
        outR[n] = lineR[(size_t) index];
        lineL[(size_t) index] = inL[n];
        lineR[(size_t) index] = inR[n];
        // The mask wraps the index because length is a power of two: 2047 + 1 becomes 0.
        index = (index + 1) & (length - 1);
    }
}
