#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "vocabulary/ParameterIds.h"

#include <array>

// The 146 host-visible parameters: 23 global ones, ten per object for objects 1..12, then the
// three listener angles.
namespace ParameterLayout
{
// The azimuth each object starts at, in degrees, which is also the value a host's "reset to
// default" returns to. Objects 1 to 4 (enabled) sit on a square around the listener.
inline constexpr std::array<float, ParamIDs::numObjects> startAzimuths {
    -45.0f, 45.0f, -135.0f, 135.0f, 0.0f, 90.0f, -90.0f, 180.0f, -30.0f, 30.0f, -60.0f, 60.0f
};

// When isAbletonLive is true, the parameters that Live must not automate are created as
// non-automatable; nothing else changes.
juce::AudioProcessorValueTreeState::ParameterLayout create (bool isAbletonLive);

// The unit a parameter's real value is in, as its display text shows it. Fractions shown as
// percentages (feedback, dry/wet, Doppler amount) and plain numbers have no unit.
enum class Unit
{
    none,
    milliseconds,
    hertz,
    decibels,
    percent,
    degrees,
    semitones
};

// The unit of the parameter with this ID (none for unknown IDs).
Unit unitOf (const juce::String& parameterID);

// "Tap " + two-digit object number + " " + label, for objectIndex 0..11.
juce::String objectDisplayName (int objectIndex, const juce::String& label);

// Version hint of per-object parameter k (0..9) of object objectIndex (0..11).
int objectVersionHint (int objectIndex, int k);

const juce::StringArray& trajectoryShapeNames();
const juce::StringArray& trajectoryDirectionNames();
const juce::StringArray& inputChannelNames();
const juce::StringArray& syncModeNames();
} // namespace ParameterLayout
