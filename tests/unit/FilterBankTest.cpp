/*
 * Tests for FilterBank, the tone low-pass/high-pass pair and the per-object air-absorption
 * low-pass. The tone coefficients are compared with closed-form second-order designs. The tests
 * also check how smoothed settings glide towards a target and stop redesigning, that redesigns
 * stay in place without heap use, that bypass passes signal through, that a jump requested from
 * another thread is taken whole, and that designs stay stable below Nyquist. The usual order is
 * prepare, then per block updateDesign; a requestJump takes effect at the next updateDesign or
 * takeRequestedJump.
 */
#include "engine/FilterBank.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Normalised b0, b1, b2, a1, a2 of the closed-form second-order designs.
std::array<double, 5> lowPassClosedForm (double f, double q)
{
    // n is 1/tan(pi f / fs); at f = 12000 Hz and 48 kHz the angle is pi/4, so n = 1, and with q =
    // 0.707, c1 = 1 / (1 + 1.414 + 1) ≈ 0.293.
    const double n = 1.0 / std::tan (pi * f / rate);
    // c1 divides by the a0 term, so the returned set is normalised to a0 = 1 and a0 is left out.
    const double c1 = 1.0 / (1.0 + n / q + n * n);
    return { c1, 2.0 * c1, c1, 2.0 * c1 * (1.0 - n * n), c1 * (1.0 - n / q + n * n) };
}

std::array<double, 5> highPassClosedForm (double f, double q)
{
    // The high-pass uses tan rather than its reciprocal, which flips the sign of b1 and makes a1
    // come out as 2 c1 (n² - 1).
    const double n = std::tan (pi * f / rate);
    const double c1 = 1.0 / (1.0 + n / q + n * n);
    return { c1, -2.0 * c1, c1, 2.0 * c1 * (n * n - 1.0), c1 * (1.0 - n / q + n * n) };
}

void expectCoefficients (const FilterBank::Coefficients& c, const std::array<double, 5>& expected)
{
    // An ASSERT failure here ends only this helper; the caller's loop goes on to the next case.
    ASSERT_EQ (c.coefficients.size(), 5);
    // The tolerance is relative, 2e-5 of the expected value's magnitude, with a floor of 1, so
    // coefficients near zero get an absolute bound of 2e-5.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (c.coefficients[k], expected[(size_t) k], 2.0e-5 * std::max (1.0, std::abs (expected[(size_t) k])))
            << k;
}

struct FilterBankTest : ::testing::Test
{
    FilterBank bank;
    // 48 kHz, blocks of at most 512 samples, 2 channels.
    void SetUp() override { bank.prepare ({ rate, 512, 2 }); }

    // Jump to the settings so a single block designs them exactly.
    void designExactly (const FilterBank::Settings& s)
    {
        // The jump sets the smoothed settings straight to s, so the following design lands on s
        // rather than 30 % of the way there.
        bank.requestJump (s);
        bank.updateDesign (s, true, 512);
    }
};

TEST_F (FilterBankTest, CoefficientsMatchClosedForms)
{
    const FilterBank::Settings cases[] = {
        { 5000.0f, 50.0f, 0.707f, 0.707f },
        { 1000.0f, 300.0f, 4.0f, 0.3f },
        { 18000.0f, 20.0f, 0.1f, 8.0f },
    };
    for (const auto& s : cases)
    {
        designExactly (s);
        expectCoefficients (bank.lowPassCoefficients(), lowPassClosedForm (s.lowPassHz, s.lowPassQ));
        expectCoefficients (bank.highPassCoefficients(), highPassClosedForm (s.highPassHz, s.highPassQ));
    }
}

