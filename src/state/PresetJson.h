#pragma once

#include "PresetData.h"

// Reading and writing the JSON text of a user preset file.
namespace PresetJson
{
struct ParsedPreset
{
    PresetData preset;
    juce::String problem; // why the file is not a usable preset; empty when it is
};

// Parses one file's text within the bounds of BoundedJson. Anything that is not a JSON
// object yields a default record with an empty name; keys that are missing or unusable read
// as 0, false or "", except the two resonances, which fall back to 0.707. Numbers are
// truncated to int or limited to float's range where their field needs it, never clamped
// to a parameter's range. problem names the first key of the wrong JSON type (a "name"
// that is an object, a "delayTime" that is a string, a tap that is not an object), or says
// that the text is not a JSON object.
ParsedPreset readPresetFile (const juce::String& text);

// The record of readPresetFile, whatever its problem.
PresetData parsePresetJson (const juce::String& text);

// The shape index a preset file's "trajectoryShape" value stands for.
int shapeFromJson (const juce::var& value);

// The file text of a record: keys in a fixed order, all twelve taps, single-precision values
// widened to double, CR LF line ends, "factory" always false.
juce::String toJson (const PresetData& preset);
} // namespace PresetJson
