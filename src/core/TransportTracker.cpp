/*
 * Decides, once per audio block, whether the host transport has just started or jumped, by
 * comparing each reported position with a record of the previous one. update keeps that record:
 * the sample and quarter-note position, the tempo, and the samples processed since then, which
 * blocks without a position only add to. moved reads the record without changing it, so update
 * must call it before overwriting the fields.
 */
#include "core/TransportTracker.h"

void TransportTracker::reset (double rate) noexcept
{
    // A non-positive rate falls back to 44100, so the beat conversions in moved never divide by
    // zero.
    sampleRate = rate > 0.0 ? rate : 44100.0;
    wasPlaying = false;
    lastTime.reset();
    lastPpq.reset();
    elapsed = 0;
    bpm.reset();
}

bool TransportTracker::moved (const juce::AudioPlayHead::PositionInfo& position, int numSamples) const noexcept
{
    const bool playing = position.getIsPlaying();
    const auto time = position.getTimeInSamples();
    if (! time || ! lastTime)
        return playing && ! wasPlaying;

    const auto block = (juce::int64) numSamples;
    const auto travelled = *time - *lastTime;
    // The position rolled on with the audio since the last one (within one block).
    const bool advancing = travelled > 0 && std::abs (travelled - elapsed) <= block;

    if (playing && ! wasPlaying)
        return ! advancing;
    if (! playing)
        return ! wasPlaying && std::abs (travelled) > block && ! advancing; // a locate while stopped
    if (std::abs (travelled - elapsed) > block)
        return true;

    // A tempo edit can move the beat grid under a steady sample clock.
    const auto ppq = position.getPpqPosition();
    if (! ppq || ! lastPpq || ! bpm || *bpm <= 0.0)
        return false;
    // At 120 bpm and 48000 Hz, 24000 elapsed samples add one quarter note. A larger gap, converted
    // back to samples, counts as a jump.
    const double expectedPpq = *lastPpq + (double) elapsed * *bpm / (60.0 * sampleRate);
    return std::abs (*ppq - expectedPpq) * 60.0 * sampleRate / *bpm > (double) block;
}

bool TransportTracker::update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                               int numSamples) noexcept
{
    if (! position.hasValue())
    {
        elapsed += numSamples;
        return false;
    }

    const bool result = moved (*position, numSamples);

    wasPlaying = position->getIsPlaying();
    lastTime = position->getTimeInSamples() ? std::optional<juce::int64> (*position->getTimeInSamples()) : std::nullopt;
    lastPpq = position->getPpqPosition() ? std::optional<double> (*position->getPpqPosition()) : std::nullopt;
    elapsed = numSamples;
    if (const auto tempo = position->getBpm(); tempo && *tempo > 0.0)
        bpm = *tempo;
    return result;
}
