#include "AllocationCounter.h"

#include "spatial/BinauralRenderer.h"
#include "spatial/HrirInterpolator.h"
#include "spatial/OnsetAlignment.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
struct SofaCloser
{
    void operator() (MYSOFA_EASY* sofa) const noexcept { mysofa_close (sofa); }
};
using SofaHandle = std::unique_ptr<MYSOFA_EASY, SofaCloser>;

SofaHandle openProfile (int profile, double sampleRate, int& length)
{
    int size = 0, error = 0;
    const char* bytes = BinauralRenderer::profileData (profile, size);
    return SofaHandle (mysofa_open_data (bytes, size, (float) sampleRate, &length, &error));
}

// Unit directions spread over the sphere, and every measured direction itself (where the
// blend returns the measurement).
std::vector<std::array<float, 3>> directionsFor (const MYSOFA_EASY& sofa)
{
    std::vector<std::array<float, 3>> directions;
    std::mt19937 rng (5);
    std::normal_distribution<float> gauss;
    for (int k = 0; k < 3000; ++k)
    {
        std::array<float, 3> d { gauss (rng), gauss (rng), gauss (rng) };
        const float r = std::sqrt (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        directions.push_back ({ d[0] / r, d[1] / r, d[2] / r });
    }
    const float* positions = sofa.hrtf->SourcePosition.values;
    for (unsigned m = 0; m < sofa.hrtf->M; ++m)
        directions.push_back ({ positions[m * 3], positions[m * 3 + 1], positions[m * 3 + 2] });
    return directions;
}

struct SetCase
{
    int profile;
    double rate;
};

// Runs check (sofa, interpolator, length) on each case's set, opened by libmysofa and loaded
// into an interpolator.
template <typename Check>
void forEachSet (std::initializer_list<SetCase> cases, Check check)
{
    for (const SetCase c : cases)
    {
        SCOPED_TRACE (testing::Message() << "profile " << c.profile << " at " << c.rate);
        int length = 0;
        const auto sofa = openProfile (c.profile, c.rate, length);
        ASSERT_NE (sofa, nullptr);
        HrirInterpolator interpolator;
        ASSERT_TRUE (interpolator.load (*sofa));
        check (*sofa, static_cast<const HrirInterpolator&> (interpolator), length);
    }
}
} // namespace

// The interpolator stands in for libmysofa on the audio thread, so it must give the
// library's responses and delays bit for bit, and never allocate.
TEST (HrirInterpolator, GivesLibmysofasResponsesForEveryDirection)
{
    forEachSet ({ { 1, 48000.0 }, { 2, 48000.0 }, { 5, 48000.0 }, { 5, 44100.0 } },
                [] (MYSOFA_EASY& sofa, const HrirInterpolator& interpolator, int length) {
                    EXPECT_EQ (interpolator.getFilterLength(), length);
                    EXPECT_EQ (interpolator.getNumMeasurements(), (int) sofa.hrtf->M);

                    std::vector<float> expectedL ((size_t) length), expectedR ((size_t) length);
                    std::vector<float> left ((size_t) length), right ((size_t) length);
                    int mismatches = 0;
                    size_t allocations = 0;
                    for (const auto& d : directionsFor (sofa))
                    {
                        float expectedDelayL = -1.0f, expectedDelayR = -1.0f, delayL = -1.0f, delayR = -1.0f;
                        mysofa_getfilter_float (&sofa, d[0], d[1], d[2], expectedL.data(), expectedR.data(),
                                                &expectedDelayL, &expectedDelayR);

                        AllocationCounter counter;
                        interpolator.getResponses (d[0], d[1], d[2], left.data(), right.data(), delayL, delayR);
                        allocations += counter.count();

                        if (left != expectedL || right != expectedR || delayL != expectedDelayL ||
                            delayR != expectedDelayR)
                            ++mismatches;
                    }
                    EXPECT_EQ (mismatches, 0);
                    EXPECT_EQ (allocations, 0u);
                });
}

