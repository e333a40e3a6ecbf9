#pragma once

#include <algorithm>

// How an embedded HRTF data set was made: computed by the build from a head-and-torso model
// (tools/hrtf-generator), or measured on a dummy head.
enum class HrtfSetOrigin
{
    modelled,
    measured
};

// One HRTF profile with an embedded data set, and the interaural level scale the parametric
// model uses for it.
struct BinauralProfile
{
    int index; // hrtfProfileIndex of the profile
    const char* name;
    const char* itemText;     // menu text
    const char* resourceName; // embedded SOFA data set (HRTFData)
    HrtfSetOrigin origin;
    bool lowShelf; // +12 dB below 200 Hz on top of the set
    float ildScale;
};

// Profile 0 has no data set: the parametric model alone.
inline constexpr const char* simpleProfileItemText = "Simple";

inline constexpr int numBinauralProfiles = 5;
// The "Custom SOFA" profile, after the table's: a set the user loads from a file.
inline constexpr int customHrtfProfile = numBinauralProfiles + 1;

inline constexpr BinauralProfile binauralProfiles[numBinauralProfiles] = {
    { 1, "Immersive", "Immersive", "sadie_d2_ku100_sofa", HrtfSetOrigin::modelled, false, 1.3f },
    { 2, "Natural", "Natural", "cipic_subject_003_sofa", HrtfSetOrigin::modelled, false, 0.8f },
    { 3, "Precise", "Precise", "hutubs_pp2_sofa", HrtfSetOrigin::modelled, false, 1.1f },
    { 4, "Spatial", "Spatial", "vestrel_ku100_sofa", HrtfSetOrigin::modelled, false, 1.5f },
    { 5, "Studio Reference", "Studio Ref", "mit_kemar_large_pinna_sofa", HrtfSetOrigin::measured, true, 1.0f },
};

// Row k holds profile k + 1, so a profile index finds its row by subtraction.
inline constexpr bool binauralProfilesInIndexOrder() noexcept
{
    for (int row = 0; row < numBinauralProfiles; ++row)
        if (binauralProfiles[row].index != row + 1)
            return false;
    return true;
}
static_assert (binauralProfilesInIndexOrder());

inline constexpr const char* customProfileItemText = "Custom SOFA";

// Table row of an hrtfProfileIndex 0..5; "Simple" (0) shares the first row. Any stored
// index is clamped before the subtraction, so the most negative int cannot overflow.
inline constexpr int binauralProfileRow (int hrtfProfile) noexcept
{
    return std::clamp (hrtfProfile, 1, numBinauralProfiles) - 1;
}

// Menu text of an hrtfProfileIndex 0..6 (out-of-range indices clamp).
inline constexpr const char* hrtfProfileItemText (int hrtfProfile) noexcept
{
    if (hrtfProfile <= 0)
        return simpleProfileItemText;
    if (hrtfProfile > numBinauralProfiles)
        return customProfileItemText;
    return binauralProfiles[binauralProfileRow (hrtfProfile)].itemText;
}
