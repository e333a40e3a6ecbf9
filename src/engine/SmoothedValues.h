#pragma once

#include <algorithm>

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
} // namespace SmoothedValues
