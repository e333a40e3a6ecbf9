/*
 * Reports whether the host's transport has just started playing, or its sample position moved more
 * than one block away from where the previous block predicted.
 */
#include "plugin/TransportTracker.h"

bool TransportTracker::update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                               int numSamples) noexcept
{
    if (! position.hasValue())
        return false;

    const bool playing = position->getIsPlaying();
    const juce::int64 t = position->getTimeInSamples().orFallback (-1);
    // A jump needs a playing transport and a known time; e.g. expected 1000, numSamples 512, t
    // 1600 differs by 600 > 512.
    const bool jump = playing && t >= 0 && std::abs (t - expected) > (juce::int64) numSamples;
    const bool started = playing && ! wasPlaying;

    wasPlaying = playing;
    expected = t + numSamples;
    return started || jump;
}
