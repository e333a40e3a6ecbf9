/*
 * Checks the processor's outer frame with every object off, or the output stage on its own. It
 * covers what a host reads, latency and delay-line sizes, the dry path's delay, equal-power mixing
 * and gain ramps, and the saturation curve. It also covers transport and soft-reset fades, bus
 * layouts and object defaults. Helpers build impulse and constant buffers and prepare a dry-only
 * processor with a chosen mix. TransportRig wraps such a processor with a play head that a test
 * moves between blocks.
 */
#include "AllocationCounter.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testutils;

namespace
{
constexpr double sampleRate = 48000.0;
// Dry-path checks read the output this many samples after the input sample, because the dry line
// is delayed by the reported latency.
constexpr int latency = CorvaneProcessor::latencySamples;

// Gives a silent buffer with one nonzero sample per channel at position: left on channel 0, and
// right on channel 1 if there is one. Position must lie inside length. The left and right values
// differ, so a test can tell if the channels were swapped or merged.
juce::AudioBuffer<float> impulse (int channels, int length, int position, float left = 1.0f, float right = 0.5f)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    b.setSample (0, position, left);
    if (channels > 1)
        b.setSample (1, position, right);
    return b;
}

// A long run of 1.0 fills the dry line, so the output that follows equals the applied gains
// directly.
juce::AudioBuffer<float> constant (int channels, int length, float value)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    return b;
}

// A processor on the given input bus and a stereo output whose objects are all off, so that only
// the dry path sounds, prepared for the block size with the mix at the given values. It is
// prepared again after they are set, so the mix starts there without a ramp.
bool prepareObjectsOff (CorvaneProcessor& p, const juce::AudioChannelSet& input, int blockSize, float dryWet = 0.0f,
                        float outputGainDb = 0.0f)
{
    // Returns false if the processor rejects the input with a stereo output; callers wrap the call
    // in ASSERT_TRUE.
    if (! configure (p, input, juce::AudioChannelSet::stereo(), sampleRate, blockSize))
        return false;
    // With every object disabled nothing is rendered, so the output is the delayed input scaled by
    // the dry mix and the output gain.
    for (int i = 0; i < ParamIDs::numObjects; ++i)
        setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), 0.0f);
    setParameter (p, ParamIDs::dryWet, dryWet);
    setParameter (p, ParamIDs::outputGain, outputGainDb);
    p.prepareToPlay (sampleRate, blockSize);
    return true;
}

// A dry-only processor on a stopped transport, its dry line filled with 1.0.
struct TransportRig
{
    CorvaneProcessor p;
    // Tests toggle playing, hasPosition and timeInSamples on this head between runBlock calls.
    TestPlayHead head;
    const int blockSize;
    bool configured = false;

    explicit TransportRig (int blockSizeToUse) : blockSize (blockSizeToUse)
    {
        p.setPlayHead (&head);
        configured = prepareObjectsOff (p, juce::AudioChannelSet::stereo(), blockSize);
        // Runs 2560 samples, more than the 2048-sample latency, on a stopped head. The dry output
        // has reached 1.0 before the test starts, and no fade has begun.
        process (p, constant (2, 2560, 1.0f), blockSize);
    }

    // Members are destroyed in reverse order, head before p, so p is detached here and keeps no
    // pointer to a destroyed head.
    ~TransportRig() { p.setPlayHead (nullptr); }

    // One block of 1.0 at the play head's position, which then moves on by the block.
    juce::AudioBuffer<float> runBlock()
    {
        auto block = constant (2, blockSize, 1.0f);
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        // Advancing by exactly one block makes the next block continuous; a test adds more to
        // timeInSamples to simulate a jump.
        head.timeInSamples += blockSize;
        return block;
    }
};
} // namespace

// A host can query these without preparing: the name carries the build's version, there is no
// MIDI, and the tail is 24 s. The default layout has a stereo input and 50 output channels.
TEST (ProcessorFrame, HostFacingResults)
{
    CorvaneProcessor p;
    EXPECT_EQ (p.getName(), "Corvane v" CORVANE_PROJECT_VERSION);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 24.0);
    // The factory presets are the host's programs; the current one is "Quad Ping-Pong".
    EXPECT_EQ (p.getNumPrograms(), 70);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Classic Delays / Quad Ping-Pong");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 50); // outside Ableton Live
    EXPECT_EQ (p.getSession().getSettings().algorithm, Panner::constantPower);
    EXPECT_EQ (p.getSession().getSettings().hrtfProfile, 0);
    EXPECT_EQ (p.getSession().getSettings().outputFormat, 0);
    EXPECT_EQ (p.getSession().getSettings().inputFormat, 1);
}

