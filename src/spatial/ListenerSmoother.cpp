#include "spatial/ListenerSmoother.h"

#include <cmath>

void ListenerSmoother::prepare (const juce::dsp::ProcessSpec& processSpec, const ListenerRotation::Angles& degrees)
{
    const int rampSamples = (int) std::floor (processSpec.sampleRate * rampSeconds);
    for (auto* axis : { &yaw, &pitch, &roll })
        axis->reset (rampSamples);
    yaw.setCurrentAndTargetValue (degrees.yaw);
    pitch.setCurrentAndTargetValue (degrees.pitch);
    roll.setCurrentAndTargetValue (degrees.roll);
}

void ListenerSmoother::setTarget (const ListenerRotation::Angles& degrees) noexcept
{
    setWrappedTarget (yaw, degrees.yaw);
    pitch.setTargetValue (degrees.pitch);
    setWrappedTarget (roll, degrees.roll);
}

void ListenerSmoother::setWrappedTarget (Smoother& axis, float degrees) noexcept
{
    // A target already equal to this angle keeps its glide running.
    if (std::abs (std::remainder (degrees - axis.getTargetValue(), 360.0f)) < 1.0e-4f)
        return;

    // A settled axis goes back into -180..180 (the same orientation), so the glide never runs
    // off; the target is then the nearest angle equal to the requested one.
    const float current = axis.getCurrentValue();
    if (! axis.isSmoothing() && std::abs (current) > 180.0f)
        axis.setCurrentAndTargetValue (std::remainder (current, 360.0f));
    const float from = axis.getCurrentValue();
    axis.setTargetValue (from + std::remainder (degrees - from, 360.0f));
}

ListenerRotation ListenerSmoother::advance (int numSamples) noexcept
{
    const ListenerRotation::Angles radians { juce::degreesToRadians (yaw.skip (numSamples)),
                                             juce::degreesToRadians (pitch.skip (numSamples)),
                                             juce::degreesToRadians (roll.skip (numSamples)) };
    return ListenerRotation::fromAngles (radians);
}
