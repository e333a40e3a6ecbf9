#include "engine/DelayEngine.h"
#include "dsp/DistanceGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct BaseDelayCase
{
    bool tempoSync;
    float noteDivision;
    int syncMode;
    float delayTime;
    std::optional<double> bpm;
    float expectedMs;
};

TEST (DelayEngineBaseDelay, FollowsDelayTimeOrHostTempo)
{
    const BaseDelayCase cases[] = {
        { false, 4.0f, 0, 250.0f, 120.0, 250.0f },        // free time ignores the tempo
        { true, 4.0f, 0, 250.0f, 120.0, 500.0f },         // quarter note at 120 bpm
        { true, 4.0f, 1, 250.0f, 120.0, 750.0f },         // dotted
        { true, 4.0f, 2, 250.0f, 120.0, 1000.0f / 3.0f }, // triplet
        { true, 4.0f, 0, 250.0f, std::nullopt, 500.0f },  // no tempo from the host
        { true, 16.0f, 1, 250.0f, std::nullopt, 500.0f }, // no tempo: the note value does not matter
        { true, 0.5f, 0, 250.0f, 120.0, 0.0f },           // 1/32 truncates to zero sixteenths
        { true, 1.5f, 0, 250.0f, 120.0, 125.0f },         // the half is dropped
        { true, 4.0f, 0, 250.0f, 0.0, 500.0f },           // a non-positive tempo reads as 120
        { true, 2.0f, 0, 250.0f, 90.0, 333.33334f },
        { true, 4.0f, 0, 250.0f, std::numeric_limits<double>::quiet_NaN(), 500.0f }, // a broken tempo reads as 120
        { true, 4.0f, 0, 250.0f, std::numeric_limits<double>::infinity(), 500.0f },
        { true, 16.0f, 0, 250.0f, std::numeric_limits<double>::denorm_min(),
          24000.0f }, // capped at the lines' capacity
    };

    for (const auto& c : cases)
    {
        DelayEngine::DelaySettings s;
        s.tempoSync = c.tempoSync;
        s.noteDivision = c.noteDivision;
        s.syncMode = c.syncMode;
        s.delayTimeMs = c.delayTime;
        EXPECT_FLOAT_EQ (DelayEngine::baseDelayMs (s, c.bpm), c.expectedMs)
            << "sync " << c.tempoSync << " division " << c.noteDivision << " mode " << c.syncMode;
    }
}

TEST (DelayEngineClip, IdentityInsideKneeAndBoundedAbove)
{
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.0f },
        { 0.5f, 0.5f },
        { 0.8f, 0.8f },
        { -0.8f, -0.8f },
        { 1.0f, 0.8f + 0.2f / 1.04f },
        { 1.8f, 1.3f },
        { -1.8f, -1.3f },
        { 3.0f, 0.8f + 2.2f / (2.2f * 2.2f + 1.0f) },
    };
    for (const auto& [in, out] : cases)
        EXPECT_NEAR (softClip (in), out, 1.0e-6f) << in;

    for (float v = 0.0f; v < 50.0f; v += 0.01f)
        ASSERT_LE (softClip (v), 1.3f + 1.0e-6f) << v;
}

TEST (DelayEngineDistanceGain, MatchesCurve)
{
    EXPECT_FLOAT_EQ (distanceGain (0.0f), 4.0f);
    EXPECT_FLOAT_EQ (distanceGain (0.5f), 1.0f / 2.25f);
    EXPECT_FLOAT_EQ (distanceGain (1.0f), 1.0f / 4.25f);
    EXPECT_FLOAT_EQ (distanceGain (-1.0f), 10.0f); // floor of the denominator
}

struct PreparedEngine : ::testing::Test
{
    DelayEngine engine;
    void SetUp() override { engine.prepare ({ rate, 512, 2 }); }

    // One sample of the per-sample sequence without any object reads.
    void step (float x, float feedback = 0.0f, float tapCount = 1.0f, float baseDelay = 100.0f)
    {
        engine.write (x, x, 1.0f, feedback);
        engine.processFeedbackSample (tapCount, baseDelay, feedback);
    }
};

