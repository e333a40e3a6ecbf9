#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Listens to a processor for the time it lives and counts the notices that state outside the
// parameters changed, as a host would see them.
struct HostNoticeCounter : juce::AudioProcessorListener
{
    explicit HostNoticeCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }
    ~HostNoticeCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        notices += details.nonParameterStateChanged ? 1 : 0;
    }

    juce::AudioProcessor& processor;
    int notices = 0;
};
