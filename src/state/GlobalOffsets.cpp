#include "state/GlobalOffsets.h"

#include <cmath>
#include <vector>

GlobalOffsets::GlobalOffsets (juce::AudioProcessorValueTreeState& parametersToUse) :
    parameters (parametersToUse),
    access (GlobalTapDelta::accessFor (parametersToUse))
{
}

void GlobalOffsets::applyParameterChanges()
{
    for (int offset = 0; offset < numOffsets; ++offset)
    {
        const auto value = access.getValue (ParamIDs::globalTapIds[offset]);
        auto& applied = lastApplied[(size_t) offset];
        auto delta = value - applied;
        if (offset == 0)
            delta = GlobalTapDelta::wrapDegrees (delta);
        if (std::abs (delta) <= 1.0e-6f)
            continue;

        applied = value;
        GlobalTapDelta::apply (offset, delta, access);
    }
}

void GlobalOffsets::takeParameterValues()
{
    for (size_t i = 0; i < lastApplied.size(); ++i)
        if (const auto* value = parameters.getRawParameterValue (ParamIDs::globalTapIds[i]))
            lastApplied[i] = value->load();
}

void GlobalOffsets::resetToZero()
{
    std::vector<juce::RangedAudioParameter*> offsets;
    for (const auto* id : ParamIDs::globalTapIds)
        if (auto* p = parameters.getParameter (id))
            offsets.push_back (p);

    for (auto* p : offsets)
        p->beginChangeGesture();
    lastApplied.fill (0.0f);
    for (auto* p : offsets)
        p->setValueNotifyingHost (p->convertTo0to1 (0.0f));
    for (auto* p : offsets)
        p->endChangeGesture();
}