TEST_F (PreparedEngine, InputChannelSelectsLine)
{
    engine.write (0.5f, -0.25f, 1.0f, 0.0f);
    for (int n = 0; n < 9; ++n)
        engine.write (0.0f, 0.0f, 1.0f, 0.0f);

    // The frame written 9 samples ago; object 0 with base delay 9 sits exactly on it.
    EXPECT_FLOAT_EQ (engine.readTapSample (0, 9.0f, 0.0f, DelayEngine::leftOnly), 0.98f * 0.5f);
    EXPECT_FLOAT_EQ (engine.readTapSample (0, 9.0f, 0.0f, DelayEngine::rightOnly), 0.98f * -0.25f);
    EXPECT_FLOAT_EQ (engine.readTapSample (0, 9.0f, 0.0f, DelayEngine::leftAndRight), 0.98f * 0.125f);
    // Object 2 reads three base delays back.
    EXPECT_FLOAT_EQ (engine.readTapSample (2, 3.0f, 0.0f, DelayEngine::leftOnly), 0.98f * 0.5f);
}

TEST_F (PreparedEngine, ObjectSampleIsTheTapThroughThePitchShifter)
{
    // Untransposed, the shifter passes the tap delayed by its frame length less one sample and
    // the line adds one more, a whole frame in all; the tap itself (delay 1) sees the impulse
    // one sample after it is written.
    constexpr int lag = DelayEngine::tapLatencySamples;
    static_assert (lag == 2048);
    std::vector<float> out;
    for (int n = 0; n <= lag + 2; ++n)
    {
        engine.write (n == 0 ? 0.5f : 0.0f, 0.0f, 1.0f, 0.0f);
        out.push_back (engine.readObjectSample (0, 1.0f, 0.0f, DelayEngine::leftOnly, 0.0f));
    }
    EXPECT_FLOAT_EQ (out[(size_t) lag + 1], 0.98f * 0.5f);
    EXPECT_FLOAT_EQ (out[(size_t) lag], 0.0f);
    EXPECT_FLOAT_EQ (out[(size_t) lag + 2], 0.0f);
    EXPECT_NEAR (engine.tap (0).peak, 0.49f, 1.0e-6f);

    // A soft reset empties the shifter along with the lines.
    engine.write (0.5f, 0.5f, 1.0f, 0.0f);
    engine.readObjectSample (0, 1.0f, 0.0f, DelayEngine::leftOnly, 0.0f);
    engine.clearForSoftReset ({});
    for (int n = 0; n <= lag + 1; ++n)
        ASSERT_FLOAT_EQ (engine.readObjectSample (0, 1.0f, 0.0f, DelayEngine::leftOnly, 0.0f), 0.0f) << n;
}

TEST_F (PreparedEngine, FractionalDelayInterpolatesCatmullRom)
{
    const float ramp[] = { 0.1f, 0.2f, 0.4f, 0.3f };
    for (float v : ramp)
        engine.write (v, v, 1.0f, 0.0f);

    // Delay 1.5 lies between 0.4 (delay 1) and 0.2 (delay 2), with 0.3 and 0.1 as outer points.
    const float expected = DelayEngine::catmullRom (0.98f * 0.3f, 0.98f * 0.4f, 0.98f * 0.2f, 0.98f * 0.1f, 0.5f);
    EXPECT_FLOAT_EQ (engine.readTapSample (0, 1.5f, 0.0f, DelayEngine::leftOnly), expected);
    EXPECT_FLOAT_EQ (DelayEngine::catmullRom (1.0f, 2.0f, 3.0f, 4.0f, 0.25f), 2.25f); // exact on lines
}

TEST_F (PreparedEngine, FractionalReadsKeepTheirPrecisionLateInTheLine)
{
    // A ramp is reproduced exactly by the cubic; near the end of the line the fraction must
    // still count, not be rounded to the resolution of a float index.
    const int writes = engine.lineSize() - 100;
    const auto value = [] (int n) { return 0.5f * (float) (n % 4096) / 4096.0f; };
    for (int n = 0; n < writes; ++n)
        engine.write (value (n), value (n), 1.0f, 0.0f);

    const int newest = writes - 1;
    for (float delay : { 10.3f, 20.75f, 33.1f })
    {
        const int whole = (int) delay;
        const float a = 0.98f * value (newest - whole), b = 0.98f * value (newest - whole - 1);
        const float expected = a + (b - a) * (delay - (float) whole);
        EXPECT_NEAR (engine.readTapSample (0, delay, 0.0f, DelayEngine::leftOnly), expected, 2.0e-7f) << delay;
    }
}

