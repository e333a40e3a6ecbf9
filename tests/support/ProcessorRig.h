/*
 * A stereo-in, stereo-out CorvaneProcessor driven block by block, with the rig serving as its own
 * play head. useHostTempo installs the rig as the play head, and from then on the processor can
 * read the rig's position. run advances that position by each block's length after the block is
 * processed, so the play head's time is always the first sample of the block being processed.
 * prepare must come after any bus and parameter setup and before run.
 */
#pragma once

#include "plugin/PluginProcessor.h"

#include <vector>

// A stereo-in, stereo-out processor driven block by block, optionally with a play head.
struct ProcessorRig : private juce::AudioPlayHead
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    CorvaneProcessor processor;
    // Empty means the play head reports no tempo at all.
    std::optional<double> bpm;
    bool withPlayHead = false;
    // Samples fed through run so far, reported as the play head's time.
    juce::int64 position = 0;

    ProcessorRig()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
    }

    // Clears the processor's pointer to this rig, which is about to be destroyed.
    ~ProcessorRig() override { processor.setPlayHead (nullptr); }

    void set (const juce::String& id, float value)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setObject (int object, const char* name, float value) { set (ParamIDs::objectParam (object, name), value); }

    // Disables every object first, so only the listed ones end up enabled; listing an index twice
    // is harmless.
    void enableOnly (std::initializer_list<int> objects)
    {
        for (int i = 0; i < ParamIDs::numObjects; ++i)
            setObject (i, ParamIDs::enabled, 0.0f);
        for (int i : objects)
            setObject (i, ParamIDs::enabled, 1.0f);
    }

    void useHostTempo (std::optional<double> tempo)
    {
        withPlayHead = true;
        bpm = tempo;
        processor.setPlayHead (this);
    }

    // The rate and block size are stored before prepareToPlay, which reads them.
    void prepare()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Feeds `input` (both channels) through the processor; returns left and right outputs.
    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& input)
    {
        std::vector<float> left (input.size()), right (input.size());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            // The last block may be short: 1200 samples run as 512, 512 and 176.
            const int n = (int) std::min<size_t> (blockSize, input.size() - start);
            // Resizes without keeping content and without reallocating, so each block uses the
            // storage allocated for 512.
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (input.data() + start, n, buffer.getWritePointer (ch));
            processor.processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), n, left.data() + start);
            std::copy_n (buffer.getReadPointer (1), n, right.data() + start);
            // Advanced after the block, so the next block's play head time is where that block
            // starts.
            position += n;
        }
        return { left, right };
    }

    static std::vector<float> impulse (size_t length, float amplitude = 0.5f, size_t at = 0)
    {
        std::vector<float> x (length, 0.0f);
        x[at] = amplitude;
        return x;
    }

private:
    // Always playing; the tempo is set only when bpm holds one.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};