// A hint only narrows the search: with none, a far one (the last random direction's), the
// answer itself, or the last step's answer along a slow turn, the answer is the library's.
TEST (HrirInterpolator, FindsTheMeasurementLibmysofaLooksUp)
{
    forEachSet ({ { 3, 48000.0 }, { 5, 48000.0 } }, [] (MYSOFA_EASY& sofa, const HrirInterpolator& interpolator, int) {
        auto directions = directionsFor (sofa);
        for (int step = 0; step < 2000; ++step)
        {
            const float azimuth = 0.004f * (float) step, elevation = 0.9f * std::sin (0.001f * (float) step);
            directions.push_back ({ std::cos (elevation) * std::cos (azimuth),
                                    std::cos (elevation) * std::sin (azimuth), std::sin (elevation) });
        }

        const float radius = sofa.lookup->radius_min;
        int last = -1;
        for (const auto& d : directions)
        {
            std::array<float, 3> c { d[0] * radius, d[1] * radius, d[2] * radius };
            float query[3] = { c[0], c[1], c[2] };
            const int expected = mysofa_lookup (sofa.lookup, query);
            for (int hint : { -1, last, expected })
                ASSERT_EQ (interpolator.findNearest (c, hint), expected)
                    << d[0] << ", " << d[1] << ", " << d[2] << " hint " << hint;
            last = expected;
        }

        // A non-finite point (only a repaired fault upstream could make one) still names a
        // measurement of the set, with or without a hint.
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        for (const std::array<float, 3>& c :
             { std::array<float, 3> { nan, nan, nan }, { 0.0f, 0.0f, nan }, { inf, 0.0f, -inf }, { nan, 1.0f, inf } })
            for (int hint : { -1, 0, last })
            {
                const int nearest = interpolator.findNearest (c, hint);
                EXPECT_TRUE (nearest >= 0 && nearest < interpolator.getNumMeasurements()) << nearest;
            }
    });
}

TEST (HrirInterpolator, HoldsNoSetUntilLoaded)
{
    HrirInterpolator interpolator;
    EXPECT_FALSE (interpolator.isLoaded());
    float left[4] = { 1, 1, 1, 1 }, right[4] = { 1, 1, 1, 1 }, delayL = 1.0f, delayR = 1.0f;
    interpolator.getResponses (1.0f, 0.0f, 0.0f, left, right, delayL, delayR);
    EXPECT_EQ (delayL, 0.0f);
    EXPECT_EQ (delayR, 0.0f);
}

// The renderer makes a fetched response lazily: only as far as its peak for the onset, and in
// full, shifted and normalised, once a convolver takes it. Both must equal the eager blend.
TEST (HrirInterpolator, PartialAndShiftedBlendsEqualTheWholeBlend)
{
    forEachSet (
        { { 1, 48000.0 }, { 2, 48000.0 }, { 3, 48000.0 }, { 4, 48000.0 }, { 5, 48000.0 }, { 5, 44100.0 } },
        [] (MYSOFA_EASY& sofa, const HrirInterpolator& interpolator, int length) {
            std::vector<float> whole[2] { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
            std::vector<float> partial ((size_t) length), shifted ((size_t) length);
            int mismatches = 0, partlyBlended = 0;
            size_t allocations = 0;
            for (const auto& d : directionsFor (sofa))
            {
                float delayL = 0.0f, delayR = 0.0f, planDelayL = 0.0f, planDelayR = 0.0f;
                interpolator.getResponses (d[0], d[1], d[2], whole[0].data(), whole[1].data(), delayL, delayR);

                AllocationCounter counter;
                const auto blend = interpolator.plan (d[0], d[1], d[2], planDelayL, planDelayR);
                // Below the lowest ring the eager blend is the renderer's own, not the library's.
                const bool towardsPole = blend.poleShare > 0.0f;
                if (towardsPole)
                    for (int ear = 0; ear < 2; ++ear)
                        interpolator.render (blend, ear, 0, length, 0, 1.0f, whole[ear].data());
                else if (planDelayL != delayL || planDelayR != delayR)
                    ++mismatches;
                for (int ear = 0; ear < 2; ++ear)
                {
                    const auto& expected = whole[ear];
                    int blended = -1;
                    std::fill (partial.begin(), partial.end(), -7.0f);
                    const float peak = interpolator.renderPeak (blend, ear, partial.data(), blended);
                    float expectedPeak = 0.0f;
                    for (float v : expected)
                        expectedPeak = std::max (expectedPeak, std::abs (v));
                    const int onset = OnsetAlignment::onsetForPeak (partial.data(), length, peak);

                    const bool prefixEqual = blended > 0 && blended <= length &&
                        std::equal (partial.begin(), partial.begin() + blended, expected.begin());
                    if (! prefixEqual || peak != expectedPeak ||
                        onset != OnsetAlignment::estimateOnset (expected.data(), length))
                        ++mismatches;
                    partlyBlended += blended < length ? 1 : 0;

                    // Moved earlier by a shift (the tail left to the caller) and scaled.
                    const int shift = (onset + ear * 7) % (length / 2);
                    const float gain = 0.37f;
                    interpolator.render (blend, ear, shift, length, shift, gain, shifted.data());
                    // The pole's share is weighted with the gain, so its roundings may differ.
                    const float tolerance = towardsPole ? 1.0e-6f * expectedPeak : 0.0f;
                    for (int t = shift; t < length; ++t)
                        if (std::abs (shifted[(size_t) (t - shift)] - expected[(size_t) t] * gain) > tolerance)
                        {
                            ++mismatches;
                            break;
                        }
                }
                allocations += counter.count();
            }
            EXPECT_EQ (mismatches, 0);
            EXPECT_EQ (allocations, 0u);
            // The bound must save work, or the lazy onset is only a slower copy of the eager one.
            EXPECT_GT (partlyBlended, 0);
        });
}
