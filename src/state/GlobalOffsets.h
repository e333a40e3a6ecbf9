#pragma once

#include "state/GlobalOffsetDelta.h"
#include "vocabulary/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// The drawer's six global offsets (azimuth, elevation, distance, pitch, Doppler, speed, in the
// order of ParamIDs::globalOffsetIds). Each is a parameter; whoever moves one (the drawer, host
// automation, OSC, corvane-render), the change since the value last applied moves every
// enabled object by the same amount (GlobalOffsetDelta). The values last applied are kept beside
// the parameters so that a change can be told apart from what the objects already carry.
// Message thread only.
class GlobalOffsets
{
public:
    static constexpr int numOffsets = GlobalOffsetDelta::numOffsets;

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

    // A drag of one offset as one change gesture on its parameter and on the parameter it moves
    // of every object enabled when the drag begins, so a host records the whole movement.
    void beginGesture (int offset);
    void endGesture();

private:
    juce::AudioProcessorValueTreeState& parameters;
    GlobalOffsetDelta::ParameterAccess access;
    std::array<float, numOffsets> lastApplied {};
    std::vector<juce::RangedAudioParameter*> gestureParameters;
};
