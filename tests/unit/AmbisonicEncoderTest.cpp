/*
 * Tests AmbisonicEncoder's per-object gains (order-weighted spherical harmonics), its near-field
 * filter design, the smoothing of distance and when filters are rebuilt, and its rendering. Each
 * test first sets positions and active flags in an EncoderFixture, then calls update for an order,
 * then reads gains or coefficients or calls render. renderObject0 feeds one block of object 0
 * only, so every output channel can be checked against a reference built from that one object's
 * gains and filters.
 */
#include "SpatialTestSupport.h"

#include "spatial/AmbisonicEncoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace spatialtest;

namespace
{
constexpr int numObjects = AmbisonicEncoder::numObjects;

struct EncoderFixture
{
    AmbisonicEncoder encoder;
    // Read through pointers by update, so changes made here take effect at the next update.
    std::array<SourcePosition, numObjects> positions {};
    // All objects start inactive.
    bool active[numObjects] {};

    EncoderFixture() { encoder.prepare ({ 48000.0, 512, 16 }); }

    void update (int order) { encoder.update (order, positions.data(), active, 512); }
};

// Renders one block of object 0 (all others silent) and returns the output channels.
std::vector<std::vector<float>> renderObject0 (AmbisonicEncoder& encoder, const bool* active,
                                               const std::vector<float>& signal, int channels)
{
    const int n = (int) signal.size();
    // Outputs start zeroed.
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) n, 0.0f));
    std::vector<float*> outPtrs;
    for (auto& c : out)
        outPtrs.push_back (c.data());
    // Only object 0 gets a signal; every other pointer stays null.
    const float* signals[numObjects] {};
    signals[0] = signal.data();
    encoder.render ({ signals, active, n }, outPtrs.data(), channels);
    return out;
}
} // namespace

TEST (AmbisonicEncoder, OrderWeights)
{
    // These weights match cos(n·π/(2(N+1))): for N = 3, cos(π/8) = 0.9239 and cos(3π/8) = 0.3827;
    // for N = 1 and n = 1, cos(π/4) = 0.7071.
    const float third[] = { 1.0f, 0.9238795f, 0.7071068f, 0.3826834f };
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR (AmbisonicEncoder::orderWeight (n, 3), third[n], 1e-7f);
    EXPECT_NEAR (AmbisonicEncoder::orderWeight (1, 1), 0.70710677f, 1e-7f);
}

TEST (AmbisonicEncoder, GainsAreWeightedHarmonics)
{
    EncoderFixture f;
    const auto dirs = randomDirections (numObjects, -90, 90, 3);
    for (int i = 0; i < numObjects; ++i)
    {
        f.positions[(size_t) i] = dirs[(size_t) i];
        // Object 5 stays inactive to check that its gains are all zero.
        f.active[i] = i != 5;
    }
    for (int order = 1; order <= 6; ++order)
    {
        f.update (order);
        EXPECT_EQ (f.encoder.numEncodedChannels(), (order + 1) * (order + 1));
        for (int i = 0; i < numObjects; ++i)
            for (int k = 0; k < 49; ++k)
            {
                // ACN index k belongs to degree floor(sqrt(k)): k = 8 is degree 2 and k = 9 is
                // degree 3; all 49 channels up to order 6 are checked, and those above the current
                // order must be zero.
                const int n = (int) std::sqrt ((float) k);
                const float expected = (! f.active[i] || n > order) ? 0.0f
                                                                    : AmbisonicEncoder::orderWeight (n, order) *
                        evalSH (k, dirs[(size_t) i].azimuth, dirs[(size_t) i].elevation);
                EXPECT_FLOAT_EQ (f.encoder.gains (i)[(size_t) k], expected);
            }
    }
}

