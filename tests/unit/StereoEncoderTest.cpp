/*
 * Checks the stereo gains that RenderAlgorithm's stereo encoding for each stored algorithm index
 * gives across a table of azimuths. It also checks that the three constant-power encodings keep
 * left² + right² at one for random directions.
 */
#include "SpatialTestSupport.h"

#include "spatial/StereoEncoder.h"

#include <gtest/gtest.h>

using namespace spatialtest;

// By stored algorithm index, so the table also holds what a stored index outside the stereo
// encodings is encoded with.
TEST (StereoEncoder, GainTable)
{
    struct Case
    {
        int index;
        float azDeg;
        float left, right;
    };
    // h is 1/√2 in float, the equal-power gain at centre, and xy = 0.5 + 0.5h ≈ 0.854 is index 9's
    // centre gain; in every row a positive azimuth favours the left channel.
    const float h = 0.70710677f, xy = 0.5f + 0.5f * h;
    const Case cases[] = {
        { 7, 0, h, h },
        { 7, 90, 1, 0 },
        { 7, -90, 0, 1 },
        { 7, 180, h, h },
        { 8, 0, h, h },
        { 8, 30, 1, 0 },
        { 8, 150, 1, 0 },
        { 8, 90, 1, 0 },
        { 8, -30, 0, 1 },
        { 8, -90, 0, 1 },
        { 8, 180, h, h },
        { 9, 0, xy, xy },
        { 9, 90, xy, 0.5f - 0.5f * h },
        { 9, -90, 0.5f - 0.5f * h, xy },
        { 9, 180, 1 - xy, 1 - xy },
        { 10, 0, 1, 1 },
        { 10, 90, 1.75f, -0.25f },
        { 10, -90, -0.25f, 1.75f },
        { 10, 180, 0.5f, 0.5f },
        { 11, 0, h, h },
        { 11, 45, 1, 0 },
        { 11, 135, 1, 0 },
        { 11, 90, 1, 0 },
        { 11, -45, 0, 1 },
        { 11, -135, 0, 1 },
        { 11, 180, h, h },
        { 11, -90, 0, 1 },
        // Out-of-range indices clamp to the nearest encoding.
        { 0, 90, 1, 0 },
        { 6, -90, 0, 1 },
        { 12, 90, 1, 0 },
        { 99, 180, h, h },
    };
    for (const auto& c : cases)
    {
        // Index 10 gives gains above 1 and below 0 (1.75 and -0.25 at 90°) whose squares do not
        // sum to 1, and each gain is checked to within 2e-6.
        const auto encoding = RenderAlgorithm::fromStoredIndex (c.index).stereoEncoding();
        const auto gains = StereoEncoder::compute (encoding, deg (c.azDeg));
        EXPECT_NEAR (gains.left, c.left, 2e-6f) << "index " << c.index << " az " << c.azDeg;
        EXPECT_NEAR (gains.right, c.right, 2e-6f) << "index " << c.index << " az " << c.azDeg;
    }
}

TEST (StereoEncoder, ConstantPowerEncodingsKeepUnitPower)
{
    for (auto encoding : { StereoEncoding::equalPower, StereoEncoding::stereoVbap, StereoEncoding::blumlein })
        for (const auto& src : randomDirections (50, 0, 0))
        {
            const auto g = StereoEncoder::compute (encoding, src.azimuth);
            EXPECT_NEAR (g.left * g.left + g.right * g.right, 1.0f, 1e-5f);
        }
}
