/*
 * Checks that each panning algorithm turns a source direction into per-speaker gains as expected.
 * A sweep runs every algorithm over every speaker format and requires non-negative gains, unit
 * total power, and exactly `count` gains written. Targeted cases then pin each algorithm's own
 * behaviour with numbers derived from formulas. All gains come through gainsOf, which hands
 * computeGains the slot's LayoutContext and its speaker count.
 */
#include "SpatialTestSupport.h"

#include "spatial/AmbisonicsAlgorithm.h"
#include "spatial/ConstantPowerAlgorithm.h"
#include "spatial/DBAPAlgorithm.h"
#include "spatial/KNNAlgorithm.h"
#include "spatial/MDAPAlgorithm.h"
#include "spatial/RenderRouter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace spatialtest;

namespace
{
// The 16 slots are filled with -1 first, so any slot past numSpeakers that computeGains writes
// shows up. No layout in these tests may have more than 16 speakers.
std::array<float, 16> gainsOf (const SpatializationAlgorithm& algorithm, const LayoutSlot& slot, SourcePosition src)
{
    std::array<float, 16> g;
    g.fill (-1.0f);
    algorithm.computeGains (src, LayoutContext::of (slot), g.data(), slot.layout.numSpeakers);
    return g;
}
} // namespace

TEST (PanningAlgorithms, EveryMethodGivesNonNegativeUnitPowerGains)
{
    const std::unique_ptr<SpatializationAlgorithm> algorithms[] = {
        std::make_unique<ConstantPowerAlgorithm>(), std::make_unique<DBAPAlgorithm>(), std::make_unique<KNNAlgorithm>(),
        std::make_unique<MDAPAlgorithm>(), std::make_unique<AmbisonicsAlgorithm>()
    };
    // The same 100 directions are reused for every format and algorithm, so a failure always
    // reproduces on the same source.
    const auto sources = randomDirections (100, -60.0f, 90.0f, 11);
    for (auto format : speakerFormats())
    {
        const LayoutSlot slot = slotFor (format);
        const int n = slot.layout.numSpeakers;
        for (const auto& algorithm : algorithms)
        {
            // The trace names the algorithm and format, because the loops otherwise report only
            // the failing value.
            SCOPED_TRACE (algorithm->getName() + " on " + outputFormatInfo ((int) format).displayName);
            for (const auto& src : sources)
            {
                const auto g = gainsOf (*algorithm, slot, src);
                for (int s = 0; s < n; ++s)
                    ASSERT_GE (g[(size_t) s], 0.0f);
                // Power is taken over the layout's own n speakers only, so the -1 sentinels never
                // enter it.
                EXPECT_NEAR (power (g.data(), n), 1.0f, 1e-4f);
                for (int s = n; s < 16; ++s) // exactly `count` gains written
                    EXPECT_EQ (g[(size_t) s], -1.0f);
            }
        }
    }
}

TEST (PanningAlgorithms, Names)
{
    EXPECT_EQ (ConstantPowerAlgorithm().getName(), "Constant Power");
    EXPECT_EQ (DBAPAlgorithm().getName(), "DBAP");
    EXPECT_EQ (KNNAlgorithm().getName(), "KNN");
    EXPECT_EQ (MDAPAlgorithm().getName(), "MDAP");
    EXPECT_EQ (AmbisonicsAlgorithm().getName(), "Ambisonics (HOA)");
    EXPECT_TRUE (AmbisonicsAlgorithm().supportsSHDomain());
    EXPECT_FALSE (MDAPAlgorithm().supportsSHDomain());
}

// The router serves each panner by the name the user picks it by.
TEST (PanningAlgorithms, RouterServesEachPannerByItsName)
{
    const RenderRouter router;
    // startsWith lets an algorithm's name carry more after the user-facing name instead of having
    // to equal it.
    for (int i = 0; i < numPanners; ++i)
        EXPECT_TRUE (router.panner ((Panner) i).getName().startsWith (nameOf ((Panner) i))) << i;
}