TEST_F (PreparedEngine, EnableFadeTakes64Samples)
{
    engine.setFadeTarget (3, true);
    for (int n = 1; n < 64; ++n)
        ASSERT_NEAR (engine.stepFade (3), n / 64.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (engine.stepFade (3), 1.0f);
    EXPECT_FLOAT_EQ (engine.stepFade (3), 1.0f);

    engine.setFadeTarget (3, false);
    EXPECT_TRUE (engine.isAudible (3));
    for (int n = 0; n < 64; ++n)
        engine.stepFade (3);
    EXPECT_FLOAT_EQ (engine.tap (3).fade, 0.0f);
    EXPECT_FALSE (engine.isAudible (3));
}

TEST_F (PreparedEngine, FeedbackWithoutAmountDecaysAndRegeneratesWithIt)
{
    // The impulse reaches the feedback tap after 100 samples and enters the one-pole state.
    step (0.5f);
    for (int n = 1; n <= 100; ++n)
        step (0.0f);
    EXPECT_NEAR (engine.getFeedbackState(), 0.3f * 0.49f, 1.0e-6f);
    for (int n = 0; n < 200; ++n)
        step (0.0f);
    EXPECT_LT (std::abs (engine.getFeedbackState()), 1.0e-20f);

    // With feedback, the next write carries feedbackState x amount back into the lines.
    DelayEngine regenerating;
    regenerating.prepare ({ rate, 512, 2 });
    regenerating.write (0.5f, 0.5f, 1.0f, 0.5f);
    regenerating.processFeedbackSample (1.0f, 100.0f, 0.5f);
    for (int n = 1; n < 101; ++n)
    {
        regenerating.write (0.0f, 0.0f, 1.0f, 0.5f);
        regenerating.processFeedbackSample (1.0f, 100.0f, 0.5f);
    }
    const float state = regenerating.getFeedbackState();
    const float boosted = 0.49f * (1.0f + 0.25f * 0.2f);
    EXPECT_NEAR (state, 0.3f * boosted, 1.0e-6f);
    regenerating.write (0.0f, 0.0f, 1.0f, 0.5f);
    regenerating.write (0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR (regenerating.readTapSample (0, 1.0f, 0.0f, DelayEngine::leftOnly), softClip (0.98f * state * 0.5f),
                 1.0e-6f);
}

TEST_F (PreparedEngine, TapCrossfadeMovesFeedbackTapOver1024Samples)
{
    // The last object was the third (tap count 3) and is now the first: the feedback tap moves
    // from 300 to 100 samples, blending by the crossfade position.
    engine.startTapCrossfade (3.0f);
    step (0.5f, 0.0f, 1.0f);
    for (int n = 1; n < 100; ++n)
        step (0.0f, 0.0f, 1.0f);
    step (0.0f, 0.0f, 1.0f);
    EXPECT_NEAR (engine.getFeedbackState(), 0.3f * 0.49f * (100.0f / 1024.0f), 1.0e-6f);

    for (int n = 101; n < 300; ++n)
        step (0.0f, 0.0f, 1.0f);
    const float before = engine.getFeedbackState();
    step (0.0f, 0.0f, 1.0f);
    EXPECT_NEAR (engine.getFeedbackState() - before, 0.3f * (0.49f * (1.0f - 300.0f / 1024.0f) - before), 1.0e-6f);

    for (int n = 301; n < 1024; ++n)
        step (0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (engine.getTapCrossfade(), 1.0f);
}

TEST_F (PreparedEngine, DopplerLowersRecedingAndIsBounded)
{
    constexpr double block = 512.0 / rate;

    // Stationary at the reference position: no pitch.
    engine.updateDoppler (0, 0.0f, 0.0f, 0.5f, 1.0f, block);
    EXPECT_FALSE (engine.tap (0).moved);
    EXPECT_FLOAT_EQ (engine.tap (0).targetSemitones, 0.0f);

    // Receding (distance grows): velocity positive, pitch lowered.
    engine.updateDoppler (1, 0.0f, 0.0f, 0.6f, 1.0f, block);
    EXPECT_TRUE (engine.tap (1).moved);
    EXPECT_GT (engine.tap (1).velocity, 0.0f);
    EXPECT_LT (engine.tap (1).targetSemitones, 0.0f);
    EXPECT_LT (engine.tap (1).dopplerSemitones, 0.0f);

    // Approaching raises it.
    engine.updateDoppler (2, 0.0f, 0.0f, 0.4f, 1.0f, block);
    EXPECT_GT (engine.tap (2).targetSemitones, 0.0f);

    // Extreme speeds stay within an octave either way.
    for (float v : { -1.0e6f, -50.0f, 50.0f, 1.0e6f })
    {
        const float s = DelayEngine::dopplerSemitonesFor (v, 100.0f);
        EXPECT_GE (s, -12.0f);
        EXPECT_LE (s, 12.0f);
    }
    EXPECT_FLOAT_EQ (DelayEngine::dopplerSemitonesFor (-400.0f, 1.0f), -12.0f); // x <= 1
    EXPECT_NEAR (DelayEngine::dopplerSemitonesFor (343.0f, 1.0f), -12.0f, 1.0e-5f);
}

TEST_F (PreparedEngine, DopplerDriftRaisesDelayOfRecedingObjectAndSmallAmountClearsIt)
{
    constexpr double block = 512.0 / rate;
    for (int b = 1; b <= 4; ++b)
        engine.updateDoppler (0, 0.0f, 0.0f, 0.5f + 0.05f * (float) b, 1.0f, block);
    for (int n = 0; n < 512; ++n)
        engine.readTapSample (0, 100.0f, (float) n / 512.0f, DelayEngine::leftOnly);
    EXPECT_GT (engine.tap (0).dopplerDrift, 0.0f); // ratio below 1: the tap falls behind

    engine.updateDoppler (0, 0.0f, 0.0f, 0.8f, 0.0005f, block);
    EXPECT_FLOAT_EQ (engine.tap (0).dopplerDrift, 0.0f);
    EXPECT_FLOAT_EQ (engine.tap (0).targetSemitones, 0.0f);
    EXPECT_FLOAT_EQ (engine.tap (0).velocity, 0.0f);
}

TEST_F (PreparedEngine, SoftResetClearsMemoryAndMovesDopplerReference)
{
    step (0.5f);
    engine.updateDoppler (4, 1.0f, 0.0f, 0.9f, 1.0f, 0.01);
    std::array<DelayEngine::Position, DelayEngine::numObjects> positions {};
    positions[4] = { 0.5f, 0.25f, 0.75f };
    engine.clearForSoftReset (positions);

    EXPECT_FLOAT_EQ (engine.getFeedbackState(), 0.0f);
    EXPECT_FLOAT_EQ (engine.readTapSample (0, 1.0f, 0.0f, DelayEngine::leftAndRight), 0.0f);
    const auto& t = engine.tap (4);
    EXPECT_FLOAT_EQ (t.prevAzimuth, 0.5f);
    EXPECT_FLOAT_EQ (t.prevElevation, 0.25f);
    EXPECT_FLOAT_EQ (t.prevDistance, 0.75f);
    EXPECT_FLOAT_EQ (t.velocity, 0.0f);
    EXPECT_FLOAT_EQ (t.dopplerSemitones, 0.0f);

    // Arriving at the preset position therefore produces no glide.
    engine.updateDoppler (4, 0.5f, 0.25f, 0.75f, 1.0f, 0.01);
    EXPECT_FALSE (engine.tap (4).moved);
    EXPECT_FLOAT_EQ (engine.tap (4).targetSemitones, 0.0f);
}

TEST_F (PreparedEngine, DelaysBeyondTheLineAreClamped)
{
    engine.write (0.5f, 0.5f, 1.0f, 0.0f);
    // A huge base delay reads the oldest usable sample instead of wrapping.
    EXPECT_FLOAT_EQ (engine.readTapSample (11, 1.0e9f, 0.0f, DelayEngine::leftOnly), 0.0f);
    EXPECT_FLOAT_EQ (engine.readTapSample (0, 0.0f, 0.0f, DelayEngine::leftOnly), 0.0f); // at least one sample back
}
// The block-wise tap core against the per-sample calls it stands for: the same outputs to the
// bit, with Doppler motion, transpositions, every input channel, gliding filters with air
// absorption, fades, and base delays short enough that reads reach the block's own writes.
TEST (DelayEngineBlock, MatchesThePerSampleSequence)
{
    struct Case
    {
        const char* name;
        float baseDelayStart, baseDelayEnd; // samples, ramped across the run
        float dopplerAmount;
        bool transposed, filtered;
        int blockSize;
    };
    const Case cases[] = {
        { "long delays", 4800.0f, 5200.0f, 0.0f, false, false, 512 },
        { "doppler, filters, air", 700.0f, 650.0f, 1.0f, false, true, 512 },
        { "transposed, irregular blocks", 1500.0f, 1500.0f, 0.5f, true, true, 37 },
        { "reads reach the block's writes", 0.3f, 40.0f, 0.0f, false, true, 256 },
        { "single samples", 3.0f, 0.5f, 1.0f, true, false, 1 },
    };
    constexpr int length = 6000;
    constexpr int numObjects = DelayEngine::numObjects;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DelayEngine bySample, byBlock;
        for (auto* e : { &bySample, &byBlock })
            e->prepare ({ rate, (juce::uint32) c.blockSize, 2 });

        std::vector<float> inL (length), inR (length), gain (length), feedback (length), base (length), taps (length);
        juce::Random random (3);
        for (int n = 0; n < length; ++n)
        {
            inL[(size_t) n] = random.nextFloat() - 0.5f;
            inR[(size_t) n] = random.nextFloat() - 0.5f;
            gain[(size_t) n] = 0.8f + 0.2f * (float) n / length;
            feedback[(size_t) n] = 0.7f;
            base[(size_t) n] = c.baseDelayStart + (c.baseDelayEnd - c.baseDelayStart) * (float) n / length;
            taps[(size_t) n] = n < length / 2 ? 12.0f : 7.0f;
        }

        std::array<DelayEngine::ObjectControls, numObjects> objects {};
        for (int i = 0; i < numObjects; ++i)
            objects[(size_t) i] = { i % 3, c.transposed && i % 4 == 1 ? (float) (i - 6) : 0.0f };

        std::array<std::vector<float>, numObjects> expected, actual;
        for (int i = 0; i < numObjects; ++i)
        {
            expected[(size_t) i].resize ((size_t) c.blockSize);
            actual[(size_t) i].resize ((size_t) c.blockSize);
        }

        int block = 0;
        for (int start = 0; start + c.blockSize <= length; start += c.blockSize, ++block)
        {
            const int numSamples = c.blockSize;
            const double seconds = numSamples / rate;
            const float phase = 0.01f * (float) block;
            for (auto* e : { &bySample, &byBlock })
            {
                e->filters().setAirEnabled (c.filtered);
                e->filters().updateDesign ({ 3000.0f + 2000.0f * std::sin (phase), 80.0f, 0.9f, 0.707f }, c.filtered,
                                           numSamples);
                for (int i = 0; i < numObjects; ++i)
                {
                    // Objects 9..11 fade out and back in; the others move at their own pace.
                    e->setFadeTarget (i, i < 9 || (block / 7) % 2 == 0);
                    const float distance = 0.5f + 0.4f * std::sin (phase * (float) (i + 1));
                    e->updateDoppler (i, phase * (float) i, 0.1f, distance, c.dopplerAmount, seconds);
                    if (c.filtered)
                        e->filters().stepAirTowards (i, distance, numSamples);
                }
                e->resetPeaks();
            }
            if (block == 3)
                for (auto* e : { &bySample, &byBlock })
                    e->startTapCrossfade (12.0f);

            std::array<bool, numObjects> activeBySample {}, activeByBlock {};
            const float invN = 1.0f / (float) numSamples;
            for (int n = 0; n < numSamples; ++n)
            {
                const auto k = (size_t) (start + n);
                bySample.write (inL[k], inR[k], gain[k], feedback[k]);
                for (int i = 0; i < numObjects; ++i)
                {
                    const float fade = bySample.stepFade (i);
                    const auto& o = objects[(size_t) i];
                    expected[(size_t) i][(size_t) n] = fade *
                        bySample.readObjectSample (i, base[k], (float) n * invN, o.inputChannel, o.pitchSemitones);
                    activeBySample[(size_t) i] = activeBySample[(size_t) i] || fade > 0.0f;
                }
                bySample.processFeedbackSample (taps[k], base[k], feedback[k]);
            }

            const auto k = (size_t) start;
            const DelayEngine::BlockControls controls { inL.data() + k,      inR.data() + k,  gain.data() + k,
                                                        feedback.data() + k, base.data() + k, taps.data() + k,
                                                        numSamples };
            std::array<float*, numObjects> outputs {};
            for (int i = 0; i < numObjects; ++i)
                outputs[(size_t) i] = actual[(size_t) i].data();
            byBlock.processBlock (controls, objects.data(), outputs.data(), activeByBlock.data());

            for (int i = 0; i < numObjects; ++i)
            {
                ASSERT_EQ (activeByBlock[(size_t) i], activeBySample[(size_t) i]) << block << " " << i;
                ASSERT_EQ (byBlock.tap (i).peak, bySample.tap (i).peak) << block << " " << i;
                ASSERT_EQ (byBlock.tap (i).dopplerDrift, bySample.tap (i).dopplerDrift) << block << " " << i;
                for (int n = 0; n < numSamples; ++n)
                    ASSERT_EQ (actual[(size_t) i][(size_t) n], expected[(size_t) i][(size_t) n])
                        << block << " " << i << " " << n;
            }
            ASSERT_EQ (byBlock.getFeedbackState(), bySample.getFeedbackState()) << block;
        }
    }
}
} // namespace
