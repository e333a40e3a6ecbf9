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

// Runs processBlock on noise in blocks of samplesPerBlock for as long as the benchmark wants
// and reports the real-time factor.
inline void runBlocks (benchmark::State& state, CorvaneProcessor& p, int samplesPerBlock = blockSize)
{
    const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, samplesPerBlock);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < samplesPerBlock; ++n)
                buffer.setSample (ch, n, random.nextFloat() * 0.5f - 0.25f);
        state.ResumeTiming();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state, samplesPerBlock);
}
} // namespace benchutils
