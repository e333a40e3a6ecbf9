#pragma once

#include <array>
#include <cstddef>

// The algorithms a session can select, by the algorithm index it stores: the seven loudspeaker
// panners (0..6), then the five stereo encodings (7..11). The names are the user's.
namespace AlgorithmNames
{
enum Index
{
    ambisonics = 0,
    constantPower,
    dbap,
    knn,
    mdap,
    vbap,
    vbip,
    equalPower,
    stereoVbap,
    xyPair,
    msEncode,
    blumlein
};

inline constexpr std::array<const char*, 7> panners { "Ambisonics", "Constant Power", "DBAP", "KNN",
                                                      "MDAP",       "VBAP",           "VBIP" };

inline constexpr std::array<const char*, 5> stereoEncodings { "Equal Power", "Stereo VBAP", "XY Pair", "MS Encode",
                                                              "Blumlein" };

inline constexpr int numPanners = (int) panners.size();
inline constexpr int firstStereoEncoding = numPanners;
inline constexpr int lastStereoEncoding = firstStereoEncoding + (int) stereoEncodings.size() - 1;
inline constexpr int numAlgorithms = lastStereoEncoding + 1;
static_assert (vbip == numPanners - 1 && equalPower == firstStereoEncoding && blumlein == lastStereoEncoding);

// Name of an algorithm index 0..11; null outside.
inline constexpr const char* nameOf (int algorithmIndex) noexcept
{
    if (algorithmIndex < 0 || algorithmIndex >= numAlgorithms)
        return nullptr;
    return algorithmIndex < numPanners ? panners[(std::size_t) algorithmIndex]
                                       : stereoEncodings[(std::size_t) (algorithmIndex - firstStereoEncoding)];
}
} // namespace AlgorithmNames
