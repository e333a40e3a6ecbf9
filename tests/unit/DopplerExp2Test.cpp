#include "engine/DopplerExp2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The Doppler drift sums one ratio per sample for as long as an object moves, so its exp2 must
// give the C library's bits, not merely close values: a last-bit difference in a fraction of
// the samples would move every moving object's echo measurably after a few seconds.
TEST (DopplerExp2, GivesTheLibraryBitsOverEveryTransposition)
{
    // Every 61st float of [-1, 1] (all of +-12 semitones), both signs, and the exact k/32 points.
    std::int64_t mismatches = 0, checked = 0;
    for (std::int32_t bits = 0; bits <= 0x3f800000; bits += 61)
        for (const float sign : { 1.0f, -1.0f })
        {
            float x;
            std::memcpy (&x, &bits, sizeof (x));
            x *= sign;
            mismatches += dopplerexp2::exp2 (x) != std::exp2 (x) ? 1 : 0;
            ++checked;
        }
    for (int k = -32; k <= 32; ++k)
    {
        const float x = (float) k / 32.0f;
        mismatches += dopplerexp2::exp2 (x) != std::exp2 (x) ? 1 : 0;
    }
    EXPECT_GT (checked, 30'000'000);
    EXPECT_EQ (mismatches, 0);
}

TEST (DopplerExp2, DriftStepsMatchTheSampleBySampleRatio)
{
    // Glides of whole and fractional semitones, up and down, at block lengths with and without a
    // tail beyond the four-sample vectors.
    struct Case
    {
        float from, change;
        int numSamples;
    };
    const Case cases[] = { { 0.0f, 0.37f, 512 }, { -11.9f, 23.8f, 511 }, { 12.0f, -0.001f, 64 },
                           { 3.25f, 0.0f, 7 },   { -0.5f, 0.25f, 1 },    { 5.0f, -17.0f, 2048 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numSamples);
        const float invN = 1.0f / (float) c.numSamples;
        std::vector<float> steps ((size_t) c.numSamples);
        dopplerexp2::driftSteps (c.from, c.change, invN, c.numSamples, steps.data());
        for (int n = 0; n < c.numSamples; ++n)
        {
            const float semitones = c.from + c.change * ((float) n * invN);
            ASSERT_EQ (steps[(size_t) n], 1.0f - std::exp2 (semitones * (1.0f / 12.0f))) << n;
        }
    }
}
