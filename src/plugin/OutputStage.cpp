#include "plugin/OutputStage.h"

#include "dsp/FiniteSignal.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// tanh without libm, to within 3.8e-7 relative: the saturation runs on every sample of up to 64
// channels, where libm's tanhf would be most of the block's cost. An odd rational function,
// a P(a^2) / Q(a^2) for |a| <= 9 (tanh 9 = 1 - 3e-8), fitted to tanh's relative error
// (2e-8 before float rounding). Branch-free, so the channel loop vectorises. A non-finite x
// gives 0: a NaN must never come out as the ceiling, a constant.
inline float fastTanh (float x) noexcept
{
    // |x| limited to 9 on the bit pattern: for non-negative floats the integer order is the
    // numeric order, and an integer minimum needs no branch.
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const std::int32_t magnitude = bits & 0x7fffffff;
    const std::int32_t over = 0x41100000 - magnitude; // 9.0f
    const std::int32_t limited = magnitude + (over & (over >> 31));
    float a;
    std::memcpy (&a, &limited, sizeof (a));

    const float s = a * a;
    const float p = (((1.3346712142489871144e-8f * s + 2.0603618443158207125e-5f) * s + 3.4952670313487899367e-3f) * s +
                     0.13380758512770474762f) *
            s +
        0.99999997939822111877f;
    const float q = (((7.7733868444515433295e-7f * s + 3.2851022021521664196e-4f) * s + 0.025875770995957590794f) * s +
                     0.46714074059318570094f) *
            s +
        1.0f;
    const float r = a * p / q;

    std::int32_t out;
    std::memcpy (&out, &r, sizeof (out));
    out |= bits & (std::int32_t) 0x80000000;
    // All ones for NaN and infinity (magnitude at or above the infinity pattern), else 0.
    out &= ~((0x7f7fffff - magnitude) >> 31);
    float result;
    std::memcpy (&result, &out, sizeof (result));
    return result;
}
} // namespace

void OutputStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const double sampleRate = processSpec.sampleRate;
    const auto capacity = (size_t) std::max (processSpec.maximumBlockSize, (juce::uint32) 1);
    fadeGains.assign (capacity, 0.0f);
    wetGains.assign (capacity, 0.0f);
    dryGains.assign (capacity, 0.0f);
    dryMono.assign (capacity, 0.0f);

    fadeStep = (float) (200.0 / sampleRate);
    settle();
}

void OutputStage::settle() noexcept
{
    state = SoftResetState::idle;
    outputFade = 1.0f;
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
    transportFade = 0.0f;
    transportFadeActive = true;
}

float OutputStage::saturate (float x) noexcept
{
    return saturationCeiling * fastTanh (saturationDrive * x);
}

float OutputStage::nextFadeGain() noexcept
{
    float gain = 1.0f;

    if (state == SoftResetState::fadingIn)
    {
        outputFade = std::min (outputFade + fadeStep, 1.0f);
        gain = outputFade;
        if (outputFade >= 1.0f)
            state = SoftResetState::idle;
    }
    else if (state == SoftResetState::fadingOut)
    {
        outputFade = std::max (outputFade - fadeStep, 0.0f);
        gain = outputFade;
    }

    if (transportFadeActive)
    {
        transportFade = std::min (transportFade + fadeStep, 1.0f);
        gain *= transportFade;
        if (transportFade >= 1.0f)
            transportFadeActive = false;
    }

    return gain;
}

void OutputStage::process (float* const* channels, int numChannels, int numSamples, const float* dryL,
                           const float* dryR, const float* dryWet, const float* outputGain, bool ambisonic)
{
    numChannels = std::min (numChannels, maxChannels);
    const int capacity = (int) fadeGains.size();
    if (capacity == 0)
        return; // not prepared

    // Calls longer than the prepared block run in pieces, so the scratch never grows here.
    for (int offset = 0; offset < numSamples; offset += capacity)
        processChunk (channels, numChannels, offset, std::min (capacity, numSamples - offset), dryL, dryR, dryWet,
                      outputGain, ambisonic);
}

void OutputStage::fillGains (const float* dryWet, const float* outputGain, int numSamples) noexcept
{
    // Without a running fade every gain is 1.
    if (state == SoftResetState::idle && ! transportFadeActive)
        std::fill_n (fadeGains.begin(), numSamples, 1.0f);
    else
        for (int n = 0; n < numSamples; ++n)
            fadeGains[(size_t) n] = nextFadeGain();

    // A settled mix (the common case) needs its sine and cosine once.
    constexpr float halfPi = juce::MathConstants<float>::halfPi;
    const bool settled = std::all_of (dryWet, dryWet + numSamples, [x = dryWet[0]] (float v) { return v == x; });
    if (settled)
    {
        const float wet = std::sin (dryWet[0] * halfPi), dry = std::cos (dryWet[0] * halfPi);
        for (int n = 0; n < numSamples; ++n)
        {
            wetGains[(size_t) n] = OutputStage::saturationDrive * (outputGain[n] * wet);
            dryGains[(size_t) n] = outputGain[n] * dry;
        }
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const float x = dryWet[n];
        const float o = outputGain[n];
        wetGains[(size_t) n] = OutputStage::saturationDrive * (o * std::sin (x * halfPi));
        dryGains[(size_t) n] = o * std::cos (x * halfPi);
    }
}

namespace
{
// One channel's pass: saturated wet (`wet` holds the saturation's drive times the wet gain),
// plus a dry signal where one goes, faded. The saturation of a non-finite sample is silence, so
// a wet-only channel is always finite; with a dry signal (an input beyond the float range,
// amplified) a sample that is still not finite is silence. Built for AVX2 and the baseline: up
// to 49 channels run it every block.
CORVANE_AVX2_CLONES void mixWetChannel (float* out, const float* wet, const float* fade, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
        out[n] = OutputStage::saturationCeiling * fastTanh (wet[n] * out[n]) * fade[n];
}

CORVANE_AVX2_CLONES void mixDryChannel (float* out, const float* wet, const float* dryGain, const float* dry,
                                        const float* fade, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
        out[n] = FiniteSignal::finiteOrZero (
            (OutputStage::saturationCeiling * fastTanh (wet[n] * out[n]) + dryGain[n] * dry[n]) * fade[n]);
}
} // namespace

void OutputStage::processChunk (float* const* channels, int numChannels, int offset, int numSamples, const float* dryL,
                                const float* dryR, const float* dryWet, const float* outputGain,
                                bool ambisonic) noexcept
{
    dryL += offset;
    dryR += offset;
    fillGains (dryWet + offset, outputGain + offset, numSamples);

    const float* wet = wetGains.data();
    const float* dryGain = dryGains.data();
    const float* fade = fadeGains.data();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* out = channels[ch] + offset;
        if (ambisonic && ch == 0)
        {
            // W carries half the sum of both dry sides.
            for (int n = 0; n < numSamples; ++n)
                dryMono[(size_t) n] = 0.5f * (dryL[n] + dryR[n]);
            mixDryChannel (out, wet, dryGain, dryMono.data(), fade, numSamples);
        }
        else if (! ambisonic && ch < 2)
            mixDryChannel (out, wet, dryGain, ch == 0 ? dryL : dryR, fade, numSamples);
        else
            mixWetChannel (out, wet, fade, numSamples);
    }
}
