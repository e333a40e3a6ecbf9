#pragma once

#include <juce_core/juce_core.h>

// Value-to-text and text-to-value rules of the host-visible parameters. Pure functions.
namespace ParameterText
{
// Round half to even, as every "rounded" display does.
int roundHalfEven (double value);
juce::String fixed (double value, int decimals);

juce::String time (float ms);
float parseTime (const juce::String& text);

juce::String division (float sixteenths);

juce::String percent (float fraction);
float parsePercent (const juce::String& text);

juce::String frequency (float hz);
float parseFrequency (const juce::String& text);

juce::String resonance (float q);

juce::String gain (float dB);
float parseGain (const juce::String& text);

juce::String wobblePercent (float percentValue);
juce::String degrees (float deg);
juce::String semitones (float st);
juce::String rate (float hz);
} // namespace ParameterText
