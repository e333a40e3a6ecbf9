#pragma once

#include "vocabulary/ParameterIds.h"

// The twelve objects' signals of one block as the mixers receive them: sample n of signal i
// is object i's fade level times its tap output times its distance gain (the render stage
// applies that once, for every branch). The mixers add only the spatial gains.
struct ObjectBlock
{
    static constexpr int numObjects = ParamIDs::numObjects;

    const float* const* signals = nullptr; // numObjects pointers of numSamples samples
    const bool* active = nullptr;          // enabled or still fading out this block
    int numSamples = 0;

    // Factor of sample n in a per-sample ramp: n / (N - 1), 0 for a one-sample block.
    float rampStep() const noexcept { return numSamples > 1 ? 1.0f / (float) (numSamples - 1) : 0.0f; }
};