// After configuring for 512-sample blocks, the reported latency is 2048 and the session sees two
// host outputs. The delay-line size is the same at 44.1 and 48 kHz and doubles at 96 kHz.
TEST (ProcessorFrame, PrepareSetsLatencyAndDelayLineSize)
{
    CorvaneProcessor p;
    ASSERT_TRUE (configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), sampleRate, 512));
    EXPECT_EQ (p.getLatencySamples(), 2048);
    EXPECT_EQ (p.getSession().getHostOutputChannels(), 2);
    EXPECT_EQ (DelayLines::sizeForSampleRate (44100.0), 2097152);
    EXPECT_EQ (DelayLines::sizeForSampleRate (48000.0), 2097152);
    EXPECT_EQ (DelayLines::sizeForSampleRate (96000.0), 4194304);
}

// Before prepare and after releaseResources, processBlock writes nothing. Sample n holds 0.25 +
// 0.01·n, so channel 1 sample 63 stays 0.88 and channel 0 sample 10 stays 0.35.
TEST (ProcessorFrame, UnpreparedOrReleasedProcessorLeavesTheBufferUntouched)
{
    CorvaneProcessor p;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    const auto fill = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 64; ++n)
                buffer.setSample (ch, n, 0.25f + 0.01f * (float) n);
    };

    fill();
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 63), 0.25f + 0.63f);

    ASSERT_TRUE (configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), sampleRate, 64));
    p.releaseResources();
    fill();
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.35f);
}

TEST (ProcessorFrame, DryPathIsDelayedByExactlyTheLatencyForAnyBlockSize)
{
    // Sizes 1 and 17 divide neither the latency nor the 4096-sample input, so the delay must not
    // depend on where block boundaries fall.
    for (const int blockSize : { 1, 17, 256, 1024 })
    {
        CorvaneProcessor p;
        ASSERT_TRUE (prepareObjectsOff (p, juce::AudioChannelSet::stereo(), blockSize));

        const auto out = process (p, impulse (2, 4096, 100), blockSize);
        // The impulse at sample 100 must appear at 100 + latency with its 1.0 and 0.5 unchanged,
        // since the mix is fully dry at 0 dB.
        EXPECT_NEAR (out.getSample (0, 100 + latency), 1.0f, 1e-6f) << blockSize;
        EXPECT_NEAR (out.getSample (1, 100 + latency), 0.5f, 1e-6f) << blockSize;
        // The left channel must be silent from sample 0 up to the echo, and from the sample after
        // it to the end of the buffer.
        EXPECT_NEAR (out.getMagnitude (0, 0, 100 + latency), 0.0f, 1e-9f);
        EXPECT_NEAR (out.getMagnitude (0, 101 + latency, 4096 - 101 - latency), 0.0f, 1e-9f);
    }
}

