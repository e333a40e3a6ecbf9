#include "SpatialTestSupport.h"

#include "spatial/MDAPAlgorithm.h"
#include "spatial/VBAPAlgorithm.h"
#include "spatial/VBIPAlgorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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

TEST (VBAPAlgorithm, BelowTheLowestRingPansOnTheRing)
{
    // 7.1.4 at (0, -45): the centre takes cos 45, and the virtual speaker below takes sin 45,
    // spread over the seven bed speakers; then unit power.
    const float share = std::sin (deg (45)) / std::sqrt (7.0f), centre = std::cos (deg (45)) + share;
    const float norm = std::sqrt (centre * centre + 6.0f * share * share);
    const float c = centre / norm, o = share / norm;
    expectGains (pan<VBAPAlgorithm> (OutputFormat::atmos714, 0, -45), { o, o, c, o, o, o, o, 0, 0, 0, 0 });

    // Straight below, every bed speaker alike, whatever the azimuth says.
    const float even = 1.0f / std::sqrt (7.0f);
    for (const float azimuth : { 0.0f, 77.0f, -150.0f })
        expectGains (pan<VBAPAlgorithm> (OutputFormat::atmos714, azimuth, -90),
                     { even, even, even, even, even, even, even, 0, 0, 0, 0 });

    // Just below the bed, the bed's own pairwise pan: 7.1.4's first seven speakers are 7.1's.
    for (const float azimuth : { 10.0f, 60.0f, 112.5f, 180.0f, -100.0f })
    {
        SCOPED_TRACE (azimuth);
        const auto below = pan<VBAPAlgorithm> (OutputFormat::atmos714, azimuth, -0.01f);
        const auto flat = pan<VBAPAlgorithm> (OutputFormat::surround71, azimuth, 0);
        for (size_t s = 0; s < 7; ++s)
            EXPECT_NEAR (below.gains[s], flat.gains[s], 1e-3f) << "speaker " << s;
    }
}

// On 7.1.4's flat four-speaker faces every triple of the face gives the same gain sum, so the
// choice is no longer rounding's: the earliest triple of the face wins wherever it reaches and
// the triple that completes its split of the face wins elsewhere, the same for every
// direction however it rounds.
TEST (VBAPAlgorithm, FlatFacesGoToTheEarliestTriple)
{
    expectGains (pan<VBAPAlgorithm> (OutputFormat::atmos714, 150, 20),
                 { 0, 0, 0, 0, 0, 0.72243f, 0.31062f, 0, 0, 0.61775f, 0 }); // Lb, Rb, Ltb

    struct Face
    {
        const char* name;
        std::array<int, 4> corners;
        std::array<int, 3> earliest, completing;
    };
    const Face faces[] = {
        { "back", { 5, 6, 9, 10 }, { 5, 6, 9 }, { 6, 9, 10 } },
        { "top", { 7, 8, 9, 10 }, { 7, 8, 9 }, { 8, 9, 10 } },
    };
    const LayoutSlot slot = slotFor (OutputFormat::atmos714);
    const auto context = LayoutContext::of (slot);
    const int n = slot.layout.numSpeakers;

    // The normalised gains of a triple at p, in double, or nothing when it does not enclose p.
    const auto tripleGains = [&] (const std::array<int, 3>& t, const Vector3& p) {
        std::array<double, SpeakerLayout::maxSpeakers> g {};
        const Vector3 a = speakerVector (slot.layout, t[0]), b = speakerVector (slot.layout, t[1]),
                      c = speakerVector (slot.layout, t[2]);
        const double det = a.dot (b.cross (c));
        const double raw[3] = { p.dot (b.cross (c)) / det, p.dot (c.cross (a)) / det, p.dot (a.cross (b)) / det };
        if (std::min ({ raw[0], raw[1], raw[2] }) < -1e-6)
            return std::optional<decltype (g)> {};
        const double norm = std::sqrt (raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
        for (size_t r = 0; r < 3; ++r)
            g[(size_t) t[r]] = raw[r] / norm;
        return std::optional<decltype (g)> { g };
    };

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.name);
        int inEarliest = 0;
        // Directions over the whole face, its diagonals and edges included: weighted corners.
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j)
            {
                const float u = (float) i / 8.0f, v = (float) j / 8.0f;
                const float w[4] = { (1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v };
                Vector3 q;
                for (size_t k = 0; k < 4; ++k)
                    q = q + speakerVector (slot.layout, face.corners[k]) * w[k];
                const float azimuth = std::atan2 (q.x, q.y), elevation = std::atan2 (q.z, std::hypot (q.x, q.y));
                const Vector3 p = Vector3::fromAngles (azimuth, elevation);

                auto expected = tripleGains (face.earliest, p);
                inEarliest += expected.has_value() ? 1 : 0;
                if (! expected)
                    expected = tripleGains (face.completing, p);
                ASSERT_TRUE (expected.has_value());

                for (const float dAz : { -1e-6f, 0.0f, 1e-6f })
                    for (const float dEl : { -1e-6f, 0.0f, 1e-6f })
                    {
                        float g[16];
                        VBAPAlgorithm().computeGains ({ azimuth + dAz, elevation + dEl, 0.5f }, context, g, n);
                        for (int s = 0; s < n; ++s)
                            ASSERT_NEAR (g[s], (*expected)[(size_t) s], 2e-5)
                                << "speaker " << s << " at " << azimuth << " " << elevation << " nudged " << dAz << " "
                                << dEl;
                    }
            }
        EXPECT_GT (inEarliest, 40); // of 81: the earliest triple covers half the face and its diagonal
    }
}

