#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Notices when the host's transport starts or its play position moves discontinuously, so the
// processor can restart its time-dependent state under a short fade.
//
// Hosts need not report a position every block: JUCE's LV2 wrapper reports one only in blocks
// where the host sent a time:Position, and Ardour sends one about once per beat at small
// buffers. A block without a position carries the play position forward by its length; a later
// position is a jump only when it differs from that by more than one block (a locate or a loop),
// or when the beat position moved by more than one block's worth under a steady sample clock (a
// tempo edit). Ardour also pre-rolls an LV2 plug-in with positions that advance while it still
// reports a stopped transport: a start that continues such a roll is no start, and the locate
// that began it (a position change while stopped) counts instead, when the audio begins.
class TransportTracker
{
public:
    // Forgets everything seen so far; sampleRate converts beats to samples.
    void reset (double sampleRate) noexcept;

    // Returns true when the transport has just started or its position jumped. A block without
    // a position never does.
    bool update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept;

    // The tempo of the latest position that carried one (quarter notes per minute).
    std::optional<double> getBpm() const noexcept { return bpm; }

private:
    bool moved (const juce::AudioPlayHead::PositionInfo& position, int numSamples) const noexcept;

    double sampleRate = 44100.0;
    bool wasPlaying = false;
    std::optional<juce::int64> lastTime; // play position of the last position seen, in samples
    std::optional<double> lastPpq;       // the same in quarter notes
    juce::int64 elapsed = 0;             // samples processed since that position
    std::optional<double> bpm;
};
