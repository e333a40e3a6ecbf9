#pragma once

#include "vocabulary/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <iterator>

// Applies a movement of one global offset knob to every enabled object: the knob's delta,
// scaled into the object parameter's unit, is added to that parameter of each object whose
// objectN_enabled is on. Azimuths wrap around into -180..180; every result is clamped to its
// parameter's range. Parameters are reached through an accessor so the rule works on the
// real parameter tree and on plain tables alike.
class GlobalOffsetDelta
{
public:
    // Get, range and set of a parameter by ID, in real units.
    struct ParameterAccess
    {
        std::function<float (const juce::String& id)> getValue;
        std::function<juce::Range<float> (const juce::String& id)> getRange;
        std::function<void (const juce::String& id, float value)> setValue;
    };

    static constexpr int numOffsets = (int) std::size (ParamIDs::globalOffsetIds);

    // The per-object parameter an offset moves ("azimuth", "elevation", ...).
    static const char* parameterNameOf (int offset);
    // Object-parameter units per knob unit (the Doppler knob is in percent, the parameter 0..1).
    static float scaleOf (int offset);

    // Wraps an angle in degrees into -180..180.
    static float wrapDegrees (float degrees);

    static void apply (int offset, float delta, const ParameterAccess& parameters);

    // Access to a parameter tree; writes go through the parameter objects, notifying the host.
    static ParameterAccess accessFor (juce::AudioProcessorValueTreeState& tree);
};
