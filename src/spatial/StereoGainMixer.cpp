#include "spatial/StereoGainMixer.h"

#include "dsp/FiniteSignal.h"
#include "engine/VectorClones.h"

namespace
{
struct Ramp
{
    float start, step; // value at sample 0, and per sample
};

// One object's signal, weighted by its distance ramp and added through its two gain ramps.
// The distance gain is the arithmetic of the other branches' weighting, so every branch
// hears the same weighted signal. Built for AVX2 and the baseline.
CORVANE_AVX2_CLONES void addObject (const float* x, float distanceStart, float distanceDelta, float rampScale,
                                    Ramp left, Ramp right, float* outL, float* outR, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const float t = (float) n;
        const float w = FiniteSignal::finiteOrZero (x[n] * (distanceStart + distanceDelta * (t * rampScale)));
        outL[n] += w * (left.start + left.step * t);
        outR[n] += w * (right.start + right.step * t);
    }
}
} // namespace

void StereoGainMixer::mix (const Objects& objects, float* outL, float* outR, int numSamples) noexcept
{
    const float rampScale = numSamples > 1 ? 1.0f / (float) (numSamples - 1) : 0.0f;

    for (int i = 0; i < objects.numObjects; ++i)
    {
        if (! objects.active[i])
            continue;

        const StereoGains& previous = objects.previous[i];
        const StereoGains& current = objects.current[i];
        const float distanceStart = objects.distanceGainPrevious[i];
        addObject (objects.signals[i], distanceStart, objects.distanceGain[i] - distanceStart, rampScale,
                   { previous.left, (current.left - previous.left) * rampScale },
                   { previous.right, (current.right - previous.right) * rampScale }, outL, outR, numSamples);
    }
}