// The largest change of any speaker's gain between neighbouring directions on paths that
// cross every kind of boundary: pairs, triples, flat faces, the lowest ring and the poles.
TEST (VBAPAlgorithm, GainsMoveContinuouslyOverTheWholeSphere)
{
    struct Path
    {
        const char* name;
        Vector3 from, towards; // orthogonal unit vectors: the circle starts at one, turns to the other
        float height;          // the circle's offset along from x towards (0: a great circle)
    };
    const Path paths[] = {
        { "horizon", { 0, 1, 0 }, { -1, 0, 0 }, 0.0f },
        { "20 degrees up", { 0, 1, 0 }, { -1, 0, 0 }, std::sin (deg (20)) },
        { "30 degrees down", { 0, 1, 0 }, { -1, 0, 0 }, -std::sin (deg (30)) },
        { "a hair below", { 0, 1, 0 }, { -1, 0, 0 }, -1e-5f },
        { "through the poles, front to back", { 0, 1, 0 }, { 0, 0, 1 }, 0.0f },
        { "through the poles, left to right", { 0.5f, 0.8660254f, 0 }, { 0, 0, 1 }, 0.0f },
        { "tilted", { 0.6f, 0.8f, 0 }, { -0.48f, 0.36f, 0.8f }, 0.0f },
    };
    constexpr int steps = 7200; // 0.05 degrees a step
    for (const auto format : speakerFormats())
    {
        const LayoutSlot slot = slotFor (format);
        if (slot.triangles.empty())
            continue;
        const auto context = LayoutContext::of (slot);
        const int n = slot.layout.numSpeakers;
        const VBAPAlgorithm vbap;
        const VBIPAlgorithm vbip;
        const MDAPAlgorithm mdap;
        for (const auto* algorithm : std::initializer_list<const SpatializationAlgorithm*> { &vbap, &vbip, &mdap })
            for (const auto& path : paths)
            {
                const Vector3 axis = path.from.cross (path.towards);
                const float radius = std::sqrt (1.0f - path.height * path.height);
                float previous[16] {}, worst = 0.0f;
                for (int i = 0; i <= steps; ++i)
                {
                    const float t = 2.0f * pi * (float) i / (float) steps;
                    const Vector3 q =
                        (path.from * std::cos (t) + path.towards * std::sin (t)) * radius + axis * path.height;
                    float g[16];
                    algorithm->computeGains ({ std::atan2 (q.x, q.y), std::asin (std::clamp (q.z, -1.0f, 1.0f)), 0.5f },
                                             context, g, n);
                    for (int s = 0; s < n && i > 0; ++s)
                        worst = std::max (worst, std::abs (g[s] - previous[s]));
                    std::copy (g, g + n, previous);
                }
                // 0.05 degrees moves no gain by 0.02, except where MDAP's cone turns as its
                // perpendicular changes branch (64 degrees up and down): 0.023 there.
                EXPECT_LT (worst, 0.025f)
                    << outputFormatInfo ((int) format).displayName << ", " << algorithm->getName() << ", " << path.name;
            }
    }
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
