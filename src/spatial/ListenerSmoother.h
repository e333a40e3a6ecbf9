#pragma once

#include "spatial/ListenerRotation.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// Glides the listener's yaw, pitch and roll (degrees, as the parameters hold them) towards
// their targets, so a jump in head orientation turns the scene over a short ramp instead of
// in one block. Yaw and roll take the shorter way round, so 179 to -179 is a 2 degree turn.
class ListenerSmoother
{
public:
    static constexpr double rampSeconds = 0.02;

    // Starts at the given orientation without a ramp.
    void prepare (const juce::dsp::ProcessSpec& processSpec, const ListenerRotation::Angles& degrees);

    void setTarget (const ListenerRotation::Angles& degrees) noexcept;

    // Moves numSamples along the ramps; the rotation of the orientation reached.
    ListenerRotation advance (int numSamples) noexcept;

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static void setWrappedTarget (Smoother& axis, float degrees) noexcept;

    Smoother yaw, pitch, roll;
};