TEST (AmbisonicEncoder, GainsFollowEveryMoveAndSilence)
{
    // Still objects keep their gains between blocks; a move, a silent block and a return at
    // the same direction must each give this block's encoding.
    EncoderFixture f;
    const auto expectEncoded = [&f] (int object, const SourcePosition& p, bool audible) {
        for (int k = 0; k < 16; ++k)
        {
            const int n = (int) std::sqrt ((float) k);
            const float expected =
                audible ? AmbisonicEncoder::orderWeight (n, 3) * evalSH (k, p.azimuth, p.elevation) : 0.0f;
            // Exact equality: gains after a move, a silence or a return must be recomputed for
            // this block, not carried over.
            EXPECT_EQ (f.encoder.gains (object)[(size_t) k], expected) << "acn " << k;
        }
    };

    const SourcePosition first { 0.4f, 0.2f, 0.5f }, moved { 0.4f, -0.3f, 0.5f };
    f.positions[0] = first;
    f.active[0] = true;
    f.update (3);
    // A second update at the same position checks that a still object keeps its gains.
    f.update (3);
    expectEncoded (0, first, true);

    f.positions[0] = moved;
    f.update (3);
    expectEncoded (0, moved, true);

    f.active[0] = false;
    f.update (3);
    expectEncoded (0, moved, false);

    f.active[0] = true;
    f.update (3);
    expectEncoded (0, moved, true);
}

TEST (AmbisonicEncoder, FirstOrderLeftAndThirdOrderZenith)
{
    EncoderFixture f;
    f.active[0] = true;
    f.positions[0] = { pi / 2, 0.0f, 0.5f };
    f.update (1);
    // Hard left (azimuth π/2): W is 1, ACN 1 is the order-1 weight 0.7071 times sin(π/2), and ACN
    // 2 and 3 are zero.
    const float foa[] = { 1.0f, 0.70710677f, 0.0f, 0.0f };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (f.encoder.gains (0)[(size_t) k], foa[k], 1e-6f);

    f.positions[0] = { 0.4f, pi / 2, 0.5f };
    f.update (3);
    for (int k = 0; k < 16; ++k)
    {
        // At the zenith only the m = 0 harmonics, ACN n(n+1) = 0, 2, 6 and 12, are non-zero, and
        // each equals its order-3 weight.
        const float expected = k == 0 ? 1.0f : k == 2 ? 0.9238795f : k == 6 ? 0.7071068f : k == 12 ? 0.3826834f : 0.0f;
        EXPECT_NEAR (f.encoder.gains (0)[(size_t) k], expected, 1e-5f) << k;
    }
}

TEST (AmbisonicEncoder, NearFieldCoefficientsFollowTheBilinearDesign)
{
    struct Case
    {
        int order;
        float metres;
        double rate;
    };
    const Case cases[] = {
        { 1, 1.0f, 48000 }, { 3, 10.0f, 48000 }, { 6, 0.5f, 44100 }, { 2, 0.02f, 96000 }, { 6, 0.05f, 8000 }
    };
    for (const auto& c : cases)
    {
        const auto k = AmbisonicEncoder::nearFieldCoefficients (c.order, c.metres, c.rate);
        // f1 is order · 343 / (2π·r), with r at least 0.05 m and f1 capped at a quarter of the
        // rate: order 1 at 1 m gives about 54.6 Hz.
        const double f1 = std::min (c.rate / 4, c.order * 343.0 / (2 * M_PI * std::max (c.metres, 0.05f)));
        const double f2 = std::min (c.rate / 4, c.order * 36.39343);
        // Prewarped bilinear constants, tan(π·f / rate).
        const double k1 = std::tan (M_PI * f1 / c.rate), k2 = std::tan (M_PI * f2 / c.rate);
        // H(z = 1) is the analogue DC gain K2 / K1; H(z = -1) is 1.
        EXPECT_NEAR ((k.b0 + k.b1) / (1.0 + k.a1), k2 / k1, 1e-4 * k2 / k1);
        EXPECT_NEAR ((k.b0 - k.b1) / (1.0 - k.a1), 1.0, 1e-5);
        EXPECT_NEAR (k.a1, (k1 - 1) / (k1 + 1), 1e-6);
    }

    // Distances below 5 cm are treated as 5 cm.
    const auto near = AmbisonicEncoder::nearFieldCoefficients (2, 0.01f, 48000);
    const auto limit = AmbisonicEncoder::nearFieldCoefficients (2, 0.05f, 48000);
    EXPECT_EQ (near.b0, limit.b0);
    EXPECT_EQ (near.a1, limit.a1);
}