TEST (ProcessorFrame, LongHostBlocksRunAsPreparedBlocksWithoutAllocating)
{
    // Twelve moving objects with feedback, gliding tone filters and air absorption: a host
    // block four times the prepared size sounds exactly like the same samples in prepared-size
    // blocks, in every kind of output, and no block allocates, the first included.
    struct Case
    {
        int format;
        juce::AudioChannelSet bus;
    };
    const Case cases[] = { { 0, juce::AudioChannelSet::stereo() },
                           { 1, juce::AudioChannelSet::stereo() },
                           { 12, juce::AudioChannelSet::create7point1point4() },
                           { 19, juce::AudioChannelSet::ambisonic (3) } };
    constexpr int prepared = 256, hostBlock = 4 * prepared, length = 24 * hostBlock;

    juce::AudioBuffer<float> input (2, length);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < length; ++n)
            input.setSample (ch, n, random.nextFloat() * 0.5f - 0.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        // Both processors get this identical setup, so any difference in output can only come from
        // how the blocks are cut.
        const auto setUp = [&c] (CorvaneProcessor& p) {
            p.getSession().setOutputFormat (c.format);
            setParameter (p, ParamIDs::feedback, 0.6f);
            setParameter (p, ParamIDs::delayTime, 20.0f);
            // The tone filters glide from their defaults for about half a second.
            setParameter (p, ParamIDs::filterEnabled, 1.0f);
            setParameter (p, ParamIDs::filterLP, 2500.0f);
            setParameter (p, ParamIDs::filterHP, 150.0f);
            setParameter (p, ParamIDs::airAbsorption, 1.0f);
            for (int i = 0; i < ParamIDs::numObjects; ++i)
            {
                setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), 1.0f);
                // Every shape but Random, whose motion each instance seeds on its own.
                const int shape = i < TrajectoryShapes::random - 1 ? 1 + i : 2 + i;
                setParameter (p, ParamIDs::objectParam (i, ParamIDs::trajectoryShape), (float) shape);
                setParameter (p, ParamIDs::objectParam (i, ParamIDs::dopplerAmount), 0.5f);
            }
            return configure (p, juce::AudioChannelSet::stereo(), c.bus, sampleRate, prepared);
        };
        CorvaneProcessor inPreparedBlocks, inLongBlocks;
        ASSERT_TRUE (setUp (inPreparedBlocks));
        ASSERT_TRUE (setUp (inLongBlocks));
        // Confirms the session switched to the case's format; otherwise the comparison would not
        // cover that format.
        ASSERT_EQ (inLongBlocks.getSession().getActiveOutputFormat(), c.format);

        const auto expected = process (inPreparedBlocks, input, prepared);

        const int channels = inLongBlocks.getTotalNumOutputChannels();
        juce::AudioBuffer<float> block (channels, hostBlock);
        juce::MidiBuffer midi;
        size_t allocations = 0;
        for (int start = 0; start < length; start += hostBlock)
        {
            // The buffer is reused, so clearing removes the last block's output from the channels
            // above the two input ones.
            block.clear();
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, hostBlock);
            {
                // The counter's scope holds only processBlock, so copying and checking are not
                // counted.
                AllocationCounter counter;
                inLongBlocks.processBlock (block, midi);
                allocations += counter.count();
            }
            for (int ch = 0; ch < channels; ++ch)
                for (int n = 0; n < hostBlock; ++n)
                    ASSERT_EQ (block.getSample (ch, n), expected.getSample (ch, start + n)) << ch << " " << start + n;
        }
        EXPECT_EQ (allocations, 0u);
    }
}

TEST (ProcessorFrame, EqualPowerDryWetAndOutputGain)
{
    struct Case
    {
        float dryWet, outputGainDb, expectedDry;
    };
    // The cases fit a dry gain of cos(dryWet·π/2) times the output gain. A mix of 0.5 gives about
    // 0.707, −6 dB gives about 0.501, a fully wet mix gives 0, and −100 dB must land within 1e-5
    // of silence.
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f },
        { 0.5f, 0.0f, std::cos (juce::MathConstants<float>::pi * 0.25f) },
        { 0.0f, -6.0f, std::pow (10.0f, -6.0f / 20.0f) },
        { 1.0f, 0.0f, 0.0f },
        { 0.0f, -100.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        CorvaneProcessor p;
        ASSERT_TRUE (prepareObjectsOff (p, juce::AudioChannelSet::stereo(), 512, c.dryWet, c.outputGainDb));

        const auto out = process (p, impulse (2, 3072, 10), 512);
        EXPECT_NEAR (out.getSample (0, 10 + latency), c.expectedDry, 1e-5f) << c.dryWet << " " << c.outputGainDb;
    }
}

