#pragma once

#include <algorithm>

// One measured HRTF profile and the interaural level scale the parametric model uses for it.
struct BinauralProfile
{
    int index; // hrtfProfileIndex of the profile
    const char* name;
    const char* itemText;     // menu text
    const char* resourceName; // embedded SOFA data set
    int byteSize;             // size of the data set
    float ildScale;
};

inline constexpr int numBinauralProfiles = 5;
// The "Custom SOFA" profile, after the table's: a set the user loads from a file.
inline constexpr int customHrtfProfile = numBinauralProfiles + 1;

inline constexpr BinauralProfile binauralProfiles[numBinauralProfiles] = {
    { 1, "Immersive", "Immersive", "sadie_d2_ku100_sofa", 36591729, 1.3f },
    { 2, "Natural", "Natural", "cipic_subject_003_sofa", 1837391, 0.8f },
    { 3, "Precise", "Precise", "hutubs_pp2_sofa", 1658802, 1.1f },
    { 4, "Spatial", "Spatial", "vestrel_ku100_sofa", 19749401, 1.5f },
    { 5, "Studio Reference", "Studio Ref", "mit_kemar_large_pinna_sofa", 1161691, 1.0f },
};

// Table row of an hrtfProfileIndex 0..5; "Simple" (0) shares the first row. Any stored
// index is clamped before the subtraction, so the most negative int cannot overflow.
inline constexpr int binauralProfileRow (int hrtfProfile) noexcept
{
    return std::clamp (hrtfProfile, 1, numBinauralProfiles) - 1;
}