TEST (AmbisonicEncoder, DistanceIsSmoothedAndFiltersRebuiltWhenItMoves)
{
    EncoderFixture f;
    f.active[0] = true;
    f.positions[0] = { 0, 0, 0.1f };
    // -1 means no filter has been built for the object yet.
    EXPECT_EQ (f.encoder.getFilterDistanceUsed (0), -1.0f);

    for (int block = 0; block < 200; ++block)
        f.update (3);
    // The smoothed distance tends to ten times the position's distance: 0.1 settles at 1.0 here,
    // and 1.0 heads to 10 below.
    EXPECT_NEAR (f.encoder.getFilterDistance (0), 1.0f, 1e-4f);

    f.positions[0].distance = 1.0f;
    float expected = f.encoder.getFilterDistance (0);
    float used = f.encoder.getFilterDistanceUsed (0);
    int rebuilds = 0;
    for (int block = 0; block < 80; ++block)
    {
        // Each update closes 15% of the remaining gap: from 1.0, the first step gives 1 + 0.15 · 9
        // = 2.35.
        expected += 0.15f * (10.0f - expected);
        f.update (3);
        EXPECT_NEAR (f.encoder.getFilterDistance (0), expected, 1e-4f);
        // Filters are rebuilt only once the smoothed distance drifts more than 0.01 from the
        // distance they were last built for.
        if (std::abs (expected - used) > 0.01f)
        {
            used = expected;
            ++rebuilds;
        }
        EXPECT_NEAR (f.encoder.getFilterDistanceUsed (0), used, 1e-4f);
        for (int order = 1; order <= 6; ++order)
        {
            const auto want =
                AmbisonicEncoder::nearFieldCoefficients (order, f.encoder.getFilterDistanceUsed (0), 48000);
            EXPECT_EQ (f.encoder.filterCoefficients (0, order).b0, want.b0);
            EXPECT_EQ (f.encoder.filterCoefficients (0, order).a1, want.a1);
        }
    }
    EXPECT_GT (rebuilds, 20);
    EXPECT_LT (rebuilds, 80); // settles: the last blocks move less than 1 cm

    // Inactive objects keep their distance state.
    f.active[0] = false;
    // An inactive object's smoothed distance must not move even when its position's distance
    // changes.
    const float before = f.encoder.getFilterDistance (0);
    f.positions[0].distance = 0.0f;
    f.update (3);
    EXPECT_EQ (f.encoder.getFilterDistance (0), before);
}

TEST (AmbisonicEncoder, PrepareForgetsDistances)
{
    EncoderFixture f;
    f.active[0] = true;
    f.positions[0].distance = 0.7f;
    f.update (2);
    EXPECT_GT (f.encoder.getFilterDistanceUsed (0), 0.0f);
    // prepare resets the smoothed distance to 0 and the used distance to -1.
    f.encoder.prepare ({ 48000.0, 512, 16 });
    EXPECT_EQ (f.encoder.getFilterDistance (0), 0.0f);
    EXPECT_EQ (f.encoder.getFilterDistanceUsed (0), -1.0f);
}

