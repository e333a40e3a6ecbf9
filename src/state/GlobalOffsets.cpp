/*
 * Keeps the global offset knobs and the objects' parameters in step by remembering the last knob
 * values acted on and forwarding only the change since then to GlobalOffsetDelta::apply. It can
 * also resync that memory without moving objects, zero the knobs, and bracket a knob drag with
 * host change gestures on the knob and each parameter it moves.
 */
#include "state/GlobalOffsets.h"

#include <cmath>

GlobalOffsets::GlobalOffsets (juce::AudioProcessorValueTreeState& parametersToUse) :
    parameters (parametersToUse),
    access (GlobalOffsetDelta::accessFor (parametersToUse))
{
}

void GlobalOffsets::applyParameterChanges()
{
    for (int offset = 0; offset < numOffsets; ++offset)
    {
        const auto value = access.getValue (ParamIDs::globalOffsetIds[offset]);
        auto& applied = lastApplied[(size_t) offset];
        // For azimuth the difference is wrapped, so a knob going from 170 to -170 yields +20
        // rather than -340.
        auto delta = value - applied;
        if (offset == 0)
            delta = GlobalOffsetDelta::wrapDegrees (delta);
        if (std::abs (delta) <= 1.0e-6f)
            continue;

        applied = value;
        GlobalOffsetDelta::apply (offset, delta, access);
    }
}

void GlobalOffsets::takeParameterValues()
{
    // Only records the knob values, so a following applyParameterChanges sees no delta for them
    // and no object moves.
    for (size_t i = 0; i < lastApplied.size(); ++i)
        if (const auto* value = parameters.getRawParameterValue (ParamIDs::globalOffsetIds[i]))
            lastApplied[i] = value->load();
}

void GlobalOffsets::resetToZero()
{
    std::vector<juce::RangedAudioParameter*> offsets;
    for (const auto* id : ParamIDs::globalOffsetIds)
        if (auto* p = parameters.getParameter (id))
            offsets.push_back (p);

    for (auto* p : offsets)
        p->beginChangeGesture();
    // Cleared before the knobs are written, so the zeroing reads as no change and objects keep
    // their positions.
    lastApplied.fill (0.0f);
    for (auto* p : offsets)
        p->setValueNotifyingHost (p->convertTo0to1 (0.0f));
    for (auto* p : offsets)
        p->endChangeGesture();
}

void GlobalOffsets::beginGesture (int offset)
{
    // Any open gesture is closed first; the set of enabled objects is taken now and is not updated
    // during the drag.
    endGesture();
    if (! juce::isPositiveAndBelow (offset, numOffsets))
        return;

    for (int object = 0; object < ParamIDs::numObjects; ++object)
    {
        const auto* enabled = parameters.getRawParameterValue (ParamIDs::objectParam (object, ParamIDs::enabled));
        if (enabled == nullptr || enabled->load() < 0.5f)
            continue;
        if (auto* p =
                parameters.getParameter (ParamIDs::objectParam (object, GlobalOffsetDelta::parameterNameOf (offset))))
            gestureParameters.push_back (p);
    }
    if (auto* p = parameters.getParameter (ParamIDs::globalOffsetIds[offset]))
        gestureParameters.push_back (p);

    for (auto* p : gestureParameters)
        p->beginChangeGesture();
}

void GlobalOffsets::endGesture()
{
    for (auto* p : gestureParameters)
        p->endChangeGesture();
    gestureParameters.clear();
}
