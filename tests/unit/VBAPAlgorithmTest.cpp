#include "SpatialTestSupport.h"

#include "spatial/VBAPAlgorithm.h"
#include "spatial/VBIPAlgorithm.h"

#include <gtest/gtest.h>

using namespace spatialtest;

namespace
{
struct Panned
{
    LayoutSlot slot;
    std::array<float, 16> gains;
};

template <typename Algorithm>
Panned pan (OutputFormat format, float azDeg, float elDeg)
{
    Panned p { slotFor (format), {} };
    p.gains.fill (-1.0f);
    Algorithm().computeGains ({ deg (azDeg), deg (elDeg), 0.5f }, LayoutContext::of (p.slot), p.gains.data(),
                              p.slot.layout.numSpeakers);
    return p;
}

void expectGains (const Panned& p, std::vector<float> expected)
{
    ASSERT_EQ ((int) expected.size(), p.slot.layout.numSpeakers);
    for (size_t s = 0; s < expected.size(); ++s)
        EXPECT_NEAR (p.gains[s], expected[s], 1e-5f) << "speaker " << s;
}
} // namespace

TEST (VBAPAlgorithm, HorizontalCases)
{
    const float c = 0.70710677f;
    struct Case
    {
        OutputFormat format;
        float az;
        std::vector<float> gains;
    };
    const float hA = std::sin (deg (40)), hB = std::sin (deg (100)), norm = std::sqrt (hA * hA + hB * hB);
    const Case cases[] = {
        { OutputFormat::surround50, 30, { 1, 0, 0, 0, 0 } },
        { OutputFormat::surround50, 15, { c, 0, c, 0, 0 } },
        // Closing pair (110, -110) with the source taken as 210 degrees.
        { OutputFormat::surround50, -150, { 0, 0, 0, hA / norm, hB / norm } },
        { OutputFormat::quadraphonic, 90, { c, 0, c, 0 } },
        { OutputFormat::quadraphonic, 180, { 0, 0, c, c } },
        { OutputFormat::quadraphonic, 540, { 0, 0, c, c } }, // 3 pi wraps to pi
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.az);
        expectGains (pan<VBAPAlgorithm> (k.format, k.az, 0), k.gains);
    }
}

TEST (VBAPAlgorithm, TwoDimensionalPannerEdgeCases)
{
    SpeakerLayout single;
    single.numSpeakers = 1;
    float g = -1.0f;
    computeVBAPGains2D (single, 0.3f, &g);
    EXPECT_EQ (g, 0.0f);

    SpeakerLayout none;
    computeVBAPGains2D (none, 0.3f, &g); // writes nothing
    EXPECT_EQ (g, 0.0f);
}

TEST (VBAPAlgorithm, BelowTheHorizonFallsBackToTheNearestSpeaker)
{
    const auto p = pan<VBAPAlgorithm> (OutputFormat::atmos714, 0, -45);
    expectGains (p, { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 });
}

TEST (VBAPAlgorithm, HeightLayoutPicksTheEnclosingTriangle)
{
    // 7.1.4 at the front-left height speaker: that speaker alone.
    const auto p = pan<VBAPAlgorithm> (OutputFormat::atmos714, 45, 45);
    for (int s = 0; s < 11; ++s)
        EXPECT_NEAR (p.gains[(size_t) s], s == 7 ? 1.0f : 0.0f, 1e-5f);
}

TEST (VBAPAlgorithm, NearestSpeakerTiesGoToTheLowestIndex)
{
    const auto layout = LayoutBuilder::speakerLayout (OutputFormat::quadraphonic);
    const auto front = Vector3::fromAngles (0.0f, 0.0f);
    EXPECT_EQ (VBAPAlgorithm::nearestSpeaker (layout, 4, front.x, front.y, front.z), 0);

    SpeakerLayout twins;
    twins.numSpeakers = 3;
    twins.speakers[0].azimuth = 1.0f;
    twins.speakers[1].azimuth = 0.5f;
    twins.speakers[2].azimuth = 0.5f;
    const auto between = Vector3::fromAngles (0.5f, 0.2f);
    EXPECT_EQ (VBAPAlgorithm::nearestSpeaker (twins, 3, between.x, between.y, between.z), 1);
    EXPECT_EQ (VBAPAlgorithm::nearestSpeaker (twins, 0, between.x, between.y, between.z), -1);
}

TEST (VBIPAlgorithm, SquaresTheVBAPGains)
{
    expectGains (pan<VBIPAlgorithm> (OutputFormat::quadraphonic, 90, 0), { 0.5f, 0, 0.5f, 0 });
    expectGains (pan<VBIPAlgorithm> (OutputFormat::surround50, 30, 0), { 1, 0, 0, 0, 0 });
}

TEST (VBAPAlgorithm, RandomDirectionsHaveUnitPowerAndPointAtTheSource)
{
    for (auto format : speakerFormats())
    {
        SCOPED_TRACE (outputFormatInfo ((int) format).displayName);
        const LayoutSlot slot = slotFor (format);
        const bool height = outputFormatInfo ((int) format).hasHeight;
        const int n = slot.layout.numSpeakers;
        for (const auto& src : randomDirections (200, 0.0f, height ? 80.0f : 0.0f))
        {
            float vbap[16], vbip[16];
            VBAPAlgorithm().computeGains (src, LayoutContext::of (slot), vbap, n);
            VBIPAlgorithm().computeGains (src, LayoutContext::of (slot), vbip, n);

            EXPECT_NEAR (power (vbap, n), 1.0f, 1e-4f);
            float sum = 0.0f;
            for (int s = 0; s < n; ++s)
            {
                EXPECT_GE (vbap[s], 0.0f);
                EXPECT_GE (vbip[s], 0.0f);
                sum += vbip[s];
            }
            EXPECT_NEAR (sum, 1.0f, 1e-4f);

            const Vector3 target = Vector3::fromAngles (src.azimuth, src.elevation);
            EXPECT_GT (energyDirection (slot.layout, vbap).dot (target), 0.7f) << src.azimuth << " " << src.elevation;
        }
    }
}

TEST (VBAPAlgorithm, NamesAndCapabilities)
{
    EXPECT_EQ (VBAPAlgorithm().getName(), "VBAP");
    EXPECT_EQ (VBIPAlgorithm().getName(), "VBIP");
    EXPECT_TRUE (VBAPAlgorithm().supportsSurround());
    EXPECT_FALSE (VBIPAlgorithm().supportsSHDomain());
}
