#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Applies a movement of one global tap knob to every enabled object: the knob's delta,
// scaled into the object parameter's unit, is added to that parameter of each object whose
// objectN_enabled is on. Azimuths wrap around into -180..180; every result is clamped to its
// parameter's range. Parameters are reached through an accessor so the rule works on the
// real parameter tree and on plain tables alike.
class GlobalTapDelta
{
public:
    // Get, range and set of a parameter by ID, in real units.
    struct ParameterAccess
    {
        std::function<float (const juce::String& id)> getValue;
        std::function<juce::Range<float> (const juce::String& id)> getRange;
        std::function<void (const juce::String& id, float value)> setValue;
    };

    static constexpr int numTaps = 6;

    // The per-object parameter a tap moves ("azimuth", "elevation", ...).
    static const char* parameterNameOf (int tap);
    // Object-parameter units per knob unit (the Doppler knob is in percent, the parameter 0..1).
    static float scaleOf (int tap);

    // Wraps an angle in degrees into -180..180.
    static float wrapDegrees (float degrees);

    static void apply (int tap, float delta, const ParameterAccess& parameters);

    // Access to a parameter tree; writes go through the parameter objects, notifying the host.
    static ParameterAccess accessFor (juce::AudioProcessorValueTreeState& tree);
};
