/*
 * Adds each active object's block into its speakers' output channels with gains ramped per sample,
 * working in chunks of chunkSize so the ramp and LFE scratch arrays stay fixed-size. Each active
 * object's signal is also summed, ungained, into lfeSum, which the biquad low-passes onto the LFE
 * channel at lfeLevel. prepare must run before render so the filter matches the sample rate, and
 * the filter's state carries on across chunks and blocks.
 */
#include "spatial/SpeakerMixer.h"

#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace
{
// out[j] += (from + (to - from) x ramp[j]) x in[j]; a still gain needs no ramp.
CORVANE_AVX2_CLONES void addRamped (float* out, const float* in, float from, float to, const float* ramp,
                                    int len) noexcept
{
    // Exact equality picks the cheaper loop only for a gain that does not move; any change,
    // however small, takes the ramped loop.
    const float delta = to - from;
    if (delta == 0.0f)
        for (int j = 0; j < len; ++j)
            out[j] += from * in[j];
    else
        for (int j = 0; j < len; ++j)
            out[j] += (from + delta * ramp[j]) * in[j];
}

CORVANE_AVX2_CLONES void addSignal (float* sum, const float* in, int len) noexcept
{
    for (int j = 0; j < len; ++j)
        sum[j] += in[j];
}
} // namespace

void SpeakerMixer::LfeFilter::run (const float* in, float* out, float level, int len) noexcept
{
    // The state is worked on in locals and stored back, so the next chunk or block continues the
    // same filter without a step.
    double z1 = s1, z2 = s2;
    for (int j = 0; j < len; ++j)
    {
        const double x = (double) in[j];
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        out[j] += (float) y * level;
    }
    s1 = z1;
    s2 = z2;
}

void SpeakerMixer::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const double sampleRate = processSpec.sampleRate;
    // An unset rate falls back to 44100 Hz; Q = 1/sqrt 2 gives a Butterworth response.
    const auto design = juce::dsp::IIR::Coefficients<double>::makeLowPass (sampleRate > 0.0 ? sampleRate : 44100.0,
                                                                           lfeCutoffHz, 1.0 / std::sqrt (2.0));
    // JUCE keeps b0, b1, b2, a1, a2, already divided by a0.
    const double* c = design->getRawCoefficients();
    // The two state members keep their default 0, so a new design also clears the memory.
    lfeFilter = { c[0], c[1], c[2], c[3], c[4] };
}

void SpeakerMixer::render (const ObjectBlock& block, const Gains* previousGains, const Gains* currentGains,
                           const SpeakerLayout& layout, float* const* outputs, int numOutputChannels) noexcept
{
    const int channelLimit = std::min (numOutputChannels, maxOutputChannels);
    const int numSpeakers = std::clamp (layout.numSpeakers, 0, SpeakerLayout::maxSpeakers);
    const bool hasLfe = layout.lfeChannel >= 0 && layout.lfeChannel < channelLimit;
    const int numSamples = block.numSamples;
    const float step = block.rampStep();

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = std::min (chunkSize, numSamples - start);
        std::fill (lfeSum.begin(), lfeSum.begin() + len, 0.0f);
        for (int j = 0; j < len; ++j)
            ramp[(size_t) j] = (float) (start + j) * step;

        for (int i = 0; i < ObjectBlock::numObjects; ++i)
        {
            if (! block.active[i] || block.signals[i] == nullptr)
                continue;

            const float* signal = block.signals[i] + start;
            addSignal (lfeSum.data(), signal, len);

            for (int s = 0; s < numSpeakers; ++s)
            {
                const int channel = layout.speakers[(size_t) s].channel;
                const float from = previousGains[i][(size_t) s];
                const float to = currentGains[i][(size_t) s];
                // Most panners give most speakers nothing: a silent speaker is skipped.
                if (channel < 0 || channel >= channelLimit || (from == 0.0f && to == 0.0f))
                    continue;
                addRamped (outputs[channel] + start, signal, from, to, ramp.data(), len);
            }
        }

        // The LFE is only written when its channel lies below channelLimit.
        if (hasLfe)
            lfeFilter.run (lfeSum.data(), outputs[layout.lfeChannel] + start, lfeLevel, len);
    }
}