TEST (ConstantPowerAlgorithm, FrontSourceOnFivePointZero)
{
    // c = cos 30° ≈ 0.866 and norm = sqrt(2·0.75 + 1) ≈ 1.581, so the speakers at ±30° (indices 0
    // and 1) get ≈0.548 and the centre (index 2) gets ≈0.632. Squared, these are 0.3 + 0.3 + 0.4 =
    // 1, and the surrounds stay at 0.
    const auto g = gainsOf (ConstantPowerAlgorithm(), slotFor (OutputFormat::surround50), { 0, 0, 0.5f });
    const float c = std::cos (deg (30)), norm = std::sqrt (2 * c * c + 1);
    const float expected[] = { c / norm, c / norm, 1 / norm, 0, 0 };
    for (int s = 0; s < 5; ++s)
        EXPECT_NEAR (g[(size_t) s], expected[s], 1e-6f);
}

TEST (DBAPAlgorithm, CentreGivesEqualGains)
{
    for (auto format : speakerFormats())
    {
        const LayoutSlot slot = slotFor (format);
        const int n = slot.layout.numSpeakers;
        for (const auto& src : randomDirections (5, -90, 90))
        {
            // With the third coordinate at 0 the direction must not matter. Every speaker gets
            // 1/sqrt(n), for example ≈0.447 on a five-speaker layout.
            const auto g = gainsOf (DBAPAlgorithm(), slot, { src.azimuth, src.elevation, 0.0f });
            for (int s = 0; s < n; ++s)
                EXPECT_NEAR (g[(size_t) s], 1.0f / std::sqrt ((float) n), 1e-5f);
        }
    }
}

TEST (DBAPAlgorithm, SourceOnASpeakerDominates)
{
    const LayoutSlot slot = slotFor (OutputFormat::surround50);
    // A source at -30° sits on speaker 1, with the third coordinate at its largest.
    const auto g = gainsOf (DBAPAlgorithm(), slot, { deg (-30), 0, 1.0f });
    EXPECT_GT (g[1], 0.99f);
    for (int s : { 0, 2, 3, 4 })
        EXPECT_LT (g[(size_t) s], 0.01f);
}

TEST (KNNAlgorithm, SourceAtASpeakerGetsItAlone)
{
    for (auto format : speakerFormats())
    {
        const LayoutSlot slot = slotFor (format);
        for (int target = 0; target < slot.layout.numSpeakers; ++target)
        {
            const auto& spk = slot.layout.speakers[(size_t) target];
            // Exact equality is intended: a source on a speaker must give that speaker exactly 1
            // and every other speaker exactly 0.
            const auto g = gainsOf (KNNAlgorithm(), slot, { spk.azimuth, spk.elevation, 0.5f });
            for (int s = 0; s < slot.layout.numSpeakers; ++s)
                EXPECT_EQ (g[(size_t) s], s == target ? 1.0f : 0.0f);
        }
    }
}

TEST (KNNAlgorithm, ThreeNearestSpeakersShareTheSource)
{
    const auto g = gainsOf (KNNAlgorithm(), slotFor (OutputFormat::surround50), { deg (15), 0, 0.5f });
    EXPECT_NEAR (g[0], g[2], 1e-6f); // 30 and 0 degrees, both 15 away
    EXPECT_GT (g[2], g[1]);          // -30 degrees is 45 away
    EXPECT_GT (g[1], 0.0f);
    EXPECT_EQ (g[3], 0.0f);
    EXPECT_EQ (g[4], 0.0f);
    // Weights are inverse squared angular distance in radians plus 1e-6. With deg(15)² ≈ 0.0685
    // and deg(45)² ≈ 0.617, g[1]/g[0] ≈ 0.111, about one ninth.
    const float w1 = 1 / (deg (15) * deg (15) + 1e-6f), w2 = 1 / (deg (45) * deg (45) + 1e-6f);
    EXPECT_NEAR (g[1] / g[0], w2 / w1, 1e-4f);
}

