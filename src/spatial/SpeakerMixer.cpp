#include "spatial/SpeakerMixer.h"

#include <algorithm>
#include <cmath>

void SpeakerMixer::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const double sampleRate = processSpec.sampleRate;
    lfeFilter.coefficients = juce::dsp::IIR::Coefficients<double>::makeLowPass (sampleRate > 0.0 ? sampleRate : 44100.0,
                                                                                lfeCutoffHz, 1.0 / std::sqrt (2.0));
    lfeFilter.reset();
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
            for (int j = 0; j < len; ++j)
                lfeSum[(size_t) j] += signal[j];

            for (int s = 0; s < numSpeakers; ++s)
            {
                const int channel = layout.speakers[(size_t) s].channel;
                if (channel < 0 || channel >= channelLimit)
                    continue;

                const float g = previousGains[i][(size_t) s];
                const float d = currentGains[i][(size_t) s] - g;
                float* out = outputs[channel] + start;
                // A still gain needs no ramp.
                if (d == 0.0f)
                    for (int j = 0; j < len; ++j)
                        out[j] += g * signal[j];
                else
                    for (int j = 0; j < len; ++j)
                        out[j] += (g + d * ramp[(size_t) j]) * signal[j];
            }
        }

        if (hasLfe)
        {
            float* out = outputs[layout.lfeChannel] + start;
            for (int j = 0; j < len; ++j)
                out[j] += (float) lfeFilter.processSample ((double) lfeSum[(size_t) j]) * lfeLevel;
        }
    }
}
