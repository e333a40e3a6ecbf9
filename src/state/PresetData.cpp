/*
 * Compares presets and their taps field by field, with exact float comparison, so values that
 * differ only by rounding count as different.
 */
#include "state/PresetData.h"

bool PresetTap::operator== (const PresetTap& o) const
{
    // Every tap field takes part; a member left out here would let edits to it compare equal.
    return enabled == o.enabled && azimuthDeg == o.azimuthDeg && elevationDeg == o.elevationDeg &&
        distance == o.distance && dopplerAmount == o.dopplerAmount && pitchShift == o.pitchShift &&
        trajectoryShape == o.trajectoryShape && trajectorySpeed == o.trajectorySpeed &&
        trajectoryDirection == o.trajectoryDirection && inputChannel == o.inputChannel;
}

bool PresetData::operator== (const PresetData& o) const
{
    // Name, category and the factory flag count as well, so the same settings under another name,
    // or as a user copy, differ. The taps array compares element by element through PresetTap's
    // operator==.
    return name == o.name && category == o.category && delayTime == o.delayTime && tempoSync == o.tempoSync &&
        noteDivision == o.noteDivision && syncMode == o.syncMode && feedback == o.feedback && filterLP == o.filterLP &&
        filterHP == o.filterHP && filterLPQ == o.filterLPQ && filterHPQ == o.filterHPQ && dryWet == o.dryWet &&
        inputGain == o.inputGain && outputGain == o.outputGain && airAbsorption == o.airAbsorption &&
        filterEnabled == o.filterEnabled && wobbleEnabled == o.wobbleEnabled && wobbleAmount == o.wobbleAmount &&
        wobbleMorph == o.wobbleMorph && algorithm == o.algorithm && hrtfProfile == o.hrtfProfile && taps == o.taps &&
        factory == o.factory;
}
