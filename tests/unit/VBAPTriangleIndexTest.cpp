/*
 * Checks that a height layout's triangle index leads the VBAP, VBIP and MDAP panners to exactly
 * the same gains as scanning every triangle, over a large set of difficult directions. It also
 * checks that the index's candidate lists are short. It checks that the index refuses a query made
 * with a different triangle count, a non-finite or zero direction, or after an empty build.
 * heightFormats picks the layouts with triangles, testDirections builds the directions from a
 * layout's speakers, and expectSameAsFullSearch runs one panner twice per direction and compares
 * the gain arrays byte for byte.
 */
#include "SpatialTestSupport.h"

#include "spatial/MDAPAlgorithm.h"
#include "spatial/VBAPAlgorithm.h"
#include "spatial/VBIPAlgorithm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace spatialtest;

namespace
{
// Keeps only the formats whose slot has triangles; a layout without triangles has nothing to index
// and is skipped by both tests that use this.
std::vector<OutputFormat> heightFormats()
{
    std::vector<OutputFormat> formats;
    for (const auto format : speakerFormats())
        if (! slotFor (format).triangles.empty())
            formats.push_back (format);
    return formats;
}

// Azimuth is atan2(x, y), so +y is straight ahead and +x gives a positive azimuth; elevation is
// the angle above the x-y plane. The vector need not be unit length: (2, 0, 0) gives azimuth π/2,
// elevation 0. The distance is always 0.5.
SourcePosition towards (double x, double y, double z)
{
    return { (float) std::atan2 (x, y), (float) std::atan2 (z, std::hypot (x, y)), 0.5f };
}

// Directions where the search is hardest: every speaker, points on the arcs between every
// pair (the edges that triangles share, and their ends), the horizon and just around it, the
// index's own cell edges, the poles, angles beyond a turn, and many random ones.
std::vector<SourcePosition> testDirections (const SpeakerLayout& layout)
{
    std::vector<SourcePosition> out;
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int s = 0; s < layout.numSpeakers; ++s)
    {
        const auto& speaker = layout.speakers[(size_t) s];
        out.push_back ({ speaker.azimuth, speaker.elevation, 0.5f });
        // The same speaker direction one turn up and two turns down, so the index must wrap
        // azimuths as the full search does.
        out.push_back ({ speaker.azimuth + 2.0f * pi, speaker.elevation, 0.5f });
        out.push_back ({ speaker.azimuth - 4.0f * pi, speaker.elevation, 0.5f });
        for (int t = 0; t < layout.numSpeakers; ++t)
        {
            // Points on the straight chord from speaker s to speaker t, turned back into
            // directions; f near 0 and 1 lands just beside either speaker, and s equal to t
            // repeats the speaker itself.
            const Vector3 a = speakerVector (layout, s), b = speakerVector (layout, t);
            for (double f : { 0.25, 0.5, 0.75, unit (rng), unit (rng), 1e-4, 1.0 - 1e-4 })
                out.push_back (towards (a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)));
        }
    }

    // 1440 steps of 0.25° cover -180° to 179.75°, each at signed zero and tiny elevations on both
    // sides of the horizon.
    for (int step = 0; step < 1440; ++step)
    {
        const float azimuth = deg (-180.0f + 0.25f * (float) step);
        for (float elevation : { 0.0f, -0.0f, 1e-7f, -1e-7f, 7e-7f, -7e-7f, 1e-6f, -1e-6f, 1e-5f, -1e-5f, 1e-3f })
            out.push_back ({ azimuth, elevation, 0.5f });
    }

    // Cell edges on every face: a face coordinate at a multiple of 1/8 and just either side.
    constexpr int half = VBAPTriangleIndex::cellsPerSide / 2;
    // For each cube face (axis and sign), one face coordinate sits on a cell boundary k / half, or
    // just beside it, and the other is random; odd m swaps which of the two coordinates is the
    // fixed one.
    for (int axis = 0; axis < 3; ++axis)
        for (double sign : { 1.0, -1.0 })
            for (int k = -half; k <= half; ++k)
                for (double nudge : { 0.0, 1e-7, -1e-7 })
                    for (int m = 0; m < 16; ++m)
                    {
                        const double u = (double) k / half + nudge, v = -1.0 + 2.0 * unit (rng);
                        double q[3];
                        q[axis] = sign;
                        q[(axis + 1) % 3] = m % 2 == 0 ? u : v;
                        q[(axis + 2) % 3] = m % 2 == 0 ? v : u;
                        out.push_back (towards (q[0], q[1], q[2]));
                    }

    // Both poles, elevations past a pole, and azimuths several turns out.
    for (float elevation : { pi / 2.0f, -pi / 2.0f, deg (100.0f), deg (-135.0f), deg (270.0f) })
        for (float azimuth : { 0.0f, 1.0f, 3.0f * pi, -5.0f * pi })
            out.push_back ({ azimuth, elevation, 0.5f });

    // Uniform azimuth with asin of a uniform value gives directions spread evenly over the
    // sphere's area rather than bunched at the poles.
    for (int i = 0; i < 20000; ++i)
        out.push_back ({ (float) (2.0 * M_PI * unit (rng) - M_PI), (float) std::asin (2.0 * unit (rng) - 1.0), 0.5f });
    return out;
}

