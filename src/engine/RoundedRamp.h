#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// A linear ramp to each new target, its corners rounded by a moving average: the slope rises
// and falls over the corner time instead of jumping. A delay time read along a ramp transposes
// the signal by its slope, so a slope that stopped dead would end a glide with a tick. The
// ramp runs in double precision: in floats, each new target (every block while a host
// automates) would bend the slope by its rounding, and the bends would be heard as well. A
// settled value is its target exactly, and costs one fill.
class RoundedRamp
{
public:
    // Ramps of rampMs, corners of cornerMs, at the prepared rate; settled on value.
    void prepare (const juce::dsp::ProcessSpec& processSpec, double rampMs, double cornerMs, float value);

    // A target other than the current one starts a new ramp to it from where the ramp is, as
    // juce::SmoothedValue's linear ramps do.
    void setTargetValue (float newTarget) noexcept;
    // Jumps to the value, settled.
    void setCurrentAndTargetValue (float value) noexcept;
    float getTargetValue() const noexcept { return target; }
    bool isSmoothing() const noexcept { return ! settled; }

    // The next numSamples values.
    void fill (float* values, int numSamples) noexcept;

private:
    int rampSamples = 0;
    float target = 0.0f;
    double current = 0.0, step = 0.0;
    int countdown = 0; // samples left of the linear ramp

    // The last `window` values of the ramp and their sum; the output is their mean.
    std::vector<double> recent;
    double sum = 0.0;
    int window = 1;
    int position = 0;
    int sinceRampEnd = 0; // samples the ramp has held its target
    bool settled = true;
};