TEST (MDAPAlgorithm, SpreadPerSpeakerCount)
{
    // The cases fit 162/n clamped to 5..30 degrees. Eight speakers give 20.25. Forty would give
    // 4.05 and are raised to 5. Five or fewer are capped at 30, and 0 also gives 30 instead of
    // dividing by zero.
    const std::pair<int, float> cases[] = { { 1, 30 },     { 4, 30 },       { 5, 30 },           { 7, 162.0f / 7 },
                                            { 8, 20.25f }, { 9, 18 },       { 11, 162.0f / 11 }, { 13, 162.0f / 13 },
                                            { 15, 10.8f }, { 16, 10.125f }, { 40, 5 },           { 0, 30 } };
    for (const auto& [n, spread] : cases)
        EXPECT_NEAR (MDAPAlgorithm::spreadDegrees (n), spread, 1e-4f) << n;
}

TEST (MDAPAlgorithm, ZenithSourceUsesThePoleBranch)
{
    const LayoutSlot slot = slotFor (OutputFormat::atmos714);
    // An elevation of exactly pi/2 puts the source on the pole, where azimuth has no meaning. The
    // finiteness check catches a division by zero there.
    const auto g = gainsOf (MDAPAlgorithm(), slot, { 0.3f, pi / 2, 0.5f });
    for (int s = 0; s < 11; ++s)
        EXPECT_TRUE (std::isfinite (g[(size_t) s]));
    EXPECT_NEAR (power (g.data(), 11), 1.0f, 1e-5f);
    // Only the four height speakers can surround the zenith.
    for (int s = 7; s < 11; ++s)
        EXPECT_GT (g[(size_t) s], 0.1f);
}

TEST (MDAPAlgorithm, SpreadsASpeakerPositionOntoItsNeighbours)
{
    const LayoutSlot slot = slotFor (OutputFormat::surround50);
    // The source is on speaker 0 at 30°. The centre is 30° away, inside the cone, while speaker 1
    // at -30° is 60° away and gets nothing.
    const auto g = gainsOf (MDAPAlgorithm(), slot, { deg (30), 0, 0.5f });
    EXPECT_GT (g[0], 0.8f);
    EXPECT_GT (g[2], 0.1f); // the 30-degree cone reaches the centre speaker
    EXPECT_NEAR (g[1], 0.0f, 1e-6f);
}

TEST (AmbisonicsAlgorithm, DecodedSourcePeaksAtTheNearestSpeaker)
{
    for (auto format : speakerFormats())
    {
        const LayoutSlot slot = slotFor (format);
        for (int target = 0; target < slot.layout.numSpeakers; ++target)
        {
            const auto& spk = slot.layout.speakers[(size_t) target];
            const auto g = gainsOf (AmbisonicsAlgorithm(), slot, { spk.azimuth, spk.elevation, 0.5f });
            // For each speaker, decoding a source placed on it must make that speaker the loudest
            // on every format.
            int loudest = 0;
            for (int s = 1; s < slot.layout.numSpeakers; ++s)
                if (g[(size_t) s] > g[(size_t) loudest])
                    loudest = s;
            EXPECT_EQ (loudest, target) << outputFormatInfo ((int) format).displayName;
        }
    }
}

TEST (AmbisonicsAlgorithm, SpeakerlessLayoutGivesSilence)
{
    const LayoutSlot slot = slotFor (OutputFormat::stereo);
    float g[4] = { -1, -1, -1, -1 };
    // A count of 4 is passed, not the layout's own size. All four slots must come back as 0,
    // overwriting the -1 fill.
    AmbisonicsAlgorithm().computeGains ({ 0.2f, 0.1f, 0.5f }, LayoutContext::of (slot), g, 4);
    for (float v : g)
        EXPECT_EQ (v, 0.0f);
}
