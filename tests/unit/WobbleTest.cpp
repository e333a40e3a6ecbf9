/*
 * Tests the Wobble delay modulator from four angles. They cover how the morph value splits weight
 * over its four oscillators, and how far a full amount swings a base delay. They check the
 * per-sample sine mix against a hand computation and the 50 ms ramp of the amount. The last test
 * runs two Wobble objects side by side to check that modulateBlock gives bit-identical delays and
 * phases to calling nextAmount and modulate per sample.
 */
#include "engine/Wobble.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Sample rate shared by every test here.
constexpr double rate = 48000.0;

TEST (Wobble, MorphShiftsWeightFromSlowToFastOscillators)
{
    // Morph 0, 50 and 100 with the expected weights; the list at 100 is the list at 0 reversed,
    // and each list sums to 1.
    const std::pair<float, std::array<float, 4>> cases[] = {
        { 0.0f, { 0.3f, 0.55f, 0.1f, 0.05f } },
        { 50.0f, { 0.2f, 0.3f, 0.2f, 0.3f } },
        { 100.0f, { 0.1f, 0.05f, 0.3f, 0.55f } },
    };
    for (const auto& [morph, expected] : cases)
    {
        const auto w = Wobble::weightsFor (morph);
        float sum = 0.0f;
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (w[k], expected[k], 1.0e-6f) << morph << " " << k;
            sum += w[k];
        }
        EXPECT_NEAR (sum, 1.0f, 1.0e-6f);
    }
}

TEST (Wobble, FullAmountSwingsBaseDelayWithinPointSixPercent)
{
    Wobble wobble;
    wobble.prepare ({ rate, 512, 2 });
    wobble.setBlockValues (1.0f, 0.0f);

    const float base = 24000.0f;
    float lo = base, hi = base;
    // Two seconds of samples, tracking the lowest and highest modulated delay.
    for (int n = 0; n < (int) rate * 2; ++n)
    {
        const float d = wobble.modulate (base, 1.0f);
        lo = std::min (lo, d);
        hi = std::max (hi, d);
    }
    // ±0.6 % of 24000 is 23856 to 24144; the swing must also span more than 144 samples.
    EXPECT_LE (hi, base * 1.006f);
    EXPECT_GE (lo, base * 0.994f);
    EXPECT_GT (hi - lo, base * 0.006f); // the oscillators reach a good part of the range

    // Each step advances each phase by rate / sampleRate; the modulation is the weighted sine mix.
    Wobble fresh;
    fresh.prepare ({ rate, 512, 2 });
    fresh.setBlockValues (1.0f, 30.0f);
    const auto weights = Wobble::weightsFor (30.0f);
    // The expected value for call n uses phase ratesHz[k] × n / rate, so each call advances the
    // phases before it reads them. Amount 0.5 halves the depth to 0.3 %.
    for (int n = 1; n <= 1000; ++n)
    {
        const float d = fresh.modulate (base, 0.5f);
        double mix = 0.0;
        for (size_t k = 0; k < 4; ++k)
            mix += weights[k] * std::sin (2.0 * 3.14159265358979 * std::fmod (Wobble::ratesHz[k] * n / rate, 1.0));
        ASSERT_NEAR (d, base * (1.0 + 0.5 * 0.006 * mix), 2.0e-3) << n;
    }
    // After 1000 calls the test expects oscillator 0 at 1.5 Hz: 1.5 × 1000 / 48000 = 0.03125.
    EXPECT_NEAR (fresh.getPhases()[0], std::fmod (1.5 * 1000 / rate, 1.0), 1.0e-5);
}

TEST (Wobble, AmountRampsOver50Milliseconds)
{
    Wobble wobble;
    wobble.prepare ({ rate, 512, 2 });
    // Right after prepare the amount is 0, with no ramp pending.
    EXPECT_FLOAT_EQ (wobble.nextAmount(), 0.0f);

    wobble.setBlockValues (0.8f, 0.0f);
    // 0.05 s at 48 kHz is 2400 samples. After 2399 steps the amount is still below 0.8, and the
    // 2400th step lands exactly on it.
    const int ramp = (int) (rate * 0.05);
    float w = 0.0f;
    for (int n = 0; n < ramp - 1; ++n)
        w = wobble.nextAmount();
    EXPECT_LT (w, 0.8f);
    EXPECT_FLOAT_EQ (wobble.nextAmount(), 0.8f);

    wobble.setBlockValues (0.0f, 0.0f);
    // Snapping skips the ramp, so the very next amount is already the new target of 0.
    wobble.snapAmountToTarget();
    EXPECT_FLOAT_EQ (wobble.nextAmount(), 0.0f);
}

// The block form against the per-sample calls it stands for, through the wobble switched on,
// held, switched off (the amount ramps down to 0 and stays) and held off: the same delays to
// the bit, and the phases hold while the amount is 0.
TEST (Wobble, BlockModulationMatchesThePerSampleCalls)
{
    Wobble bySample, byBlock;
    for (auto* w : { &bySample, &byBlock })
        w->prepare ({ rate, 512, 2 });

    // Five blocks at amount 0.7 and then six at 0, all at morph 40; the zero blocks cover both the
    // ramp down and a stretch held at 0.
    const float targets[] = { 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (size_t b = 0; b < std::size (targets); ++b)
    {
        for (auto* w : { &bySample, &byBlock })
            w->setBlockValues (targets[b], 40.0f);

        std::vector<float> expected (512), actual (512);
        for (size_t n = 0; n < expected.size(); ++n)
        {
            // The base delay changes every sample, so a sample landing at the wrong index would
            // show up.
            const float base = 20000.0f + (float) (b * 512 + n);
            const float amount = bySample.nextAmount();
            // At amount 0 the per-sample reference skips modulate, leaving the base and the phases
            // untouched; the block form must match that.
            expected[n] = amount > 0.0f ? bySample.modulate (base, amount) : base;
            actual[n] = base;
        }
        byBlock.modulateBlock (actual.data(), (int) actual.size());
        for (size_t n = 0; n < expected.size(); ++n)
            ASSERT_EQ (actual[n], expected[n]) << b << " " << n;
        EXPECT_EQ (byBlock.getPhases(), bySample.getPhases()) << b;
    }
}
} // namespace