TEST (ProcessorFrame, MixParametersRampOver20Milliseconds)
{
    CorvaneProcessor p;
    // One 4096-sample block holds the whole 960-sample ramp, so no block boundary falls inside it.
    ASSERT_TRUE (prepareObjectsOff (p, juce::AudioChannelSet::stereo(), 4096));

    const auto dc = constant (2, 4096 * 3, 1.0f);

    // Let the dry line fill, then halve the output gain and watch the 960-sample ramp.
    process (p, juce::AudioBuffer<float> (dc), 4096);
    // A change made after preparation is smoothed, unlike the values prepareObjectsOff sets before
    // its second prepare.
    setParameter (p, ParamIDs::outputGain, -6.0f);
    const auto out = process (p, dc, 4096);
    const float target = std::pow (10.0f, -6.0f / 20.0f);
    // The ramp is linear in gain over 960 samples, which is 20 ms at 48 kHz. Sample 0 has moved
    // one step of (1 − 0.501) / 960, sample 479 is about halfway, and sample 959 has arrived.
    EXPECT_NEAR (out.getSample (0, 0), 1.0f - (1.0f - target) / 960.0f, 1e-4f);
    EXPECT_NEAR (out.getSample (0, 479), 1.0f - (1.0f - target) * 0.5f, 2e-3f);
    EXPECT_NEAR (out.getSample (0, 959), target, 1e-4f);
    EXPECT_NEAR (out.getSample (0, 3000), target, 1e-5f);
}

TEST (ProcessorFrame, SaturationHasUnitSlopeAndACeiling)
{
    // 1.2589 × 0.79434425 is about 1, so the slope at zero is 1 and large inputs approach ±1.2589.
    EXPECT_NEAR (OutputStage::saturate (1e-4f) / 1e-4f, 1.0f, 1e-3f);
    EXPECT_NEAR (OutputStage::saturate (100.0f), 1.2589f, 1e-5f);
    EXPECT_NEAR (OutputStage::saturate (-100.0f), -1.2589f, 1e-5f);
    EXPECT_NEAR (OutputStage::saturate (1.0f), 1.2589f * std::tanh (0.79434425f), 1e-6f);
    // The curve is tanh to within float precision, tiny signals included.
    for (float x = -20.0f; x <= 20.0f; x += 0.001f)
        for (float scale : { 1.0f, 1e-3f, 1e-6f })
        {
            // The reference is computed in double. The tolerance is relative, and the added 1e-30
            // lets an exact zero pass.
            const double exact = 1.2589 * std::tanh (0.79434425 * (double) (x * scale));
            ASSERT_NEAR (OutputStage::saturate (x * scale), exact, 4e-7 * std::abs (exact) + 1e-30) << x * scale;
        }

    // Fully wet: the rendered signal passes only through the saturation and the gain.
    OutputStage stage;
    stage.prepare ({ sampleRate, 512, 4 });
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    buffer.setSample (0, 0, 3.0f);
    buffer.setSample (1, 1, -0.5f);
    // The dry signal is 1.0 on both sides, wetMix 1 makes the output fully wet, and the gain is
    // 0.5 on every sample.
    const float dry[4] = { 1, 1, 1, 1 }, wetMix[4] = { 1, 1, 1, 1 }, gain[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    stage.process (buffer.getArrayOfWritePointers(), 2, 4, dry, dry, wetMix, gain, false);
    // Gain is applied before saturation: 3.0 × 0.5 = 1.5 enters the curve.
    EXPECT_NEAR (buffer.getSample (0, 0), OutputStage::saturate (1.5f), 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 1), OutputStage::saturate (-0.25f), 1e-6f);
    EXPECT_NEAR (buffer.getSample (0, 2), 0.0f, 1e-6f); // dry contributes cos(pi/2) = 0
}

TEST (ProcessorFrame, OutputStageAllocatesWhenPreparedAndSplitsLongerCalls)
{
    // A stage prepared for 4-sample blocks handles a 37-sample call, during a transport fade,
    // exactly as one prepared for the whole call, and allocates nothing while processing.
    constexpr int length = 37;
    // The dry signals, mix and gain all change on every sample, so a piece boundary that used the
    // wrong index would change the result.
    std::vector<float> dryL (length), dryR (length), mix (length), gain (length);
    for (int n = 0; n < length; ++n)
    {
        dryL[(size_t) n] = std::sin (0.3f * (float) n);
        dryR[(size_t) n] = 0.5f * dryL[(size_t) n];
        mix[(size_t) n] = 0.5f + 0.01f * (float) n;
        gain[(size_t) n] = 1.0f - 0.01f * (float) n;
    }
    const auto run = [&] (juce::uint32 preparedBlock) {
        OutputStage stage;
        stage.prepare ({ sampleRate, preparedBlock, 2 });
        // The fade starts before the call, so its progress must carry across the stage's internal
        // pieces.
        stage.startTransportFade();
        auto buffer = constant (2, length, 0.3f);
        AllocationCounter counter;
        stage.process (buffer.getArrayOfWritePointers(), 2, length, dryL.data(), dryR.data(), mix.data(), gain.data(),
                       false);
        EXPECT_EQ (counter.count(), 0u) << preparedBlock;
        return buffer;
    };

    // 37 samples split into nine 4-sample pieces and one of 1; the other run processes everything
    // as one piece.
    const auto pieces = run (4), whole = run (length);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < length; ++n)
            EXPECT_EQ (pieces.getSample (ch, n), whole.getSample (ch, n)) << ch << " " << n;
}

