#pragma once

#include "spatial/SpeakerLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// Last stage of the block loop: the 5 ms fades (soft reset and transport), the equal-power
// dry/wet mix, the output gain and the soft saturation of the wet signal.
class OutputStage
{
public:
    enum class SoftResetState
    {
        idle,
        fadingOut,
        fadingIn
    };

    static constexpr int maxChannels = ChannelMap::maxChannels;
    // Soft saturation: unity slope at 0 and a ceiling of 1.2589 (about 2 dB of headroom).
    static constexpr float saturationCeiling = 1.2589f;
    static constexpr float saturationDrive = 0.79434425f;

    // Fades at the prepared sample rate; the per-sample gains are allocated for its largest block.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Soft reset handshake (preset loads): fade out, let the owner clear, fade in.
    void requestFadeOut();
    bool isFadedOut() const noexcept { return state == SoftResetState::fadingOut && outputFade <= 0.0f; }
    void beginFadeIn() noexcept { state = SoftResetState::fadingIn; }
    SoftResetState getSoftResetState() const noexcept { return state; }
    float getOutputFade() const noexcept { return outputFade; }

    // No fade running, the output at full level (the signal state was cleared at once).
    void settle() noexcept;

    // Transport start or jump: the output fades in again over 5 ms.
    void startTransportFade() noexcept;
    bool isTransportFadeActive() const noexcept { return transportFadeActive; }

    // Mixes the rendered (wet) channels in place with the delayed dry signal (at most
    // maxChannels channels). dryWet and outputGain hold one smoothed value per sample. In
    // Ambisonic formats the dry signal goes to W (channel 0) only, at half the sum of both sides.
    // A non-finite wet or output sample becomes silence.
    void process (float* const* channels, int numChannels, int numSamples, const float* dryL, const float* dryR,
                  const float* dryWet, const float* outputGain, bool ambisonic);

    // The soft saturation of one wet sample; 0 for a non-finite one.
    static float saturate (float x) noexcept;

private:
    float nextFadeGain() noexcept;
    // One chunk's per-sample fade, wet and dry gains.
    void fillGains (const float* dryWet, const float* outputGain, int numSamples) noexcept;
    void processChunk (float* const* channels, int numChannels, int offset, int numSamples, const float* dryL,
                       const float* dryR, const float* dryWet, const float* outputGain, bool ambisonic) noexcept;

    SoftResetState state = SoftResetState::idle;
    float outputFade = 1.0f;
    float fadeStep = 200.0f / 44100.0f;
    float transportFade = 1.0f;
    bool transportFadeActive = false;

    // One block's per-sample gains; the wet gain already carries the saturation's drive.
    std::vector<float> fadeGains, wetGains, dryGains;
    std::vector<float> dryMono; // Ambisonic W's dry signal
};
