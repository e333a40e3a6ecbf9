#pragma once

#include "state/PresetData.h"

#include <functional>
#include <vector>

// The translation between a preset record and the parameter tree, free of processor state:
// loading a preset applies a PresetLoadPlan, saving one captures the record from the
// current parameter values.

// One parameter write in real units: switches 1 or 0, choices as their index. The parameter's
// own range clamps the value when it is applied (convertTo0to1).
struct PresetParameterWrite
{
    juce::String parameterID;
    float value = 0.0f;
};

// Where an object starts after a preset load. Angles in radians.
struct PresetPosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.5f;
};

struct PresetLoadPlan
{
    static constexpr int numGlobalWrites = 17;

    // The 17 global parameters, then for objects 1..12 their ten parameters in layout order.
    std::vector<PresetParameterWrite> writes;
    int hrtfProfile = 0;
    std::array<PresetPosition, PresetData::numTaps> positions {};
};

namespace PresetParameters
{
PresetLoadPlan makeLoadPlan (const PresetData& preset);

// Builds a record from current parameter values in real units. valueOf returns the value of
// a parameter ID; switches count as on above 0.5, choices are truncated to their index.
// name, category and factory are left for the caller.
PresetData captureFromParameters (const std::function<float (const juce::String&)>& valueOf, RenderAlgorithm algorithm,
                                  int hrtfProfile);
} // namespace PresetParameters
