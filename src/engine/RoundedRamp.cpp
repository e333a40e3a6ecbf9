/*
 * Outputs the mean of the last `window` samples of a double-precision linear ramp, kept as a ring
 * buffer and running sum. setTargetValue starts each ramp, and fill advances it until the buffer
 * holds only the target, then emits the target itself.
 */
#include "engine/RoundedRamp.h"

#include <algorithm>
#include <cmath>

void RoundedRamp::prepare (const juce::dsp::ProcessSpec& processSpec, double rampMs, double cornerMs, float value)
{
    // At 48 kHz a 50 ms ramp is 2400 samples. A result of 0 makes each new target a jump that only
    // the average rounds.
    rampSamples = (int) std::floor (processSpec.sampleRate * rampMs * 0.001);
    window = std::max (1, (int) std::lround (processSpec.sampleRate * cornerMs * 0.001));
    recent.assign ((size_t) window, (double) value);
    setCurrentAndTargetValue (value);
}

void RoundedRamp::setTargetValue (float newTarget) noexcept
{
    if (newTarget == target)
        return;

    if (settled)
    {
        // The window so far holds the settled value.
        std::fill (recent.begin(), recent.end(), current);
        sum = current * (double) window;
        position = 0;
        settled = false;
    }

    target = newTarget;
    countdown = rampSamples;
    sinceRampEnd = 0;
    if (countdown > 0)
        step = ((double) target - current) / countdown;
    else
        current = target;
}

void RoundedRamp::setCurrentAndTargetValue (float value) noexcept
{
    target = value;
    current = value;
    countdown = 0;
    settled = true;
}

void RoundedRamp::fill (float* values, int numSamples) noexcept
{
    int n = 0;
    for (; n < numSamples && ! settled; ++n)
    {
        if (countdown > 0)
            current = --countdown > 0 ? current + step : (double) target;
        else
            // Once the window holds nothing but the target, the mean is the target itself.
            settled = ++sinceRampEnd >= window;

        sum += current - recent[(size_t) position];
        recent[(size_t) position] = current;
        position = position + 1 < window ? position + 1 : 0;
        values[n] = settled ? target : (float) (sum / window);
    }
    // The max keeps this range empty if numSamples is negative.
    std::fill (values + n, values + std::max (n, numSamples), target);
}
