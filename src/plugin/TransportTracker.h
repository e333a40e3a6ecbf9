#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Notices a transport start or a jump of the play position by more than one block.
class TransportTracker
{
public:
    void reset() noexcept
    {
        wasPlaying = false;
        expected = -1;
    }

    // Returns true when the transport has just started or jumped. Does nothing (and returns
    // false) when the host gives no position.
    bool update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept;

private:
    bool wasPlaying = false;
    juce::int64 expected = -1;
};
