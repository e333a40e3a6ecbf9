#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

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

// One input and one output bus, as a host asks for them; false when the processor refuses them.
inline bool setBuses (CorvaneProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return p.setBusesLayout (layout);
}

// A processor with the given buses, prepared at the given rate and block size.
inline bool configure (CorvaneProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out,
                       double sampleRate, int blockSize)
{
    if (! setBuses (p, in, out))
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

// A stereo-in, stereo-out processor driven block by block at 48 kHz in blocks of 512, optionally
// with a playing transport whose position follows the blocks.
struct ProcessorRig
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    CorvaneProcessor processor;
    testutils::TestPlayHead head;

    ProcessorRig()
    {
        testutils::setBuses (processor, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
        head.playing = true;
    }

    ~ProcessorRig() { processor.setPlayHead (nullptr); }

    void set (const juce::String& id, float value) { testutils::setParameter (processor, id, value); }

    void setObject (int object, const char* name, float value) { set (ParamIDs::objectParam (object, name), value); }

    void enableOnly (std::initializer_list<int> objects)
    {
        for (int i = 0; i < ParamIDs::numObjects; ++i)
            setObject (i, ParamIDs::enabled, 0.0f);
        for (int i : objects)
            setObject (i, ParamIDs::enabled, 1.0f);
    }

    // Object 1 alone at the given azimuth on the horizon, near the listener, wet only, one echo
    // 100 ms (plus the tap's latency) after the input.
    void wetOnlyObject (float azimuth)
    {
        enableOnly ({ 0 });
        setObject (0, ParamIDs::azimuth, azimuth);
        setObject (0, ParamIDs::elevation, 0.0f);
        setObject (0, ParamIDs::distance, 0.2f);
        set (ParamIDs::delayTime, 100.0f);
        set (ParamIDs::feedback, 0.0f);
        set (ParamIDs::dryWet, 1.0f);
    }

    // The processor reads the play head from now on, with the given tempo.
    void useHostTempo (std::optional<double> tempo)
    {
        head.bpm = tempo;
        processor.setPlayHead (&head);
    }

    void prepare()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Blocks of silence with the timer before each, as a host's message thread runs it between
    // blocks (it loads HRTF sets).
    void settle (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            processor.timerCallback();
            run (std::vector<float> (blockSize, 0.0f));
        }
    }

    // Feeds `input` (both channels) through the processor; returns left and right outputs.
    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& input)
    {
        std::vector<float> left (input.size()), right (input.size());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            const int n = (int) std::min<size_t> (blockSize, input.size() - start);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (input.data() + start, n, buffer.getWritePointer (ch));
            processor.processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), n, left.data() + start);
            std::copy_n (buffer.getReadPointer (1), n, right.data() + start);
            head.timeInSamples += n;
        }
        return { left, right };
    }

    static std::vector<float> impulse (size_t length, float amplitude = 0.5f, size_t at = 0)
    {
        std::vector<float> x (length, 0.0f);
        x[at] = amplitude;
        return x;
    }
};