TEST (AmbisonicEncoder, RenderRampsGainsAndFiltersEachOrder)
{
    EncoderFixture f;
    f.active[0] = true;
    f.positions[0] = { 0.3f, 0.2f, 0.4f };
    const int n = 300; // longer than one internal chunk
    std::vector<float> signal ((size_t) n);
    // The 0.3 offset gives the signal DC content, where the near-field filters differ most from
    // unity.
    for (int j = 0; j < n; ++j)
        signal[(size_t) j] = std::sin (0.05f * (float) j) + 0.3f;

    f.update (2);
    const auto previous = f.encoder.gains (0);
    const AmbisonicEncoder::NearFieldCoefficients first[2] = { f.encoder.filterCoefficients (0, 1),
                                                               f.encoder.filterCoefficients (0, 2) };
    // This render leaves each order's filter state and the gains as they were after the first
    // block.
    renderObject0 (f.encoder, f.active, signal, 9);

    f.positions[0] = { -1.0f, 0.5f, 0.4f };
    f.update (2);
    const auto current = f.encoder.gains (0);
    const AmbisonicEncoder::NearFieldCoefficients second[2] = { f.encoder.filterCoefficients (0, 1),
                                                                f.encoder.filterCoefficients (0, 2) };
    ASSERT_NE (first[0].a1, second[0].a1); // the smoothed distance moved, so the filters changed
    // The second block's signal rises from half to one and a half of the first's.
    std::vector<float> rising ((size_t) n);
    for (int j = 0; j < n; ++j)
        rising[(size_t) j] = signal[(size_t) j] * (0.5f + (float) j / (float) (n - 1));
    const auto out = renderObject0 (f.encoder, f.active, rising, 9);

    // Replay both blocks through reference filters of orders 1 and 2.
    float state[2] {};
    // One-pole transposed direct form: y = b0·x + z, then z = b1·x − a1·y.
    auto run = [&] (int order, const AmbisonicEncoder::NearFieldCoefficients& k, float x) {
        float& z = state[order - 1];
        const float y = k.b0 * x + z;
        z = k.b1 * x - k.a1 * y;
        return y;
    };
    // Replays the first block so the reference state matches the encoder's state at the start of
    // the second block.
    for (int j = 0; j < n; ++j)
        for (int order = 1; order <= 2; ++order)
            run (order, first[order - 1], signal[(size_t) j]);

    for (int j = 0; j < n; ++j)
    {
        // Gains ramp linearly from the previous block's to this block's, with t = 0 at the first
        // sample and t = 1 at the last.
        const float t = (float) j / (float) (n - 1);
        const float c = rising[(size_t) j];
        auto gain = [&] (int k) { return previous[(size_t) k] + (current[(size_t) k] - previous[(size_t) k]) * t; };
        EXPECT_NEAR (out[0][(size_t) j], gain (0) * c, 1e-5f);
        const float y1 = run (1, second[0], c), y2 = run (2, second[1], c);
        // ACN 0 is unfiltered, ACN 1 to 3 pass through the order-1 filter and ACN 4 to 8 through
        // the order-2 filter.
        for (int k = 1; k < 9; ++k)
            EXPECT_NEAR (out[(size_t) k][(size_t) j], gain (k) * (k < 4 ? y1 : y2), 1e-4f) << "channel " << k;
    }
}

TEST (AmbisonicEncoder, EncodedObjectProjectsBackToItsDirection)
{
    EncoderFixture f;
    for (const auto& src : randomDirections (6, -70, 70, 5))
    {
        f.active[0] = true;
        f.positions[0] = src;
        f.update (6);

        // Beam pattern sum_n (2n + 1) w_n P_n(cos gamma) from the SN3D gains.
        float best = -1e9f;
        Vector3 bestDir;
        // A 2° grid with elevation kept within ±88°; the peak must fall within 3° of the source.
        for (float el = -88; el <= 88; el += 2)
            for (float az = -180; az < 180; az += 2)
            {
                float value = 0.0f;
                for (int k = 0; k < 49; ++k)
                {
                    const int n = (int) std::sqrt ((float) k);
                    value += (float) (2 * n + 1) * f.encoder.gains (0)[(size_t) k] * evalSH (k, deg (az), deg (el));
                }
                if (value > best)
                {
                    best = value;
                    bestDir = Vector3::fromAngles (deg (az), deg (el));
                }
            }
        EXPECT_GT (bestDir.dot (Vector3::fromAngles (src.azimuth, src.elevation)), std::cos (deg (3)));
    }
}

TEST (AmbisonicEncoder, FewerHostChannelsThanTheOrderNeeds)
{
    // Both fixtures encode the same object at order 3; a host with only 4 channels must get the
    // same first four channels as one with all 16.
    EncoderFixture narrow, wide;
    for (auto* f : { &narrow, &wide })
    {
        f->active[0] = true;
        f->positions[0] = { 0.3f, 0.2f, 0.4f };
        f->update (3);
    }
    const std::vector<float> signal (64, 1.0f);
    const auto few = renderObject0 (narrow.encoder, narrow.active, signal, 4);
    const auto all = renderObject0 (wide.encoder, wide.active, signal, 16);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (few[k], all[k]);
}