// A panner's gains with the layout's index and with every triangle scanned, bit for bit; the
// full search also turns the speakers' angles into vectors itself.
template <typename Algorithm>
void expectSameAsFullSearch (OutputFormat format)
{
    const LayoutSlot slot = slotFor (format);
    const auto indexed = LayoutContext::of (slot);
    // The copy differs from the indexed context only in these two pointers, so any difference in
    // gains comes from the index path.
    auto full = indexed;
    full.triangleIndex = nullptr;
    full.speakerVectors = nullptr;
    const int n = slot.layout.numSpeakers;

    int differing = 0;
    for (const auto& source : testDirections (slot.layout))
    {
        // Both arrays are zeroed and compared over their full maxSpeakers length, so an untouched
        // tail must match too; memcmp also tells -0.0 from 0.0.
        std::array<float, SpeakerLayout::maxSpeakers> a {}, b {};
        Algorithm().computeGains (source, indexed, a.data(), n);
        Algorithm().computeGains (source, full, b.data(), n);
        // Only the first five mismatches are reported, but every one is counted for the final
        // check.
        if (std::memcmp (a.data(), b.data(), sizeof (a)) != 0 && ++differing <= 5)
            ADD_FAILURE() << outputFormatInfo ((int) format).displayName << ": azimuth " << source.azimuth
                          << " elevation " << source.elevation << " gives other gains with the index";
    }
    EXPECT_EQ (differing, 0);
}
} // namespace

TEST (VBAPTriangleIndex, PicksWhatTheFullSearchPicksOnEveryHeightLayout)
{
    for (const auto format : heightFormats())
    {
        expectSameAsFullSearch<VBAPAlgorithm> (format);
        expectSameAsFullSearch<VBIPAlgorithm> (format);
    }
    // MDAP is checked on only these two formats.
    expectSameAsFullSearch<MDAPAlgorithm> (OutputFormat::atmos916);
    expectSameAsFullSearch<MDAPAlgorithm> (OutputFormat::atmos714);
}

TEST (VBAPTriangleIndex, ListsFarFewerTrianglesThanTheLayoutHas)
{
    for (const auto format : heightFormats())
    {
        const LayoutSlot slot = slotFor (format);
        const auto& index = slot.triangleIndex;
        // The index must have been built from exactly this slot's triangle list.
        ASSERT_EQ (index.builtFor(), slot.triangles.size());
        // 9.1.6: about 11 of 355 on average.
        EXPECT_LT (index.meanListLength(), (double) slot.triangles.size() / 10.0)
            << outputFormatInfo ((int) format).displayName;
    }
}

TEST (VBAPTriangleIndex, AnswersOnlyForItsOwnTrianglesAndFiniteDirections)
{
    const LayoutSlot slot = slotFor (OutputFormat::atmos916);
    int count = -1;
    const Vector3 ahead { 0.0f, 1.0f, 0.0f };
    // The index answers only when the caller passes the triangle count it was built for; one fewer
    // gives nullptr.
    EXPECT_NE (slot.triangleIndex.candidates (ahead, slot.triangles.size(), count), nullptr);
    EXPECT_EQ (slot.triangleIndex.candidates (ahead, slot.triangles.size() - 1, count), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN component, an infinite component and the zero vector all get nullptr.
    for (const Vector3 bad : { Vector3 { nan, 1.0f, 0.0f }, Vector3 { 0.0f, inf, 0.0f }, Vector3 {} })
        EXPECT_EQ (slot.triangleIndex.candidates (bad, slot.triangles.size(), count), nullptr);

    // An index built from no triangles answers nullptr even when asked with a count of 0.
    VBAPTriangleIndex empty;
    empty.build ({});
    EXPECT_EQ (empty.candidates (ahead, 0, count), nullptr);
}