TEST (ProcessorFrame, AmbisonicFormatsFeedTheDryMixToWOnly)
{
    OutputStage stage;
    stage.prepare ({ sampleRate, 512, 4 });
    juce::AudioBuffer<float> buffer (4, 1);
    buffer.clear();
    const float dryL[1] = { 0.8f }, dryR[1] = { 0.4f }, mix[1] = { 0.0f }, gain[1] = { 1.0f };
    stage.process (buffer.getArrayOfWritePointers(), 4, 1, dryL, dryR, mix, gain, true);
    // With mix 0 the output is fully dry, and W gets the mean of the two dry sides, (0.8 + 0.4) /
    // 2 = 0.6. Y, Z and X stay silent.
    EXPECT_NEAR (buffer.getSample (0, 0), 0.6f, 1e-6f);
    for (int ch = 1; ch < 4; ++ch)
        EXPECT_EQ (buffer.getSample (ch, 0), 0.0f);
}

TEST (ProcessorFrame, TransportStartAndJumpFadeInOver5Milliseconds)
{
    // Stopped: no fade while the dry line fills.
    TransportRig rig (512);
    ASSERT_TRUE (rig.configured);
    // A stopped transport starts no fade, even through the fill blocks.
    ASSERT_FALSE (rig.p.getOutputStage().isTransportFadeActive());

    rig.head.playing = true;
    auto start = rig.runBlock();
    // The fade gain rises by 200/48000 per sample, so it takes 240 samples (5 ms) to go from 0 to
    // 1. Sample 0 is one step, and sample 119 is 120 steps, or 0.5.
    const float step = 200.0f / 48000.0f;
    EXPECT_NEAR (start.getSample (0, 0), step, 1e-6f);
    EXPECT_NEAR (start.getSample (0, 119), 120 * step, 1e-4f);
    EXPECT_NEAR (start.getSample (0, 239), 1.0f, 1e-4f);
    EXPECT_NEAR (start.getSample (0, 400), 1.0f, 1e-6f);

    // Continuous playback: no fade.
    auto steady = rig.runBlock();
    EXPECT_NEAR (steady.getSample (0, 0), 1.0f, 1e-6f);

    // A jump by more than one block fades in again; a jump within one block does not.
    rig.head.timeInSamples += 513;
    // Landing 513 samples past the expected position is more than a block, so the first sample
    // restarts at one step.
    EXPECT_NEAR (rig.runBlock().getSample (0, 0), step, 1e-6f);
    rig.runBlock();
    // Skipping exactly 512 samples counts as within one block, so playback continues at full
    // level.
    rig.head.timeInSamples += 512;
    EXPECT_NEAR (rig.runBlock().getSample (0, 0), 1.0f, 1e-6f);
}

TEST (ProcessorFrame, BlocksWithoutAPositionContinueThePlayback)
{
    // An LV2 host reports the position now and then; the blocks in between play on.
    TransportRig rig (64);
    ASSERT_TRUE (rig.configured);

    // The head still advances on every block but reports a position only on blocks 0, 25, 50 and
    // so on.
    rig.head.playing = true;
    float lowest = 1.0f;
    for (int block = 0; block < 400; ++block)
    {
        rig.head.hasPosition = block % 25 == 0;
        const auto buffer = rig.runBlock();
        if (block >= 4) // after the 240-sample start fade
            lowest = std::min (lowest, buffer.findMinMax (0, 0, 64).getStart());
    }
    // If a block without a position were taken for a jump, the new fade would pull some sample
    // below 1.0.
    EXPECT_NEAR (lowest, 1.0f, 1e-6f);
}