TEST_F (FilterBankTest, SettingsApproachParametersGeometricallyAndStopRedesigning)
{
    const FilterBank::Settings target { 1000.0f, 200.0f, 2.0f, 1.0f };
    // With no jump, one block moves 30 %: the low-pass goes 20000 → 20000 - 0.3 × 19000 = 14300
    // Hz, and the high-pass goes 20 → 74 Hz.
    bank.updateDesign (target, true, 512);
    // 30 % of the way from the initial (20000, 20, 0.707, 0.707).
    EXPECT_NEAR (bank.getSmoothedSettings().lowPassHz, 20000.0f + (1000.0f - 20000.0f) * 0.3f, 0.01f);
    EXPECT_NEAR (bank.getSmoothedSettings().highPassHz, 20.0f + 180.0f * 0.3f, 1.0e-3f);
    // The first block designs at the smoothed settings.
    EXPECT_EQ (bank.getLastDesignedSettings().lowPassHz, bank.getSmoothedSettings().lowPassHz);

    // Designs are written in place: a redesign shows as new coefficient values in the same
    // storage.
    const auto valuesOf = [] (const FilterBank::Coefficients& c) {
        return std::vector<float> (c.coefficients.begin(), c.coefficients.end());
    };
    // Kept so that after 200 blocks the same storage can be required.
    const auto* storage = bank.lowPassCoefficients().getRawCoefficients();
    auto designed = valuesOf (bank.lowPassCoefficients());
    int redesigns = 0;
    for (int block = 0; block < 200; ++block)
    {
        bank.updateDesign (target, true, 512);
        const auto values = valuesOf (bank.lowPassCoefficients());
        // An exact vector comparison counts every block whose low-pass coefficients changed at
        // all.
        if (values != designed)
            ++redesigns;
        designed = values;
    }
    EXPECT_NEAR (bank.getSmoothedSettings().lowPassHz, 1000.0f, 0.05f);
    EXPECT_GT (redesigns, 10);
    // 0.7^200 leaves no visible distance, so a count below 60 means redesigning stopped once the
    // glide was close enough.
    EXPECT_LT (redesigns, 60); // converged: later blocks keep the same coefficients
    EXPECT_EQ (bank.lowPassCoefficients().getRawCoefficients(), storage);

    const auto settled = valuesOf (bank.lowPassCoefficients());
    const auto settledHighPass = valuesOf (bank.highPassCoefficients());
    // One more block at the target must change neither filter.
    bank.updateDesign (target, true, 512);
    EXPECT_EQ (valuesOf (bank.lowPassCoefficients()), settled);
    EXPECT_EQ (valuesOf (bank.highPassCoefficients()), settledHighPass);
}

// A cutoff gliding block after block redesigns the tone and air filters without touching the
// heap.
TEST_F (FilterBankTest, GlidingDesignsNeverAllocate)
{
    // Turns the air filters on, so the stepAirTowards designs are included in the allocation
    // count.
    bank.setAirEnabled (true);
    AllocationCounter allocations;
    for (int block = 0; block < 100; ++block)
    {
        const float phase = 0.1f * (float) block;
        // The low-pass sweeps 500–3500 Hz and the high-pass 20–180 Hz, so nearly every block needs
        // a new design.
        bank.updateDesign ({ 2000.0f + 1500.0f * std::sin (phase), 100.0f + 80.0f * std::cos (phase), 0.8f, 1.2f },
                           true, 512);
        for (int i = 0; i < FilterBank::numObjects; ++i)
            bank.stepAirTowards (i, 0.5f + 0.5f * std::sin (phase + (float) i), 512);
    }
    EXPECT_EQ (allocations.count(), 0u);
    // Shows the glide really moved the high-pass off its initial 20 Hz.
    EXPECT_GT (bank.getLastDesignedSettings().highPassHz, 20.0f);
}

TEST_F (FilterBankTest, ASteadySettingGetsTheSameDesignHoweverItWasReached)
{
    // From the start values and from a jump elsewhere: both glides end on the exact design.
    const FilterBank::Settings target { 14000.0f, 60.0f, 0.71f, 0.71f };
    FilterBank other;
    other.prepare ({ rate, 512, 2 });
    // This bank starts from a jump far from the target, and the fixture's bank starts from the
    // defaults.
    other.requestJump ({ 900.0f, 400.0f, 3.0f, 0.2f });
    for (int block = 0; block < 300; ++block)
    {
        bank.updateDesign (target, true, 512);
        other.updateDesign (target, true, 512);
    }
    for (const auto* b : { &bank, &other })
    {
        // Exact equality: both glides end on the target value itself.
        EXPECT_EQ (b->getLastDesignedSettings().lowPassHz, target.lowPassHz);
        EXPECT_EQ (b->getLastDesignedSettings().highPassQ, target.highPassQ);
        expectCoefficients (b->lowPassCoefficients(), lowPassClosedForm (target.lowPassHz, target.lowPassQ));
        expectCoefficients (b->highPassCoefficients(), highPassClosedForm (target.highPassHz, target.highPassQ));
    }
}

