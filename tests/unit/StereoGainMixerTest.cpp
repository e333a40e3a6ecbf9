/*
 * Checks that StereoGainMixer::mix adds each active object into the left and right buffers while
 * ramping its gain pair and its distance gain linearly from the previous to the current values
 * across the block. Inactive objects contribute nothing, and what the buffers already hold is kept
 * because the results are added to it.
 */
#include "spatial/StereoGainMixer.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace
{
TEST (StereoGainMixer, RampsGainsFromPreviousToCurrentAndSkipsInactiveObjects)
{
    const std::vector<float> a (5, 1.0f), b (5, 2.0f), c (5, 100.0f);
    const float* signals[] = { a.data(), b.data(), c.data() };
    const bool active[] = { true, true, false };
    const StereoGains previous[] = { { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } };
    const StereoGains current[] = { { 1.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } };

    const float unitDistance[] = { 1.0f, 1.0f, 1.0f };

    std::vector<float> left (5, 0.0f), right (5, 10.0f);
    // Over five samples t = n/4 reaches the current gains on the last sample: the first object
    // moves from (0, 1) to (1, 0), the second adds a steady 0.5 × 2 = 1 per side, and the inactive
    // third never adds its 100s. Right starts at 10, which the sums keep.
    StereoGainMixer::mix ({ signals, active, unitDistance, unitDistance, previous, current, 3 }, left.data(),
                          right.data(), 5);

    for (int n = 0; n < 5; ++n)
    {
        const float t = (float) n / 4.0f;
        EXPECT_FLOAT_EQ (left[(size_t) n], t + 1.0f) << n;
        EXPECT_FLOAT_EQ (right[(size_t) n], 10.0f + (1.0f - t) + 1.0f) << n;
    }
}

TEST (StereoGainMixer, SingleSampleBlockUsesPreviousGains)
{
    const float x = 2.0f;
    const float* signals[] = { &x };
    const bool active[] = { true };
    const StereoGains previous[] = { { 0.25f, 0.75f } };
    const StereoGains current[] = { { 1.0f, 0.0f } };
    const float distancePrevious[] = { 1.0f }, distance[] = { 3.0f };
    float left = 0.0f, right = 0.0f;
    // With one sample the ramp stays at its start, so the previous gains and previous distance
    // gain apply: 2 × 0.25 = 0.5 and 2 × 0.75 = 1.5.
    StereoGainMixer::mix ({ signals, active, distancePrevious, distance, previous, current, 1 }, &left, &right, 1);
    EXPECT_FLOAT_EQ (left, 0.5f);
    EXPECT_FLOAT_EQ (right, 1.5f);
}

// The distance gain ramps across the block before the pair of gains, and a weighted sample that
// is not finite (a NaN, or a finite sample the distance gain takes beyond the float range) adds
// nothing, while the rest of the object still sounds.
TEST (StereoGainMixer, WeightsByTheDistanceRampAndSilencesNonFiniteSamples)
{
    const std::vector<float> x { 1.0f, std::numeric_limits<float>::quiet_NaN(), -2.0f, 3.0e38f, 0.5f };
    const float* signals[] = { x.data() };
    const bool active[] = { true };
    const float distancePrevious[] = { 1.0f }, distance[] = { 3.0f };
    const StereoGains gains[] = { { 1.0f, 0.5f } };

    std::vector<float> left (5, 0.0f), right (5, 0.0f);
    StereoGainMixer::mix ({ signals, active, distancePrevious, distance, gains, gains, 1 }, left.data(), right.data(),
                          5);

    // Sample 3 gives 3.0e38 × 2.5 = 7.5e38, past the float maximum, so it adds nothing, like the
    // NaN at sample 1; sample 2 gives -2 × 2 = -4.
    const float expected[] = { 1.0f, 0.0f, -4.0f, 0.0f, 1.5f }; // distance gains 1, 1.5, 2, 2.5, 3
    for (size_t n = 0; n < 5; ++n)
    {
        EXPECT_FLOAT_EQ (left[n], expected[n]) << n;
        EXPECT_FLOAT_EQ (right[n], 0.5f * expected[n]) << n;
    }
}
} // namespace
