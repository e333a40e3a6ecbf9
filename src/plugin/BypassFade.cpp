/*
 * Runs the bypass crossfade block by block. advance fills gains with smoothstep weights for the
 * bypassed side, and applyProcessedGain and mix then read those same gains. advance must therefore
 * come first in each block, with no more samples than prepare allocated. position moves linearly
 * by step per sample, towards 1 when bypassed and towards 0 otherwise, and clamps at either end.
 */
#include "plugin/BypassFade.h"

#include <algorithm>

void BypassFade::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    gains.assign ((size_t) std::max (processSpec.maximumBlockSize, (juce::uint32) 1), 0.0f);
    // At 48000 Hz this gives step = 1000 / (5 * 48000) = 1/240, so a switch crosses over in 240
    // samples.
    step = (float) (1000.0 / (fadeMs * processSpec.sampleRate));
    bypassed = false;
    position = 0.0f;
}

void BypassFade::advance (int numSamples) noexcept
{
    const float direction = bypassed ? step : -step;
    for (int n = 0; n < numSamples; ++n)
    {
        position = std::clamp (position + direction, 0.0f, 1.0f);
        const float t = position;
        // Maps 0 to 0, 1 to 1 and 0.5 to 0.125 * (0.5 * (3 - 15) + 10) = 0.5.
        gains[(size_t) n] = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
    }
}

void BypassFade::applyProcessedGain (float* signal, int numSamples) const noexcept
{
    for (int n = 0; n < numSamples; ++n)
        signal[n] *= 1.0f - gains[(size_t) n];
}

void BypassFade::mix (float* const* channels, int numChannels, int numSamples, const float* dryL, const float* dryR,
                      bool ambisonic) const noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* out = channels[ch];
        const float* g = gains.data();
        if (ambisonic && ch == 0)
            for (int n = 0; n < numSamples; ++n)
                out[n] += g[n] * (0.5f * (dryL[n] + dryR[n]) - out[n]);
        else if (! ambisonic && ch < 2)
        {
            const float* dry = ch == 0 ? dryL : dryR;
            for (int n = 0; n < numSamples; ++n)
                out[n] += g[n] * (dry[n] - out[n]);
        }
        else
            for (int n = 0; n < numSamples; ++n)
                out[n] *= 1.0f - g[n];
    }
}
