/*
 * Checks the direct binaural renderer's per-ear gains against the level-difference rule that the
 * profiles define. It also checks how out-of-range profile indices are clamped, the menu text for
 * each profile index, and the capability flags that keep this algorithm out of the surround and SH
 * paths. Each case builds a BinauralContext from a profile index and the shared binauralProfiles
 * table, then reads both ears back by reference.
 */
#include "spatial/DirectBinauralAlgorithm.h"
#include "spatial/BinauralProfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr float halfPi = 1.57079632679f;

TEST (DirectBinaural, SimpleProfileAtNinetyDegrees)
{
    // The near ear gets unit gain at any distance: the render stage applies the distance gain.
    const DirectBinauralAlgorithm algorithm;
    const BinauralContext simple { 0, binauralProfiles };
    // Far-ear gain for row 0: its scale of 1.3 times the 8 dB base gives -10.4 dB, about 0.302
    // linear.
    const float far = std::pow (10.0f, -8.0f * 1.3f / 20.0f);

    float left = 0.0f, right = 0.0f;
    algorithm.computeBinauralGains ({ halfPi, 0.0f, 0.5f }, simple, left, right);
    EXPECT_FLOAT_EQ (left, 1.0f);
    EXPECT_NEAR (right, far, 1.0e-6f);

    // A negative azimuth mirrors the case, so the right ear becomes the near ear with unit gain.
    algorithm.computeBinauralGains ({ -halfPi, 0.0f, 0.9f }, simple, left, right);
    EXPECT_NEAR (left, far, 1.0e-6f);
    EXPECT_FLOAT_EQ (right, 1.0f);

    // Straight ahead, or straight up: no level difference.
    algorithm.computeBinauralGains ({ 0.0f, 0.0f, 0.0f }, simple, left, right);
    EXPECT_FLOAT_EQ (left, 1.0f);
    EXPECT_FLOAT_EQ (right, 1.0f);
    // At the zenith the two ears match, even though the azimuth still points to the side.
    algorithm.computeBinauralGains ({ halfPi, halfPi, 1.0f }, simple, left, right);
    EXPECT_NEAR (left, right, 1.0e-6f);
}

TEST (DirectBinaural, ProfileRowsScaleTheLevelDifference)
{
    const DirectBinauralAlgorithm algorithm;
    // Stored profiles are taken as they come: the extremes of int clamp without overflow.
    const std::pair<int, float> cases[] = { { 0, 1.3f },
                                            { 1, 1.3f },
                                            { 2, 0.8f },
                                            { 3, 1.1f },
                                            { 4, 1.5f },
                                            { 5, 1.0f },
                                            { 9, 1.0f },
                                            { -1, 1.3f },
                                            { std::numeric_limits<int>::min(), 1.3f },
                                            { std::numeric_limits<int>::max(), 1.0f } };
    // The level difference is read back as 20 log10 of right over left, so each case expects -8 dB
    // times the row's scale. Indices below 0 behave as row 0 and indices above 5 behave as row 5.
    for (const auto& [profile, ild] : cases)
    {
        float left = 0.0f, right = 0.0f;
        algorithm.computeBinauralGains ({ halfPi, 0.0f, 1.0f }, { profile, binauralProfiles }, left, right);
        EXPECT_NEAR (20.0f * std::log10 (right / left), -8.0f * ild, 1.0e-4f) << profile;
    }
    EXPECT_STREQ (binauralProfiles[binauralProfileRow (5)].name, "Studio Reference");
}

TEST (BinauralProfiles, MenuTextsFollowTheProfileIndex)
{
    const std::pair<int, const char*> cases[] = { { 0, "Simple" },  { 1, "Immersive" },   { 2, "Natural" },
                                                  { 3, "Precise" }, { 4, "Spatial" },     { 5, "Studio Ref" },
                                                  { -7, "Simple" }, { 6, "Custom SOFA" }, { 40, "Custom SOFA" } };
    for (const auto& [profile, text] : cases)
        EXPECT_STREQ (hrtfProfileItemText (profile), text) << profile;
}

TEST (DirectBinaural, DescribesItselfAsBinauralOnly)
{
    const DirectBinauralAlgorithm algorithm;
    EXPECT_TRUE (algorithm.supportsBinauralDirect());
    EXPECT_FALSE (algorithm.supportsSurround());
    EXPECT_FALSE (algorithm.supportsSHDomain());
    EXPECT_EQ (algorithm.getName(), "Direct Binaural");

    float gains[4] = { 1.0f, 1.0f, 1.0f, 7.0f };
    // With a count of 3, only the first three gains are cleared; the 7.0 guard in slot 3 shows
    // that nothing past the count is written.
    algorithm.computeGains ({}, {}, gains, 3);
    EXPECT_EQ (gains[0] + gains[1] + gains[2], 0.0f);
    EXPECT_EQ (gains[3], 7.0f);
}
} // namespace
