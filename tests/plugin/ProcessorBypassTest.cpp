#include "AllocationCounter.h"
#include "ProcessorTestUtils.h"

#include "vocabulary/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace testutils;

// The host's bypass through the processor itself: every output family, host blocks longer than
// the prepared size, a reset while bypassed, and no heap call in any of it.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int prepared = 256, hostBlock = 4 * prepared; // each host block runs as four sub-blocks
constexpr int latency = 2048, fade = 480;               // the crossfade takes at most 10 ms

float inputSample (int channel, long long n)
{
    return 0.3f *
        (float) std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 300.0 : 500.0) * (double) n /
                          sampleRate);
}

// Host blocks of two distinct sines, processed or bypassed as `bypassed` says per block; returns
// the output channels and counts the heap calls of the blocks.
juce::AudioBuffer<float> run (CorvaneProcessor& p, int blocks, const std::function<bool (int)>& bypassed,
                              size_t& heapCalls, long long& position)
{
    const int outputs = p.getTotalNumOutputChannels();
    juce::AudioBuffer<float> out (outputs, blocks * hostBlock), block (std::max (2, outputs), hostBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b, position += hostBlock)
    {
        block.clear();
        for (int ch = 0; ch < p.getTotalNumInputChannels(); ++ch)
            for (int n = 0; n < hostBlock; ++n)
                block.setSample (ch, n, inputSample (ch, position + n));
        {
            AllocationCounter counter;
            if (bypassed (b))
                p.processBlockBypassed (block, midi);
            else
                p.processBlock (block, midi);
            heapCalls += counter.count();
        }
        for (int ch = 0; ch < outputs; ++ch)
            out.copyFrom (ch, b * hostBlock, block, ch, 0, hostBlock);
    }
    return out;
}
} // namespace

TEST (ProcessorBypass, PlacesTheDelayedInputAsTheDryPathDoes)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet input, output;
        int format;
    };
    const Case cases[] = {
        { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 1 },
        { "7.1.4", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4(), 12 },
        { "mono input, 5.1", juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1(), 4 },
        { "third order: half the sum on W", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::ambisonic (3), 19 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CorvaneProcessor p;
        p.getSession().setOutputFormat (c.format);
        setParameter (p, ParamIDs::feedback, 0.7f);
        ASSERT_TRUE (configure (p, c.input, c.output, sampleRate, prepared));
        const bool mono = c.input.size() == 1;
        const bool ambisonic = c.output.getAmbisonicOrder() > 0;

        // Processed, bypassed from block 3, processed again from block 9.
        size_t heapCalls = 0;
        long long position = 0;
        const auto out = run (
            p, 12, [] (int b) { return b >= 3 && b < 9; }, heapCalls, position);
        EXPECT_EQ (heapCalls, 0u);

        const auto expected = [&] (int ch, int n) {
            const float left = inputSample (0, n - latency), right = inputSample (mono ? 0 : 1, n - latency);
            if (ambisonic)
                return ch == 0 ? 0.5f * (left + right) : 0.0f;
            return ch == 0 ? left : (ch == 1 ? right : 0.0f);
        };
        int off = 0;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int n = 3 * hostBlock + fade; n < 9 * hostBlock; ++n)
                off += std::abs (out.getSample (ch, n) - expected (ch, n)) > 1.0e-6f ? 1 : 0;
        EXPECT_EQ (off, 0);
    }
}

TEST (ProcessorBypass, AResetWhileBypassedForgetsTheDelayedInput)
{
    CorvaneProcessor p;
    ASSERT_TRUE (configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), sampleRate, prepared));
    size_t heapCalls = 0;
    long long position = 0;
    run (
        p, 4, [] (int) { return true; }, heapCalls, position);

    // A host's reset may come from any thread between blocks; the next block takes it.
    p.reset();
    const auto start = position;
    const auto out = run (
        p, 4, [] (int) { return true; }, heapCalls, position);
    EXPECT_EQ (heapCalls, 0u);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (out.getMagnitude (ch, 0, latency), 0.0f) << "the input before the reset came out";
        EXPECT_NEAR (out.getSample (ch, latency + 10), inputSample (ch, start + 10), 1.0e-6f);
    }
}
