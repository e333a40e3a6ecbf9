#pragma once

#include "spatial/ObjectBlock.h"
#include "spatial/SpeakerLayout.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// Mixes the objects of one block onto a loudspeaker layout: speaker k feeds the output channel
// of its layout entry, and the LFE channel carries the low-passed sum of all objects.
class SpeakerMixer
{
public:
    static constexpr int maxOutputChannels = 16;
    static constexpr float lfeLevel = 0.316f; // -10 dB
    static constexpr double lfeCutoffHz = 120.0;

    using Gains = std::array<float, SpeakerLayout::maxSpeakers>;

    // Designs the LFE low-pass for the prepared sample rate and clears its state. Not real-time
    // safe.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Silences the LFE low-pass's memory (soft reset).
    void clearLfeMemory() noexcept { lfeFilter.s1 = lfeFilter.s2 = 0.0; }

    // Adds the block to the outputs. Gains are indexed by speaker (not channel) and ramped per
    // sample from previousGains to currentGains (one entry per object).
    void render (const ObjectBlock& block, const Gains* previousGains, const Gains* currentGains,
                 const SpeakerLayout& layout, float* const* outputs, int numOutputChannels) noexcept;

private:
    static constexpr int chunkSize = 256;

    // The LFE low-pass, a biquad in transposed direct form II run inline. Double precision:
    // at 120 Hz the poles sit so close to z = 1 that single-precision coefficients put the DC
    // gain 0.1 % off.
    struct LfeFilter
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; // a0 = 1
        double s1 = 0.0, s2 = 0.0;

        void run (const float* in, float* out, float level, int len) noexcept;
    };

    LfeFilter lfeFilter;
    std::array<float, chunkSize> ramp {}; // n / (N - 1) of the chunk's samples
    std::array<float, chunkSize> lfeSum {};
};
