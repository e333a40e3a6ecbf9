#pragma once

#include "vocabulary/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The drawer's six global offsets (azimuth, elevation, distance, pitch, Doppler, speed, in the
// order of ParamIDs::globalTapIds): the values last applied to the objects, kept beside the
// global-offset parameters so that a change of a parameter can be told apart from the value
// the objects already carry. Message thread only.
class GlobalOffsets
{
public:
    static constexpr int numOffsets = (int) std::size (ParamIDs::globalTapIds);

    explicit GlobalOffsets (juce::AudioProcessorValueTreeState& parameters);

    float getLastApplied (int offset) const noexcept { return lastApplied[(size_t) offset]; }
    void setLastApplied (int offset, float value) noexcept { lastApplied[(size_t) offset] = value; }

    // After a restore: the parameters' values are what the objects carry.
    void takeParameterValues();
    // Before a preset load: every offset back to 0, parameters included, as one gesture each;
    // the objects do not move.
    void resetToZero();

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::array<float, numOffsets> lastApplied {};
};
