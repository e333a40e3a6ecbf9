#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>

namespace testutils
{
// A play head with a settable position, tempo and playing flag.
struct TestPlayHead : juce::AudioPlayHead
{
    bool playing = false;
    juce::int64 timeInSamples = 0;
    std::optional<double> bpm;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (timeInSamples);
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};

// Every parameter's value in real units, by ID.
inline std::map<juce::String, float> realValues (CorvaneProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// Sets a parameter by ID to a value in real units, as a host would.
inline void setParameter (CorvaneProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A processor with the given buses, prepared at the given rate and block size.
inline bool configure (CorvaneProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out,
                       double sampleRate, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    if (! p.setBusesLayout (layout))
        return false;
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    return true;
}

// Runs `input` (channels of the input bus) through the processor in blocks of the given
// size and returns the output bus channels. With runTimer, the processor timer runs before
// each block, as a host's message thread would run it between blocks (it loads HRTF sets).
inline juce::AudioBuffer<float> process (CorvaneProcessor& p, const juce::AudioBuffer<float>& input, int blockSize,
                                         bool runTimer = false)
{
    const int inChannels = p.getTotalNumInputChannels();
    const int outChannels = p.getTotalNumOutputChannels();
    const int total = input.getNumSamples();
    juce::AudioBuffer<float> output (outChannels, total);
    juce::AudioBuffer<float> block (std::max (inChannels, outChannels), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        if (runTimer)
            p.timerCallback();
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        for (int ch = 0; ch < std::min (inChannels, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        p.processBlock (block, midi);
        for (int ch = 0; ch < outChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    return output;
}
} // namespace testutils
