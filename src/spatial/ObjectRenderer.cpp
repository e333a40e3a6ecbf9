#include "spatial/ObjectRenderer.h"

#include "spatial/BinauralProfiles.h"
#include "spatial/DirectBinauralAlgorithm.h"
#include "spatial/StereoEncoding.h"

#include <algorithm>

void ObjectRenderer::prepare (const juce::dsp::ProcessSpec& spec)
{
    const int blockSize = (int) std::max (spec.maximumBlockSize, (juce::uint32) 1);

    speakerMixer.prepare (spec.sampleRate);
    ambisonicEncoder.prepare (spec.sampleRate);
    binaural.prepare (spec.sampleRate, blockSize);

    for (size_t i = 0; i < weightedSignals.size(); ++i)
    {
        weightedSignals[i].assign ((size_t) blockSize, 0.0f);
        weightedPointers[i] = weightedSignals[i].data();
    }
    twoChannelL.assign ((size_t) blockSize, 0.0f);
    twoChannelR.assign ((size_t) blockSize, 0.0f);

    previousStereoGains.fill ({});
    currentStereoGains.fill ({});
    previousSpeakerGains.fill ({});
    currentSpeakerGains.fill ({});
    lastRenderedFormat = -1;
}

RenderRoute::Branch ObjectRenderer::render (const ObjectFrame& frame, int algorithmIndex, int hrtfProfile,
                                            float* const* outputs, int numOutputChannels) noexcept
{
    const LayoutSlot& slot = layoutPublisher.beginRead();
    const RenderRoute route = router.route (slot.format, algorithmIndex);
    // The requested profile is only recorded, and a set only loaded, while Binaural is active.
    const bool hrtf = route.branch == RenderRoute::Branch::binaural && binaural.beginBlock (hrtfProfile);

    updateGains (frame, route, slot, hrtfProfile);

    switch (route.branch)
    {
        case RenderRoute::Branch::binaural: renderBinaural (frame, hrtf, outputs, numOutputChannels); break;
        case RenderRoute::Branch::stereo: renderStereo (frame, outputs, numOutputChannels); break;
        case RenderRoute::Branch::speakers:
            speakerMixer.render (makeObjectBlock (frame), previousSpeakerGains.data(), currentSpeakerGains.data(),
                                 slot.layout, outputs, numOutputChannels);
            break;
        case RenderRoute::Branch::ambisonic:
            ambisonicEncoder.render (makeObjectBlock (frame), outputs, numOutputChannels);
            break;
    }

    layoutPublisher.endRead();
    return route.branch;
}

void ObjectRenderer::updateGains (const ObjectFrame& frame, const RenderRoute& route, const LayoutSlot& slot,
                                  int hrtfProfile)
{
    const auto context = LayoutContext::of (slot);
    const int numSpeakers = std::clamp (slot.layout.numSpeakers, 0, SpeakerLayout::maxSpeakers);
    const bool formatChanged = slot.format != lastRenderedFormat;
    lastRenderedFormat = slot.format;
    const float ildScale = binauralProfiles[binauralProfileRow (hrtfProfile)].ildScale;

    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        if (! frame.audible[i])
            continue;

        const SourcePosition& position = frame.positions[i];
        switch (route.branch)
        {
            case RenderRoute::Branch::binaural:
                previousStereoGains[i] = currentStereoGains[i];
                DirectBinauralAlgorithm::binauralGains (position, ildScale, currentStereoGains[i].left,
                                                        currentStereoGains[i].right);
                break;
            case RenderRoute::Branch::stereo:
            {
                const auto g = StereoEncoding::compute (route.stereoEncoding, position.azimuth, frame.distanceGain[i]);
                previousStereoGains[i] = currentStereoGains[i];
                currentStereoGains[i] = { g.left, g.right };
                break;
            }
            case RenderRoute::Branch::speakers:
                previousSpeakerGains[i] = currentSpeakerGains[i];
                currentSpeakerGains[i].fill (0.0f);
                route.algorithm->computeGains (position, context, currentSpeakerGains[i].data(), numSpeakers);
                break;
            case RenderRoute::Branch::ambisonic: break; // encoded for all objects below
        }

        // Speaker gains of another layout belong to other channels: start from this block's.
        if (formatChanged)
            previousSpeakerGains[i] = currentSpeakerGains[i];
    }

    if (route.branch == RenderRoute::Branch::ambisonic)
        ambisonicEncoder.update (route.ambisonicOrder, frame.positions.data(), frame.audible.data());
}

void ObjectRenderer::renderBinaural (const ObjectFrame& frame, bool hrtf, float* const* outputs,
                                     int numOutputChannels) noexcept
{
    if (hrtf)
        renderHrtf (frame);
    else
        mixStereoGains (frame); // the parametric gains already include each object's distance gain

    writeTwoChannels (frame.numSamples, outputs, numOutputChannels);
}

void ObjectRenderer::renderHrtf (const ObjectFrame& frame) noexcept
{
    const int numSamples = frame.numSamples;
    const float rampStep = numSamples > 1 ? 1.0f / (float) (numSamples - 1) : 0.0f;

    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        if (! frame.active[i])
            continue;

        // The convolvers take each object's full contribution, distance gain included,
        // ramped from the previous block's gain to this block's.
        const float* signal = frame.signals[i];
        float* weighted = weightedSignals[i].data();
        const float start = frame.distanceGainPrevious[i];
        const float step = (frame.distanceGain[i] - start) * rampStep;
        for (int n = 0; n < numSamples; ++n)
            weighted[n] = signal[n] * (start + step * (float) n);
    }

    binaural.render (weightedPointers.data(), frame.active.data(), frame.positions.data(), frame.audible.data(),
                     numSamples, twoChannelL.data(), twoChannelR.data());
}

void ObjectRenderer::renderStereo (const ObjectFrame& frame, float* const* outputs, int numOutputChannels) noexcept
{
    mixStereoGains (frame); // the encodings' gains already include each object's distance gain
    writeTwoChannels (frame.numSamples, outputs, numOutputChannels);
}

void ObjectRenderer::mixStereoGains (const ObjectFrame& frame) noexcept
{
    std::fill_n (twoChannelL.begin(), frame.numSamples, 0.0f);
    std::fill_n (twoChannelR.begin(), frame.numSamples, 0.0f);
    StereoGainMixer::mix (frame.signals.data(), frame.active.data(), previousStereoGains.data(),
                          currentStereoGains.data(), numObjects, twoChannelL.data(), twoChannelR.data(),
                          frame.numSamples);
}

void ObjectRenderer::writeTwoChannels (int numSamples, float* const* outputs, int numOutputChannels) const noexcept
{
    if (numOutputChannels > 0)
        std::copy_n (twoChannelL.begin(), numSamples, outputs[0]);
    if (numOutputChannels > 1)
        std::copy_n (twoChannelR.begin(), numSamples, outputs[1]);
}

ObjectBlock ObjectRenderer::makeObjectBlock (const ObjectFrame& frame) const noexcept
{
    return { frame.signals.data(), frame.active.data(), frame.distanceGainPrevious.data(), frame.distanceGain.data(),
             frame.numSamples };
}
