#include "spatial/StereoGainMixer.h"

void StereoGainMixer::mix (const float* const* signals, const bool* active, const StereoGains* previous,
                           const StereoGains* current, int numObjects, float* outL, float* outR,
                           int numSamples) noexcept
{
    const float rampScale = numSamples > 1 ? 1.0f / (float) (numSamples - 1) : 0.0f;

    for (int i = 0; i < numObjects; ++i)
    {
        if (! active[i])
            continue;

        const float* x = signals[i];
        const float l0 = previous[i].left, r0 = previous[i].right;
        const float dl = (current[i].left - l0) * rampScale;
        const float dr = (current[i].right - r0) * rampScale;

        for (int n = 0; n < numSamples; ++n)
        {
            const float t = (float) n;
            outL[n] += x[n] * (l0 + dl * t);
            outR[n] += x[n] * (r0 + dr * t);
        }
    }
}
