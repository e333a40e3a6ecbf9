#pragma once

#include "state/PresetData.h"

// Reading and writing the JSON text of a user preset file.
namespace PresetJson
{
// Parses one file's text. Anything that is not a JSON object yields a default record with
// an empty name; keys that are missing or unusable read as the framework's conversion of an
// empty value (0, false, ""), except the two resonances, which fall back to 0.707.
PresetData parsePresetJson (const juce::String& text);

// The shape index a preset file's "trajectoryShape" value stands for.
int shapeFromJson (const juce::var& value);

// The file text of a record: keys in a fixed order, all twelve taps, single-precision values
// widened to double, CR LF line ends, "factory" always false.
juce::String toJson (const PresetData& preset);
} // namespace PresetJson
