#pragma once

#include "vocabulary/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A bare processor that owns the real parameter tree (as built for Ableton Live or any other
// host), for tests of the layout and of code that writes to the tree.
class ParameterTreeProcessor : public juce::AudioProcessor
{
public:
    explicit ParameterTreeProcessor (bool isAbletonLive = false) :
        tree (*this, nullptr, "Parameters", ParameterLayout::create (isAbletonLive))
    {
    }

    // Applies a real-unit value the way program code writes parameters.
    void set (const juce::String& id, float value)
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float get (const juce::String& id) const { return tree.getRawParameterValue (id)->load(); }

    const juce::String getName() const override { return "ParameterTree"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};
