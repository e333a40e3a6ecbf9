#include "AllocationCounter.h"

#include "spatial/BinauralRenderer.h"
#include "spatial/HrirInterpolator.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <cmath>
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
} // namespace

// The interpolator stands in for libmysofa on the audio thread, so it must give the
// library's responses and delays bit for bit, and never allocate.
TEST (HrirInterpolator, GivesLibmysofasResponsesForEveryDirection)
{
    struct Case
    {
        int profile;
        double rate;
    };
    for (const Case c : { Case { 1, 48000.0 }, Case { 2, 48000.0 }, Case { 5, 48000.0 }, Case { 5, 44100.0 } })
    {
        SCOPED_TRACE (testing::Message() << "profile " << c.profile << " at " << c.rate);
        int length = 0;
        const auto sofa = openProfile (c.profile, c.rate, length);
        ASSERT_NE (sofa, nullptr);

        HrirInterpolator interpolator;
        ASSERT_TRUE (interpolator.load (*sofa));
        EXPECT_EQ (interpolator.getFilterLength(), length);
        EXPECT_EQ (interpolator.getNumMeasurements(), (int) sofa->hrtf->M);

        std::vector<float> expectedL ((size_t) length), expectedR ((size_t) length);
        std::vector<float> left ((size_t) length), right ((size_t) length);
        int mismatches = 0;
        size_t allocations = 0;
        for (const auto& d : directionsFor (*sofa))
        {
            float expectedDelayL = -1.0f, expectedDelayR = -1.0f, delayL = -1.0f, delayR = -1.0f;
            mysofa_getfilter_float (sofa.get(), d[0], d[1], d[2], expectedL.data(), expectedR.data(), &expectedDelayL,
                                    &expectedDelayR);

            AllocationCounter counter;
            interpolator.getResponses (d[0], d[1], d[2], left.data(), right.data(), delayL, delayR);
            allocations += counter.count();

            if (left != expectedL || right != expectedR || delayL != expectedDelayL || delayR != expectedDelayR)
                ++mismatches;
        }
        EXPECT_EQ (mismatches, 0);
        EXPECT_EQ (allocations, 0u);
    }
}

TEST (HrirInterpolator, FindsTheMeasurementLibmysofaLooksUp)
{
    int length = 0;
    const auto sofa = openProfile (3, 48000.0, length);
    ASSERT_NE (sofa, nullptr);
    HrirInterpolator interpolator;
    ASSERT_TRUE (interpolator.load (*sofa));

    const float radius = sofa->lookup->radius_min;
    for (const auto& d : directionsFor (*sofa))
    {
        std::array<float, 3> c { d[0] * radius, d[1] * radius, d[2] * radius };
        float query[3] = { c[0], c[1], c[2] };
        ASSERT_EQ (interpolator.findNearest (c), mysofa_lookup (sofa->lookup, query))
            << d[0] << ", " << d[1] << ", " << d[2];
    }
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