TEST (ProcessorFrame, SoftResetFadesOutClearsAndFadesIn)
{
    CorvaneProcessor p;
    ASSERT_TRUE (prepareObjectsOff (p, juce::AudioChannelSet::stereo(), 512));

    const auto dc = constant (2, 2560, 1.0f);
    // 2560 samples fill the dry line past the latency, so the output sits at 1.0 before the reset.
    process (p, dc, 512);

    p.requestSoftReset();
    const auto out = process (p, juce::AudioBuffer<float> (dc), 512);
    const float step = 200.0f / 48000.0f;

    // Block 1: 240 samples of fade-out, then silence until the block ends.
    EXPECT_NEAR (out.getSample (0, 0), 1.0f - step, 1e-5f);
    EXPECT_NEAR (out.getSample (0, 119), 1.0f - 120 * step, 1e-4f);
    EXPECT_NEAR (out.getMagnitude (0, 240, 512 - 240), 0.0f, 1e-6f);
    // Block 2 starts with the clear, then fades in over 240 samples.
    EXPECT_NEAR (out.getSample (0, 512), step, 1e-5f);
    EXPECT_NEAR (out.getSample (0, 512 + 239), 1.0f, 1e-4f);
    EXPECT_NEAR (out.getSample (0, 1024), 1.0f, 1e-6f);
    // Once the fade-in ends, the processor's pending flag clears and the stage's state returns to
    // idle.
    EXPECT_FALSE (p.isSoftResetPending());
    EXPECT_EQ (p.getOutputStage().getSoftResetState(), OutputStage::SoftResetState::idle);
}

TEST (ProcessorFrame, MonoInputFeedsBothDryChannels)
{
    CorvaneProcessor p;
    ASSERT_TRUE (prepareObjectsOff (p, juce::AudioChannelSet::mono(), 256));
    const auto out = process (p, impulse (1, 2560, 5, 0.75f), 256);
    EXPECT_NEAR (out.getSample (0, 5 + latency), 0.75f, 1e-6f);
    // The single input channel feeds both dry sides at full level, not split between them.
    EXPECT_NEAR (out.getSample (1, 5 + latency), 0.75f, 1e-6f);
}

TEST (ProcessorFrame, BusLayoutAcceptance)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in;
        Set out;
        bool accepted;
    };
    // Accepted: mono, stereo or 5.1 inputs to stereo, 5.1, 7.1.4 or third-order ambisonic outputs.
    // Rejected: an empty input or output, a mono output, 50 discrete channels and an LCR input.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::create5point1(), true },
        { Set::stereo(), Set::create7point1point4(), true },
        { Set::stereo(), Set::ambisonic (3), true },
        { Set::create5point1(), Set::create5point1(), true },
        { Set(), Set::stereo(), false }, // a disabled input counts as empty
        { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::discreteChannels (50), false },
        { Set::createLCR(), Set::stereo(), false },
        { Set::stereo(), Set(), false },
    };

    CorvaneProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with no output bus at all, not just an empty one, is also rejected.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (Set::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noOutput));
}

TEST (ProcessorFrame, ConstructionAzimuthsAndDefaults)
{
    CorvaneProcessor processor;
    auto& tree = processor.getParameterTree();
    const float expected[] = { -45, 45, -135, 135, 0, 90, -90, 180, -30, 30, -60, 60 };
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_NEAR (tree.getRawParameterValue (ParamIDs::objectParam (i, "azimuth"))->load(), expected[i], 1e-3f);
        // Only objects 0 to 3, at ±45 and ±135 degrees, start enabled.
        EXPECT_EQ (tree.getRawParameterValue (ParamIDs::objectParam (i, "enabled"))->load() > 0.5f, i < 4);
        // The parameter default is the start azimuth: a host's reset returns the object there.
        auto* az = tree.getParameter (ParamIDs::objectParam (i, "azimuth"));
        // convertFrom0to1 maps the normalized default back to degrees.
        EXPECT_NEAR (az->convertFrom0to1 (az->getDefaultValue()), expected[i], 1e-4f);
    }
}
