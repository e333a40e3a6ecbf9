#pragma once

#include <algorithm>
#include <cmath>

namespace SmoothedValues
{
// The next numSamples values of a juce::SmoothedValue, as getNextValue would give them one by
// one: stepped while it ramps, then its target, which a settled smoother returns every time.
// A settled smoother (the common case) becomes one fill.
template <typename Smoother>
void fill (Smoother& smoother, float* values, int numSamples) noexcept
{
    int n = 0;
    for (; n < numSamples && smoother.isSmoothing(); ++n)
        values[n] = smoother.getNextValue();
    std::fill (values + n, values + std::max (n, numSamples), smoother.getTargetValue());
}

// One-pole glides that take one step per block: value += step x (target - value). A glide is
// set by its time constant in ms, and each block's step comes from the block's duration, so it
// glides for the same time at any block size and sample rate: over a block of B samples at
// rate fs the value keeps exp (-B / (fs x tau)) of its distance to the target.
//
// The glides were first tuned as fixed steps per block of 512 samples at 48 kHz; their time
// constants are taken from those steps, which that block size and rate keep exactly.
constexpr double referenceBlockSeconds = 512.0 / 48000.0;

// The time constant (ms) of a glide that covers `referenceStep` (0 < step < 1) of its distance
// per 512-sample block at 48 kHz: tau = -B / (fs x ln (1 - step)).
inline double timeConstantMs (double referenceStep) noexcept
{
    return -1000.0 * referenceBlockSeconds / std::log1p (-referenceStep);
}

// The fraction of its distance a glide with this time constant keeps over a block of
// blockSeconds.
inline double glideRetained (double timeConstantMs, double blockSeconds) noexcept
{
    return std::exp (-1000.0 * blockSeconds / timeConstantMs);
}

// The fraction of its distance the glide covers over the block: 1 - glideRetained.
inline double glideStep (double timeConstantMs, double blockSeconds) noexcept
{
    return -std::expm1 (-1000.0 * blockSeconds / timeConstantMs);
}

// One glide's step and kept part as floats, worked out again only when the block's duration
// changes: blocks mostly keep their length, and a block of 64 samples would otherwise spend a
// noticeable part of its time on exponentials.
class GlideSteps
{
public:
    void update (double timeConstantMs, double blockSeconds) noexcept
    {
        if (blockSeconds == seconds)
            return;
        seconds = blockSeconds;
        taken = (float) glideStep (timeConstantMs, blockSeconds);
        left = (float) glideRetained (timeConstantMs, blockSeconds);
    }

    float step() const noexcept { return taken; }
    float kept() const noexcept { return left; }

private:
    double seconds = -1.0;
    float taken = 0.0f, left = 1.0f;
};
} // namespace SmoothedValues