TEST_F (FilterBankTest, BypassPassesSignalButDesignsContinue)
{
    const FilterBank::Settings s { 200.0f, 20.0f, 0.707f, 0.707f };
    bank.updateDesign (s, false, 512);
    EXPECT_TRUE (bank.isBypassed());
    EXPECT_FLOAT_EQ (bank.processObject (0, 0.75f), 0.75f);
    EXPECT_FLOAT_EQ (bank.processFeedback (-0.5f), -0.5f);
    EXPECT_GT (bank.getLastDesignedSettings().lowPassHz, 0.0f);

    // Enabled, a step through the low-pass starts at b0 x input.
    bank.updateDesign (s, true, 512);
    const float b0 = bank.lowPassCoefficients().coefficients[0];
    const float hb0 = bank.highPassCoefficients().coefficients[0];
    // For a unit first input with zero state, the chained low-pass and high-pass each output their
    // b0, so the product is b0 × hb0.
    EXPECT_NEAR (bank.processObject (1, 1.0f), b0 * hb0, 1.0e-7f);
}

TEST_F (FilterBankTest, JumpSetsSmoothedSettingsAndForcesRedesign)
{
    bank.updateDesign ({ 5000.0f, 50.0f, 0.707f, 0.707f }, true, 512);
    // A jump after an ordinary glide block overrides the glide; the smoothed values equal the
    // request at once.
    bank.requestJump ({ 800.0f, 120.0f, 1.5f, 0.9f });
    bank.updateDesign ({ 800.0f, 120.0f, 1.5f, 0.9f }, true, 512);
    EXPECT_FLOAT_EQ (bank.getSmoothedSettings().lowPassHz, 800.0f);
    EXPECT_FLOAT_EQ (bank.getLastDesignedSettings().highPassQ, 0.9f);
    expectCoefficients (bank.lowPassCoefficients(), lowPassClosedForm (800.0, 1.5));
}

// Two preset loads' settings requested as fast as one thread can while the audio side takes
// them: every jump taken is one of the two whole, never some values of each, and none is taken twice.
TEST_F (FilterBankTest, AJumpIsTakenWholeWhileTheNextIsRequested)
{
    const FilterBank::Settings a { 800.0f, 120.0f, 1.5f, 0.9f }, b { 9000.0f, 40.0f, 0.6f, 2.0f };
    const auto isWhole = [] (const FilterBank::Settings& s, const FilterBank::Settings& from) {
        return s.lowPassHz == from.lowPassHz && s.highPassHz == from.highPassHz && s.lowPassQ == from.lowPassQ &&
            s.highPassQ == from.highPassQ;
    };
    // Requests alternate a, b, a, …, so the last one (n = 199999, odd) is b.
    constexpr int requests = 200000;
    std::atomic<bool> done { false };
    std::thread loader ([&] {
        for (int n = 0; n < requests; ++n)
            bank.requestJump (n % 2 == 0 ? a : b);
        done = true;
    });

    // This thread plays the audio side: takeRequestedJump returns false when nothing new is
    // waiting, and such polls are skipped.
    while (! done.load())
    {
        if (! bank.takeRequestedJump())
            continue;
        const auto& s = bank.getSmoothedSettings();
        ASSERT_TRUE (isWhole (s, a) || isWhole (s, b))
            << s.lowPassHz << " " << s.highPassHz << " " << s.lowPassQ << " " << s.highPassQ;
    }
    loader.join();

    // The last request is b; once it is taken there is nothing more to take.
    bank.takeRequestedJump();
    // After the join, any request still waiting has been taken, so the smoothed settings must be
    // exactly b.
    EXPECT_TRUE (isWhole (bank.getSmoothedSettings(), b));
    // A request already taken is not taken a second time.
    EXPECT_FALSE (bank.takeRequestedJump());
}

