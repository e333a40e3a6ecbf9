/*
 * Looks up each parameter the cache holds once, by its string ID, so audio code afterwards reads
 * through the stored pointers. An ID the state does not hold yields a null pointer from
 * getRawParameterValue, which read answers with its fallback.
 */
#include "vocabulary/ParameterCache.h"

void ParameterCache::bind (juce::AudioProcessorValueTreeState& state)
{
    namespace P = ParamIDs;
    const auto raw = [&state] (const juce::String& id) { return state.getRawParameterValue (id); };

    // Object i uses the IDs "object" + (i + 1) + "_" + name, so object 0's azimuth is
    // "object1_azimuth".
    for (int i = 0; i < P::numObjects; ++i)
    {
        auto& o = objects[(size_t) i];
        o.enabled = raw (P::objectParam (i, P::enabled));
        o.azimuth = raw (P::objectParam (i, P::azimuth));
        o.elevation = raw (P::objectParam (i, P::elevation));
        o.distance = raw (P::objectParam (i, P::distance));
        o.dopplerAmount = raw (P::objectParam (i, P::dopplerAmount));
        o.pitchShift = raw (P::objectParam (i, P::pitchShift));
        o.inputChannel = raw (P::objectParam (i, P::inputChannel));
        o.trajectoryShape = raw (P::objectParam (i, P::trajectoryShape));
        o.trajectorySpeed = raw (P::objectParam (i, P::trajectorySpeed));
        o.trajectoryDirection = raw (P::objectParam (i, P::trajectoryDirection));
    }

    tempoSync = raw (P::tempoSync);
    noteDivision = raw (P::noteDivision);
    syncMode = raw (P::syncMode);
    filterLP = raw (P::filterLP);
    filterHP = raw (P::filterHP);
    filterHPQ = raw (P::filterHPQ);
    filterLPQ = raw (P::filterLPQ);
    filterEnabled = raw (P::filterEnabled);
    airAbsorption = raw (P::airAbsorption);
    wobbleEnabled = raw (P::wobbleEnabled);
    wobbleAmount = raw (P::wobbleAmount);
    wobbleMorph = raw (P::wobbleMorph);
    delayTime = raw (P::delayTime);
    dryWet = raw (P::dryWet);
    feedback = raw (P::feedback);
    inputGain = raw (P::inputGain);
    outputGain = raw (P::outputGain);
    // Slot t follows globalOffsetIds, so slot 0 is the azimuth offset and slot 5 the speed offset.
    for (size_t t = 0; t < globalOffsets.size(); ++t)
        globalOffsets[t] = raw (P::globalOffsetIds[t]);
}
