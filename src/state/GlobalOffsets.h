#pragma once

#include "state/GlobalTapDelta.h"
#include "vocabulary/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The drawer's six global offsets (azimuth, elevation, distance, pitch, Doppler, speed, in the
// order of ParamIDs::globalTapIds). Each is a parameter; whoever moves one (the drawer, host
// automation, OSC, corvane-render), the change since the value last applied moves every
// enabled object by the same amount (GlobalTapDelta). The values last applied are kept beside
// the parameters so that a change can be told apart from what the objects already carry.
// Message thread only.
class GlobalOffsets
{
public:
    static constexpr int numOffsets = (int) std::size (ParamIDs::globalTapIds);

    explicit GlobalOffsets (juce::AudioProcessorValueTreeState& parameters);

    float getLastApplied (int offset) const noexcept { return lastApplied[(size_t) offset]; }

    // Moves the objects by every offset's change since it was last applied (the azimuth's the
    // short way round). The processor's timer calls this, so it holds with the window closed.
    void applyParameterChanges();

    // After a restore or an undo step: the parameters' values are what the objects carry.
    void takeParameterValues();
    // Before a preset load: every offset back to 0, parameters included, as one gesture each;
    // the objects do not move.
    void resetToZero();

private:
    juce::AudioProcessorValueTreeState& parameters;
    GlobalTapDelta::ParameterAccess access;
    std::array<float, numOffsets> lastApplied {};
};