TEST (FilterBankLowRates, DesignsStayBelowNyquist)
{
    // At 32 kHz a 20 kHz setting lies above Nyquist; the design is held just below it.
    FilterBank bank;
    // Nyquist here is 16 kHz, below both 20 kHz settings.
    bank.prepare ({ 32000.0, 512, 2 });
    const FilterBank::Settings s { 20000.0f, 20000.0f, 0.707f, 0.707f };
    bank.requestJump (s);
    bank.updateDesign (s, true, 512);
    for (const auto* c : { &bank.lowPassCoefficients(), &bank.highPassCoefficients(), &bank.airCoefficients (0) })
    {
        const float a1 = c->coefficients[3], a2 = c->coefficients[4];
        // |a2| < 1 and |a1| < 1 + a2 form the stability triangle for a second-order denominator.
        EXPECT_LT (std::abs (a2), 1.0f); // poles inside the unit circle
        EXPECT_LT (std::abs (a1), 1.0f + a2);
    }
    float y = 0.0f;
    // The impulse response must decay to below 1e-6 within 10000 samples, which a pole on or
    // outside the unit circle would not do.
    for (int n = 0; n < 10000; ++n)
        y = bank.processObject (0, n == 0 ? 1.0f : 0.0f);
    EXPECT_LT (std::abs (y), 1.0e-6f);
}

TEST (FilterBankAir, CutoffTargetFallsWithDistance)
{
    // The target follows 20000 · exp(-3.1 d²) Hz; at d = 2 that formula gives about 0.08 Hz, yet
    // the expected target is 500 Hz.
    const std::pair<float, float> cases[] = {
        { 0.0f, 20000.0f },
        { 0.5f, 20000.0f * std::exp (-3.1f * 0.25f) },
        { 1.0f, 20000.0f * std::exp (-3.1f) },
        { 2.0f, 500.0f },
    };
    for (const auto& [d, hz] : cases)
        EXPECT_NEAR (FilterBank::airTargetHz (d), hz, 0.01f) << d;
    // 20000 · exp(-0.775) ≈ 20000 × 0.4607 ≈ 9214 Hz.
    EXPECT_NEAR (FilterBank::airTargetHz (0.5f), 9214.0f, 1.0f);
    EXPECT_NEAR (FilterBank::airTargetHz (1.0f), 901.0f, 1.0f);
}

TEST_F (FilterBankTest, AirStepsTwentyPercentAndDesignsInPlace)
{
    const auto* before = &bank.airCoefficients (2);
    bank.stepAirTowards (2, 1.0f, 512);
    // One step covers 20 % of the way: 20000 + 0.2 × (901 - 20000) ≈ 16180 Hz.
    const float expected = 20000.0f + 0.2f * (FilterBank::airTargetHz (1.0f) - 20000.0f);
    EXPECT_NEAR (bank.getAirCutoff (2), expected, 0.01f);
    // Same address: the design is written into the existing object.
    EXPECT_EQ (&bank.airCoefficients (2), before);
    expectCoefficients (bank.airCoefficients (2), lowPassClosedForm (expected, FilterBank::butterworthQ));
    // Stepping object 2 leaves object 3 at the 20 kHz default.
    EXPECT_FLOAT_EQ (bank.getAirCutoff (3), 20000.0f);

    bank.restoreDefaultAir (2);
    expectCoefficients (bank.airCoefficients (2), lowPassClosedForm (20000.0, FilterBank::butterworthQ));

    // The air filter runs only while the air switch is on.
    bank.stepAirTowards (2, 1.0f, 512);
    // With air off, this path returns the input unchanged, and object 2's air state is left
    // untouched.
    EXPECT_FLOAT_EQ (bank.processObject (2, 1.0f), 1.0f);
    bank.setAirEnabled (true);
    // With the state still zero, the first output for a unit input is the air filter's b0.
    EXPECT_NEAR (bank.processObject (2, 1.0f), bank.airCoefficients (2).coefficients[0], 1.0e-7f);
}
} // namespace
