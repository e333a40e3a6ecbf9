#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The crossfade between the processed output and the bypassed one (the input delayed by the
// latency, placed as the dry path places it) when the host switches the plug-in's bypass.
// The two are versions of the same signal, so their gains sum to 1. The gain follows
// 6t^5 - 15t^4 + 10t^3 over fadeMs: flat in slope and curvature at both ends, so the switch
// puts nothing above a few hundred hertz (a linear ramp's corners would click).
class BypassFade
{
public:
    static constexpr double fadeMs = 5.0;

    // Processing, settled; the per-sample gains are allocated for the prepared block size.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // The host's choice for the coming block.
    void setBypassed (bool shouldBeBypassed) noexcept { bypassed = shouldBeBypassed; }

    // Settled on one side: only processing, or only the bypassed signal.
    bool isProcessing() const noexcept { return ! bypassed && position <= 0.0f; }
    bool isBypassed() const noexcept { return bypassed && position >= 1.0f; }

    // The next numSamples (at most the prepared block size) gains of the bypassed signal,
    // moving towards the host's choice; the processed side takes 1 minus each.
    void advance (int numSamples) noexcept;

    // Multiplies a signal by the processed side's gains of the last advance().
    void applyProcessedGain (float* signal, int numSamples) const noexcept;

    // Crossfades the processed channels (format order) with the bypassed signal by the gains of
    // the last advance(): the dry left and right on channels 0 and 1, or half their sum on W of
    // an Ambisonic format; silence elsewhere.
    void mix (float* const* channels, int numChannels, int numSamples, const float* dryL, const float* dryR,
              bool ambisonic) const noexcept;

private:
    bool bypassed = false;
    float position = 0.0f; // 0 processing .. 1 bypassed, linear in time
    float step = 1.0f / 240.0f;
    std::vector<float> gains;
};
