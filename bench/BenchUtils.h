#pragma once

#include "RealtimeCounter.h"

#include "plugin/PluginProcessor.h"

namespace benchutils
{
inline void setParameter (CorvaneProcessor& p, const juce::String& id, float value)
{
    if (auto* param = p.getParameterTree().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Prepares the processor with a stereo input and the given output bus.
inline void prepare (CorvaneProcessor& p, const juce::AudioChannelSet& output, int samplesPerBlock = blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (output);
    p.setBusesLayout (layout);
    p.setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
    p.prepareToPlay (sampleRate, samplesPerBlock);
}

// Stereo noise blocks generated once, copied into the processor's buffer before each block.
// Copying is part of the timed work (a few hundred nanoseconds); pausing the benchmark's timer
// around a fill instead would cost microseconds per iteration and swamp small blocks.
class NoiseFeed
{
public:
    explicit NoiseFeed (int samplesPerBlock) : block (samplesPerBlock), noise (2, samplesPerBlock * numBlocks)
    {
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < noise.getNumSamples(); ++n)
                noise.setSample (ch, n, random.nextFloat() * 0.5f - 0.25f);
    }

    // Writes the next noise block to channels 0 and 1 and clears the rest.
    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            if (ch < 2)
                buffer.copyFrom (ch, 0, noise, ch, next * block, block);
            else
                buffer.clear (ch, 0, block);
        }
        next = (next + 1) % numBlocks;
    }

private:
    static constexpr int numBlocks = 64;
    int block;
    juce::AudioBuffer<float> noise;
    int next = 0;
};

// Runs processBlock on noise in blocks of samplesPerBlock for as long as the benchmark wants
// and reports the real-time factor.
inline void runBlocks (benchmark::State& state, CorvaneProcessor& p, int samplesPerBlock = blockSize)
{
    const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, samplesPerBlock);
    juce::MidiBuffer midi;
    NoiseFeed feed (samplesPerBlock);

    for (auto _ : state)
    {
        feed.fill (buffer);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state, samplesPerBlock);
}
} // namespace benchutils
