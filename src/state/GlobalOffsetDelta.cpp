/*
 * Maps each global offset index to the per-object parameter it moves and a unit scale, then adds a
 * scaled knob delta to that parameter on every enabled object. Values pass through a
 * ParameterAccess, whose parameter-tree version converts between real units and normalised 0..1
 * values.
 */
#include "state/GlobalOffsetDelta.h"

#include "vocabulary/ParameterIds.h"

#include <cmath>

namespace
{
const char* const offsetParameterNames[GlobalOffsetDelta::numOffsets] = {
    ParamIDs::azimuth,    ParamIDs::elevation,     ParamIDs::distance,
    ParamIDs::pitchShift, ParamIDs::dopplerAmount, ParamIDs::trajectorySpeed,
};

// Indexed like offsetParameterNames; only the Doppler entry rescales, so a knob delta of 10
// becomes a step of 0.1.
constexpr float offsetScales[GlobalOffsetDelta::numOffsets] = { 1.0f, 1.0f, 1.0f, 1.0f, 0.01f, 1.0f };
} // namespace

const char* GlobalOffsetDelta::parameterNameOf (int offset)
{
    return offsetParameterNames[offset];
}

float GlobalOffsetDelta::scaleOf (int offset)
{
    return offsetScales[offset];
}

// Values of exactly 180 or -180 are kept as they are; for example 190 gives 190 - 360 * ceil (10 /
// 360) = -170.
float GlobalOffsetDelta::wrapDegrees (float degrees)
{
    // The same result as stepping by whole turns until the angle is back in range.
    if (degrees > 180.0f)
        return degrees - 360.0f * std::ceil ((degrees - 180.0f) / 360.0f);
    if (degrees < -180.0f)
        return degrees + 360.0f * std::ceil ((-180.0f - degrees) / 360.0f);
    return degrees;
}

void GlobalOffsetDelta::apply (int offset, float delta, const ParameterAccess& parameters)
{
    if (offset < 0 || offset >= numOffsets)
        return;

    const auto step = delta * scaleOf (offset);

    for (int object = 0; object < ParamIDs::numObjects; ++object)
    {
        if (parameters.getValue (ParamIDs::objectParam (object, ParamIDs::enabled)) < 0.5f)
            continue;

        const auto id = ParamIDs::objectParam (object, parameterNameOf (offset));
        auto value = parameters.getValue (id) + step;
        // Offset 0 is azimuth; wrapping comes before the range clip, so 170 plus 20 becomes -170
        // rather than going past 180.
        if (offset == 0)
            value = wrapDegrees (value);

        parameters.setValue (id, parameters.getRange (id).clipValue (value));
    }
}

GlobalOffsetDelta::ParameterAccess GlobalOffsetDelta::accessFor (juce::AudioProcessorValueTreeState& tree)
{
    ParameterAccess access;
    // Each lambda holds a reference to the tree, so the tree must outlive the returned access; an
    // unknown ID reads as 0 with an empty range, and writes to it are dropped.
    access.getValue = [&tree] (const juce::String& id) {
        auto* parameter = tree.getParameter (id);
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
    };
    access.getRange = [&tree] (const juce::String& id) {
        auto* parameter = tree.getParameter (id);
        return parameter != nullptr ? parameter->getNormalisableRange().getRange() : juce::Range<float>();
    };
    access.setValue = [&tree] (const juce::String& id, float value) {
        if (auto* parameter = tree.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    return access;
}
