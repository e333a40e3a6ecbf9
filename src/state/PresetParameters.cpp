/*
 * Translates between a PresetData record and parameter values in real units without touching
 * processor state. makeLoadPlan flattens a record into an ordered list of parameter writes, plus
 * each object's starting position and the HRTF profile; captureFromParameters rebuilds a record
 * through a caller-supplied lookup by parameter ID. Both walk the same global parameters and the
 * same ten per-object fields, and the lookup and write directions use matching conventions:
 * switches go out as 1 or 0 and come back as on above 0.5.
 */
#include "state/PresetParameters.h"

#include "vocabulary/ParameterIds.h"

namespace PresetParameters
{
namespace
{
// Pi divided by 180, so multiplying degrees by it gives radians: 90 degrees becomes about 1.5708.
constexpr float degreesToRadians = 0.017453292f;

// Switches become the two ends of their range, so convertTo0to1 maps them to off and on.
float flag (bool on)
{
    return on ? 1.0f : 0.0f;
}
} // namespace

PresetLoadPlan makeLoadPlan (const PresetData& p)
{
    namespace ID = ParamIDs;

    PresetLoadPlan plan;
    // These 17 globals come first and in this order; applyPresetWrites relies on numGlobalWrites
    // to find where the object writes begin, so adding or removing one here needs that constant
    // changed with it.
    plan.writes = {
        { ID::delayTime, p.delayTime },
        { ID::tempoSync, flag (p.tempoSync) },
        { ID::noteDivision, p.noteDivision },
        { ID::syncMode, (float) p.syncMode },
        { ID::feedback, p.feedback },
        { ID::filterLP, p.filterLP },
        { ID::filterHP, p.filterHP },
        { ID::filterLPQ, p.filterLPQ },
        { ID::filterHPQ, p.filterHPQ },
        { ID::dryWet, p.dryWet },
        { ID::inputGain, p.inputGain },
        { ID::outputGain, p.outputGain },
        { ID::airAbsorption, flag (p.airAbsorption) },
        { ID::filterEnabled, flag (p.filterEnabled) },
        { ID::wobbleEnabled, flag (p.wobbleEnabled) },
        { ID::wobbleAmount, p.wobbleAmount },
        { ID::wobbleMorph, p.wobbleMorph },
    };

    // Reserved once the globals are in, so the per-object push_backs below never reallocate.
    plan.writes.reserve ((size_t) (PresetLoadPlan::numGlobalWrites + ID::numObjects * ID::numPerObjectParameters));

    for (int i = 0; i < ID::numObjects; ++i)
    {
        const auto& tap = p.taps[(size_t) i];
        // Each value is paired with ID::perObjectNames[k] at the same index k, so this order must
        // match that table's order.
        const float values[ID::numPerObjectParameters] = { flag (tap.enabled),
                                                           tap.azimuthDeg,
                                                           tap.elevationDeg,
                                                           tap.distance,
                                                           tap.dopplerAmount,
                                                           tap.pitchShift,
                                                           (float) tap.trajectoryShape,
                                                           tap.trajectorySpeed,
                                                           (float) tap.trajectoryDirection,
                                                           (float) tap.inputChannel };

        for (int k = 0; k < ID::numPerObjectParameters; ++k)
            plan.writes.push_back ({ ID::objectParam (i, ID::perObjectNames[k]), values[k] });

        // The starting position comes from the preset's own angles, turned into radians; distance
        // passes through unchanged.
        plan.positions[(size_t) i] = { tap.azimuthDeg * degreesToRadians, tap.elevationDeg * degreesToRadians,
                                       tap.distance };
    }

    // The profile is not a parameter write; the caller applies it between the globals and the
    // objects.
    plan.hrtfProfile = p.hrtfProfile;
    return plan;
}

PresetData captureFromParameters (const std::function<float (const juce::String&)>& valueOf, RenderAlgorithm algorithm,
                                  int hrtfProfile)
{
    namespace ID = ParamIDs;
    // Strictly above 0.5, so a value of exactly 0.5 reads as off.
    auto on = [&] (const juce::String& id) { return valueOf (id) > 0.5f; };
    // The cast truncates toward zero: a stored 2.9 becomes choice 2.
    auto index = [&] (const juce::String& id) { return (int) valueOf (id); };

    PresetData p;
    p.delayTime = valueOf (ID::delayTime);
    p.tempoSync = on (ID::tempoSync);
    p.noteDivision = valueOf (ID::noteDivision);
    p.syncMode = index (ID::syncMode);
    p.feedback = valueOf (ID::feedback);
    p.filterLP = valueOf (ID::filterLP);
    p.filterHP = valueOf (ID::filterHP);
    p.filterLPQ = valueOf (ID::filterLPQ);
    p.filterHPQ = valueOf (ID::filterHPQ);
    p.dryWet = valueOf (ID::dryWet);
    p.inputGain = valueOf (ID::inputGain);
    p.outputGain = valueOf (ID::outputGain);
    p.airAbsorption = on (ID::airAbsorption);
    p.filterEnabled = on (ID::filterEnabled);
    p.wobbleEnabled = on (ID::wobbleEnabled);
    p.wobbleAmount = valueOf (ID::wobbleAmount);
    p.wobbleMorph = valueOf (ID::wobbleMorph);
    // Algorithm and HRTF profile are not parameters; they come from the caller's session
    // configuration.
    p.algorithm = algorithm.storedIndex();
    p.hrtfProfile = hrtfProfile;

    for (int i = 0; i < ID::numObjects; ++i)
    {
        auto& tap = p.taps[(size_t) i];
        // The same objectParam naming that makeLoadPlan writes through, so captured IDs match
        // loaded ones.
        auto id = [i] (const char* name) { return ID::objectParam (i, name); };

        tap.enabled = on (id (ID::enabled));
        tap.azimuthDeg = valueOf (id (ID::azimuth));
        tap.elevationDeg = valueOf (id (ID::elevation));
        tap.distance = valueOf (id (ID::distance));
        tap.dopplerAmount = valueOf (id (ID::dopplerAmount));
        tap.pitchShift = valueOf (id (ID::pitchShift));
        tap.trajectoryShape = index (id (ID::trajectoryShape));
        tap.trajectorySpeed = valueOf (id (ID::trajectorySpeed));
        tap.trajectoryDirection = index (id (ID::trajectoryDirection));
        tap.inputChannel = index (id (ID::inputChannel));
    }

    return p;
}
} // namespace PresetParameters
