#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Extra samples a tap spends inside the object's processing chain before it reaches the
// output: the pitch shifter's frame length, as long as the dry path's delay.
constexpr int tapProcessingDelaySamples = 2048;

// Indices where |left| + |right| exceeds the threshold.
std::vector<size_t> onsets (const std::pair<std::vector<float>, std::vector<float>>& out, float threshold)
{
    std::vector<size_t> found;
    for (size_t n = 0; n < out.first.size(); ++n)
        if (std::abs (out.first[n]) + std::abs (out.second[n]) > threshold)
            found.push_back (n);
    return found;
}

float peakAround (const std::vector<float>& x, size_t centre, size_t radius)
{
    float peak = 0.0f;
    for (size_t n = centre - radius; n <= centre + radius && n < x.size(); ++n)
        peak = std::max (peak, std::abs (x[n]));
    return peak;
}

struct ProcessorEngineTest : ::testing::Test
{
    ProcessorRig rig;

    void SetUp() override
    {
        rig.set (ParamIDs::dryWet, 1.0f);
        rig.set (ParamIDs::feedback, 0.0f);
        rig.set (ParamIDs::delayTime, 25.0f); // 1200 samples at 48 kHz
    }
};

TEST_F (ProcessorEngineTest, EveryObjectEchoesAtItsMultipleOfTheBaseDelay)
{
    rig.enableOnly ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    rig.prepare();

    const size_t impulseAt = 100; // after the 64-sample enable fades
    const auto out = rig.run (ProcessorRig::impulse (13 * 1200 + 1000, 0.5f, impulseAt));
    const auto found = onsets (out, 1.0e-3f);

    ASSERT_EQ (found.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (found[i], impulseAt + (i + 1) * 1200 + tapProcessingDelaySamples) << "object " << i + 1;
}

TEST_F (ProcessorEngineTest, DryPathIsTheInputDelayedByTheLatency)
{
    rig.set (ParamIDs::dryWet, 0.0f);
    rig.enableOnly ({});
    rig.prepare();
    const auto out = rig.run (ProcessorRig::impulse (4000, 0.5f, 10));
    const auto found = onsets (out, 1.0e-3f);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], 10u + (size_t) CorvaneProcessor::latencySamples);
    EXPECT_FLOAT_EQ (out.first[found[0]], 0.5f);
}

TEST (ProcessorEngineTempo, TempoSyncReadsTheHostTempo)
{
    struct Case
    {
        bool playHead;
        std::optional<double> bpm;
        size_t expectedDelay;
    };
    const Case cases[] = {
        { true, 240.0, 3000 },          // a sixteenth at 240 bpm: 62.5 ms
        { true, std::nullopt, 24000 },  // a play head without tempo: 500 ms
        { false, std::nullopt, 24000 }, // no play head: 500 ms
    };
    for (const auto& c : cases)
    {
        ProcessorRig r;
        r.set (ParamIDs::dryWet, 1.0f);
        r.set (ParamIDs::feedback, 0.0f);
        r.enableOnly ({ 0 });
        r.set (ParamIDs::tempoSync, 1.0f);
        r.set (ParamIDs::noteDivision, 1.0f);
        if (c.playHead)
            r.useHostTempo (c.bpm);
        r.prepare();
        const auto found =
            onsets (r.run (ProcessorRig::impulse (26000 + tapProcessingDelaySamples, 0.5f, 1000)), 1.0e-3f);
        ASSERT_FALSE (found.empty());
        EXPECT_EQ (found.front(), 1000 + c.expectedDelay + tapProcessingDelaySamples)
            << c.playHead << " " << c.bpm.value_or (0.0);
    }
}

TEST_F (ProcessorEngineTest, TransportJumpSnapsTheDelayWithoutGlide)
{
    rig.enableOnly ({ 0 });
    rig.useHostTempo (120.0);
    rig.prepare();
    rig.run (std::vector<float> (1024, 0.0f));

    // Without the jump the delay would ramp over 100 ms; with it the new time holds at once.
    rig.set (ParamIDs::delayTime, 50.0f);
    rig.head.timeInSamples += 100000;
    const auto found = onsets (rig.run (ProcessorRig::impulse (3000 + tapProcessingDelaySamples, 0.5f, 300)), 1.0e-3f);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], 300u + 2400u + tapProcessingDelaySamples);
}

TEST_F (ProcessorEngineTest, FeedbackRegeneratesFromTheLastActiveObject)
{
    rig.set (ParamIDs::feedback, 0.6f);
    rig.enableOnly ({ 0, 2 });
    rig.prepare();

    const size_t at = 100;
    const auto out = rig.run (ProcessorRig::impulse (12 * 1200 + tapProcessingDelaySamples, 0.5f, at));
    const auto energy = [&] (size_t k) {
        const size_t echo = at + k * 1200 + tapProcessingDelaySamples;
        return peakAround (out.first, echo, 40) + peakAround (out.second, echo, 40);
    };

    // Object 1 at 1, object 3 at 3; the feedback tap sits with object 3, so the train regenerates
    // every 3 base delays: object 1 at 4, object 3 at 6, and so on.
    EXPECT_GT (energy (1), 0.05f);
    EXPECT_LT (energy (2), 1.0e-4f);
    EXPECT_GT (energy (3), 0.05f);
    EXPECT_GT (energy (4), 0.005f);
    EXPECT_LT (energy (5), 1.0e-4f);
    EXPECT_GT (energy (6), 0.005f);
    EXPECT_LT (energy (6), energy (3));
}

