#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 143 host-visible parameters: 23 global ones, then ten per object for objects 1..12.
namespace ParameterLayout
{
// When isAbletonLive is true, the parameters that Live must not automate are created as
// non-automatable; nothing else changes.
juce::AudioProcessorValueTreeState::ParameterLayout create (bool isAbletonLive);

// "Tap " + two-digit object number + " " + label, for objectIndex 0..11.
juce::String objectDisplayName (int objectIndex, const juce::String& label);

// Version hint of per-object parameter k (0..9) of object objectIndex (0..11).
int objectVersionHint (int objectIndex, int k);

const juce::StringArray& trajectoryShapeNames();
const juce::StringArray& trajectoryDirectionNames();
const juce::StringArray& inputChannelNames();
const juce::StringArray& syncModeNames();
} // namespace ParameterLayout
