/*
 * Final stage on the output channels. Each sample's wet signal is scaled by an equal-power dry/wet
 * law and the output gain, then soft-clipped by tanh. The scaled dry input is added to the result,
 * and the sum is multiplied by a fade gain. That fade gain combines a soft-reset fade, which goes
 * out, holds or comes in, with a transport fade that ramps up from silence. Both fades move by
 * fadeStep per sample. The gains are computed into scratch vectors first, one sample at a time,
 * and the channel loops then apply them.
 */
#include "core/OutputStage.h"

#include <cmath>

void OutputStage::prepare (double sampleRate)
{
    state = SoftResetState::idle;
    outputFade = 1.0f;
    // A full fade from 1 to 0 takes sampleRate/200 samples, which is 5 ms: at 48 kHz the step is
    // about 0.00417 and the fade lasts 240 samples.
    fadeStep = (float) (200.0 / sampleRate);
    transportFade = 1.0f;
    transportFadeActive = false;
}

void OutputStage::requestFadeOut()
{
    if (state != SoftResetState::fadingOut)
        state = SoftResetState::fadingOut;
}

void OutputStage::startTransportFade() noexcept
{
    // Restarts from silence even if a transport fade is already under way.
    transportFade = 0.0f;
    transportFadeActive = true;
}

float OutputStage::saturate (float x) noexcept
{
    return saturationCeiling * std::tanh (saturationDrive * x);
}

float OutputStage::nextFadeGain() noexcept
{
    float gain = 1.0f;

    if (state == SoftResetState::fadingIn)
    {
        // The gain is clamped at 1, and the state returns to idle on the sample that reaches it.
        outputFade = std::min (outputFade + fadeStep, 1.0f);
        gain = outputFade;
        if (outputFade >= 1.0f)
            state = SoftResetState::idle;
    }
    else if (state == SoftResetState::fadingOut)
    {
        // Fading out stops at 0 and stays in fadingOut, so the output remains silent until some
        // other call changes the state.
        outputFade = std::max (outputFade - fadeStep, 0.0f);
        gain = outputFade;
    }

    // The transport fade multiplies whatever the soft-reset fade gave, so both can act on the same
    // sample.
    if (transportFadeActive)
    {
        transportFade = std::min (transportFade + fadeStep, 1.0f);
        gain *= transportFade;
        if (transportFade >= 1.0f)
            transportFadeActive = false;
    }

    return gain;
}

void OutputStage::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                           const float* dryL, const float* dryR, const float* dryWet, const float* outputGain,
                           bool ambisonic)
{
    // Never touches more channels than the buffer has or than maxChannels allows.
    numChannels = std::min ({ numChannels, buffer.getNumChannels(), maxChannels });

    // Per-sample gains first, so the channel loops below stay simple.
    if ((int) fadeGains.size() < numSamples)
    {
        // The scratch vectors only ever grow; a block no longer than any earlier one allocates
        // nothing.
        fadeGains.resize ((size_t) numSamples);
        wetGains.resize ((size_t) numSamples);
        dryGains.resize ((size_t) numSamples);
    }

    constexpr float halfPi = juce::MathConstants<float>::halfPi;
    for (int n = 0; n < numSamples; ++n)
    {
        fadeGains[(size_t) n] = nextFadeGain();
        const float x = dryWet[n];
        const float o = outputGain[n];
        // sin and cos of x·π/2 keep equal power across the mix. At x = 0.5 both are about 0.707·o;
        // x = 0 gives fully dry and x = 1 fully wet.
        wetGains[(size_t) n] = o * std::sin (x * halfPi);
        dryGains[(size_t) n] = o * std::cos (x * halfPi);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* out = buffer.getWritePointer (ch);
        const float* dry = nullptr;
        float dryScale = 1.0f;

        if (ambisonic)
        {
            // In Ambisonic output the dry signal goes only to channel 0, as the sum of L and R at
            // half gain.
            if (ch == 0)
                dry = dryL, dryScale = 0.5f;
        }
        else if (ch == 0)
            dry = dryL;
        else if (ch == 1)
            dry = dryR;

        for (int n = 0; n < numSamples; ++n)
        {
            // Only the wet signal passes through the saturator; the dry signal is added after it,
            // unclipped.
            float y = saturate (wetGains[(size_t) n] * out[n]);
            if (dry != nullptr)
                y += dryGains[(size_t) n] * dryScale * (ambisonic ? dryL[n] + dryR[n] : dry[n]);
            out[n] = y * fadeGains[(size_t) n];
        }
    }
}
