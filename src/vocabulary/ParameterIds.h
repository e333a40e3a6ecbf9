/*
 * Defines the string IDs each parameter is known by, the counts derived from them, and
 * objectParam, which composes a per-object ID from an object index and a per-object name. Global
 * IDs are used as they are. Each of the twelve objects repeats the ten per-object names under its
 * own prefix.
 */
#pragma once

#include <juce_core/juce_core.h>

// Parameter IDs as hosts, presets, state and OSC see them.
namespace ParamIDs
{
// Stored values and automation are matched against these texts, so changing one detaches whatever
// was saved under the old text.
inline constexpr const char* delayTime = "delayTime";
inline constexpr const char* tempoSync = "tempoSync";
inline constexpr const char* noteDivision = "noteDivision";
inline constexpr const char* syncMode = "syncMode";
inline constexpr const char* feedback = "feedback";
inline constexpr const char* filterEnabled = "filterEnabled";
inline constexpr const char* filterHP = "filterHP";
inline constexpr const char* filterHPQ = "filterHPQ";
inline constexpr const char* filterLP = "filterLP";
inline constexpr const char* filterLPQ = "filterLPQ";
inline constexpr const char* dryWet = "dryWet";
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* airAbsorption = "airAbsorption";
inline constexpr const char* wobbleEnabled = "wobbleEnabled";
inline constexpr const char* wobbleAmount = "wobbleAmount";
inline constexpr const char* wobbleMorph = "wobbleMorph";
// The six globalTap IDs are also listed, in this order, in globalOffsetIds below.
inline constexpr const char* globalTapAzimuth = "globalTapAzimuth";
inline constexpr const char* globalTapElevation = "globalTapElevation";
inline constexpr const char* globalTapDistance = "globalTapDistance";
inline constexpr const char* globalTapPitch = "globalTapPitch";
inline constexpr const char* globalTapDoppler = "globalTapDoppler";
inline constexpr const char* globalTapSpeed = "globalTapSpeed";

// Per-object parameter names, in layout order (offset k = 0..9).
inline constexpr const char* enabled = "enabled";
inline constexpr const char* azimuth = "azimuth";
inline constexpr const char* elevation = "elevation";
inline constexpr const char* distance = "distance";
inline constexpr const char* dopplerAmount = "dopplerAmount";
inline constexpr const char* pitchShift = "pitchShift";
inline constexpr const char* trajectoryShape = "trajectoryShape";
inline constexpr const char* trajectorySpeed = "trajectorySpeed";
inline constexpr const char* trajectoryDirection = "trajectoryDirection";
inline constexpr const char* inputChannel = "inputChannel";

inline constexpr int numObjects = 12;
// 23 counts the seventeen IDs above the globalTap ones plus the six globalTap IDs.
inline constexpr int numGlobalParameters = 23;
inline constexpr int numPerObjectParameters = 10;
// 23 + 12 × 10 = 143.
inline constexpr int numParameters = numGlobalParameters + numObjects * numPerObjectParameters;

// Index k here is the k the layout passes to objectVersionHint: enabled is 0 and inputChannel is
// 9. Reordering this array without the layout would pair names with the wrong hints.
inline constexpr const char* perObjectNames[numPerObjectParameters] = {
    enabled,         azimuth,         elevation,           distance,    dopplerAmount, pitchShift,
    trajectoryShape, trajectorySpeed, trajectoryDirection, inputChannel
};

// The six global offsets, in this order (azimuth, elevation, distance, pitch, Doppler, speed).
inline constexpr const char* globalOffsetIds[6] = { globalTapAzimuth, globalTapElevation, globalTapDistance,
                                                    globalTapPitch,   globalTapDoppler,   globalTapSpeed };

// "object" + (objectIndex + 1) + "_" + name, for objectIndex 0..11.
inline juce::String objectParam (int objectIndex, const char* name)
{
    // Examples: objectParam (0, azimuth) gives "object1_azimuth", and objectParam (11, enabled)
    // gives "object12_enabled". The index is not checked.
    return "object" + juce::String (objectIndex + 1) + "_" + name;
}
} // namespace ParamIDs