TEST_F (ProcessorEngineTest, DisablingTheLastObjectCrossfadesTheFeedbackTap)
{
    rig.enableOnly ({ 0, 2 });
    rig.prepare();
    rig.run (std::vector<float> (1024, 0.0f));
    const auto& engine = rig.processor.getDelayEngine();
    EXPECT_FLOAT_EQ (engine.getTapCrossfade(), 1.0f);

    rig.setObject (2, ParamIDs::enabled, 0.0f);
    rig.run (std::vector<float> (512, 0.0f)); // object 3 still fading at the block start
    EXPECT_FLOAT_EQ (engine.getTapCrossfade(), 1.0f);
    rig.run (std::vector<float> (512, 0.0f)); // now the first object is the last active one
    EXPECT_FLOAT_EQ (engine.getTapCrossfade(), 0.5f);
    rig.run (std::vector<float> (512, 0.0f));
    EXPECT_FLOAT_EQ (engine.getTapCrossfade(), 1.0f);
}

TEST_F (ProcessorEngineTest, DisabledObjectFadesOutOver64Samples)
{
    rig.enableOnly ({ 0 });
    rig.set (ParamIDs::delayTime, 1.0f); // 48 samples
    rig.prepare();

    // A steady input, so the tap output is steady before the object is switched off.
    std::vector<float> dc (2048 + tapProcessingDelaySamples, 0.25f);
    auto before = rig.run (dc);
    const float steady = before.first.back();
    ASSERT_GT (steady, 0.01f);

    rig.setObject (0, ParamIDs::enabled, 0.0f);
    const auto after = rig.run (std::vector<float> (512, 0.25f));
    EXPECT_NEAR (after.first[31], steady * (1.0f - 32.0f / 64.0f), steady * 0.02f);
    EXPECT_NEAR (after.first[63], 0.0f, 1.0e-6f);
    EXPECT_NEAR (after.first[300], 0.0f, 1.0e-6f); // only the (near-zero) dry share remains
}

TEST_F (ProcessorEngineTest, ParametricBinauralAppliesTheDistanceGainOnce)
{
    rig.enableOnly ({ 5 }); // object 6: azimuth 90 (left)
    rig.prepare();

    const auto out = rig.run (ProcessorRig::impulse (8000 + tapProcessingDelaySamples, 0.5f, 100));
    const size_t echo = 100 + 6 * 1200 + tapProcessingDelaySamples;
    const float g = 1.0f / 2.25f;
    const float tap = 0.98f * 0.5f;
    // Output stage: 1.2589 tanh (0.79434 s) at full wet.
    const auto saturate = [] (float s) { return 1.2589f * std::tanh (0.79434425f * s); };
    EXPECT_NEAR (out.first[echo], saturate (tap * g), 1.0e-5f);
    EXPECT_NEAR (out.second[echo], saturate (tap * g * std::pow (10.0f, -8.0f * 1.3f / 20.0f)), 1.0e-5f);
}

TEST_F (ProcessorEngineTest, PeakLevelsReportTheTapOutputs)
{
    rig.enableOnly ({ 0, 1 });
    rig.prepare();
    rig.run (ProcessorRig::impulse (3400, 0.5f, 100));
    EXPECT_NEAR (rig.processor.getPeakLevels()[0].load(), 0.49f, 1.0e-5f); // the block holding sample 3347
    EXPECT_FLOAT_EQ (rig.processor.getPeakLevels()[1].load(), 0.0f);
}

TEST_F (ProcessorEngineTest, SoftResetSilencesTheEchoesAndClearsTheRequest)
{
    rig.enableOnly ({ 0 });
    rig.set (ParamIDs::feedback, 0.9f);
    rig.prepare();
    rig.run (ProcessorRig::impulse (1024, 0.5f, 0));

    rig.processor.requestSoftReset();
    rig.run (std::vector<float> (2048, 0.0f)); // fade out, clear, fade in
    EXPECT_FALSE (rig.processor.isSoftResetPending());

    const auto out = rig.run (std::vector<float> (4096, 0.0f));
    EXPECT_TRUE (onsets (out, 1.0e-6f).empty());
}

TEST_F (ProcessorEngineTest, TrajectoriesMoveTheEffectivePosition)
{
    rig.enableOnly ({ 0 });
    rig.setObject (0, ParamIDs::trajectoryShape, (float) TrajectoryShapes::orbit);
    rig.setObject (0, ParamIDs::trajectorySpeed, 1.0f);
    rig.prepare();
    rig.run (std::vector<float> (4 * 512, 0.0f));

    const auto t = rig.processor.getTrajectories()[0];
    EXPECT_TRUE (t.isActive());
    EXPECT_NEAR (t.getPhase(), 4.0f * 512.0f / 48000.0f, 1.0e-6f);
    EXPECT_FALSE (rig.processor.getTrajectories()[1].isActive());
}
} // namespace
