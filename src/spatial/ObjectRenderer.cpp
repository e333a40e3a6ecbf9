/*
 * Renders one block of the twelve objects. render() keeps a read of the published layout slot open
 * for the whole block, asks the router for the branch that fits the format and the algorithm,
 * turns each audible object's position to head coordinates, updates that branch's gains per object
 * (keeping the previous block's gains for the ramp), and then mixes. The HRTF, speaker and
 * Ambisonic branches read weightedSignals, which applyDistanceGains fills first. The gain-only
 * two-channel branches take the raw frame signals and apply the distance ramp inside
 * StereoGainMixer instead. prepare() must run before render(), because it sizes every scratch
 * buffer to the largest block.
 */
#include "spatial/ObjectRenderer.h"

#include "dsp/FiniteSignal.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/DirectBinauralAlgorithm.h"
#include "spatial/StereoEncoder.h"

#include <algorithm>

void ObjectRenderer::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // A maximum block size of zero still gets one-sample buffers, so no scratch vector is left
    // empty.
    const int blockSize = (int) std::max (processSpec.maximumBlockSize, (juce::uint32) 1);

    speakerMixer.prepare (processSpec);
    ambisonicEncoder.prepare (processSpec);
    binaural.prepare (processSpec);

    for (size_t i = 0; i < weightedSignals.size(); ++i)
    {
        weightedSignals[i].assign ((size_t) blockSize, 0.0f);
        // The pointers are taken again after assign, which may reallocate. They stay valid until
        // the next prepare().
        weightedPointers[i] = weightedSignals[i].data();
    }
    twoChannelL.assign ((size_t) blockSize, 0.0f);
    twoChannelR.assign ((size_t) blockSize, 0.0f);

    previousStereoGains.fill ({});
    currentStereoGains.fill ({});
    previousSpeakerGains.fill ({});
    currentSpeakerGains.fill ({});
    // -1 matches no format, so the first updateGains() after prepare sees a format change and the
    // speaker gains start without a ramp.
    lastRenderedFormat = -1;
}

namespace
{
// Format channel c to its bus channel: a pointer permutation, fixed for the layout and the bus.
void route (const ChannelMap& map, float* const* busChannels, float** outputs, int numOutputChannels) noexcept
{
    // The permutation is used only when the map was built for a bus of exactly this width; any
    // other width sends channel c to bus channel c. Example: with busWidth 6, six outputs and
    // busChannel[0] = 2, format channel 0 goes to bus channel 2.
    const bool forThisBus = map.busWidth == numOutputChannels;
    for (int c = 0; c < numOutputChannels; ++c)
        outputs[c] = busChannels[forThisBus ? map.busChannel[(size_t) c] : c];
}
} // namespace

void ObjectRenderer::resetSignalState() noexcept
{
    binaural.resetActive();
    ambisonicEncoder.clearFilterMemories();
    speakerMixer.clearLfeMemory();
}

bool ObjectRenderer::routeOutputs (float* const* busChannels, float** outputs, int numOutputChannels) noexcept
{
    // The slot is read only between beginRead and endRead, so the format is copied out before the
    // read is closed.
    const LayoutSlot& slot = layoutPublisher.beginRead();
    route (slot.channels, busChannels, outputs, numOutputChannels);
    const bool ambisonic = outputFormatInfo (slot.format).isAmbisonic;
    layoutPublisher.endRead();
    return ambisonic;
}

RenderRoute::Branch ObjectRenderer::render (const ObjectFrame& frame, RenderAlgorithm algorithm, int hrtfProfile,
                                            float* const* busChannels, float** outputs, int numOutputChannels) noexcept
{
    // The read stays open until the end of render(), because the speaker branch still reads
    // slot.layout.
    const LayoutSlot& slot = layoutPublisher.beginRead();
    route (slot.channels, busChannels, outputs, numOutputChannels);
    const RenderRoute route = router.route (slot.format, algorithm);
    // The requested profile is only recorded, and a set only loaded, while Binaural is active.
    const bool hrtf = route.branch == RenderRoute::Branch::binaural && binaural.beginBlock (hrtfProfile);

    // Positions are turned before updateGains, which pans headPositions rather than
    // frame.positions.
    turnToHead (frame);
    updateGains (frame, route, slot, hrtfProfile);
    // The two-channel gain branches weight each object as they mix it, in one pass.
    const bool gainPair =
        route.branch == RenderRoute::Branch::stereo || (route.branch == RenderRoute::Branch::binaural && ! hrtf);
    // Only the HRTF, speaker and Ambisonic branches read weightedSignals, so the two-channel gain
    // branches skip filling them.
    if (! gainPair)
        applyDistanceGains (frame);
    // The block points at the weighted signals, not at frame.signals. Only the HRTF, speaker and
    // Ambisonic cases read it.
    const ObjectBlock block { weightedPointers.data(), frame.active.data(), frame.numSamples };

    switch (route.branch)
    {
        case RenderRoute::Branch::binaural:
            // When beginBlock returns false, the block falls back to the binaural gain pair that
            // updateGains computed, mixed like stereo.
            if (hrtf)
            {
                // The convolving renderer writes into the two scratch channels, which are then
                // copied to outputs 0 and 1.
                binaural.render (block.signals, block.active, headPositions.data(), frame.audible.data(),
                                 block.numSamples, twoChannelL.data(), twoChannelR.data());
                writeTwoChannels (block.numSamples, outputs, numOutputChannels);
            }
            else
                mixTwoChannels (frame, outputs, numOutputChannels);
            break;
        case RenderRoute::Branch::stereo: mixTwoChannels (frame, outputs, numOutputChannels); break;
        case RenderRoute::Branch::speakers:
            // Each object's speaker gains go in as the pair from the previous block and this
            // block, the endpoints of its ramp.
            speakerMixer.render (block, previousSpeakerGains.data(), currentSpeakerGains.data(), slot.layout, outputs,
                                 numOutputChannels);
            break;
        case RenderRoute::Branch::ambisonic: ambisonicEncoder.render (block, outputs, numOutputChannels); break;
    }

    // The slot is released only after every branch has finished with slot.layout.
    layoutPublisher.endRead();
    return route.branch;
}

void ObjectRenderer::turnToHead (const ObjectFrame& frame) noexcept
{
    // Turning the directions before any branch pans keeps one rule for every output; for
    // Ambisonics it rotates the encoded directions while each object keeps its own near-field
    // filter, as the distance does not change.
    for (size_t i = 0; i < (size_t) numObjects; ++i)
        if (frame.audible[i])
            headPositions[i] = frame.listener.toHead (frame.positions[i]);
}

void ObjectRenderer::updateGains (const ObjectFrame& frame, const RenderRoute& route, const LayoutSlot& slot,
                                  int hrtfProfile)
{
    const auto context = LayoutContext::of (slot);
    // A layout speaker count outside 0..maxSpeakers is clamped before it is passed to computeGains
    // as the length of the gain array.
    const int numSpeakers = std::clamp (slot.layout.numSpeakers, 0, SpeakerLayout::maxSpeakers);
    const bool formatChanged = slot.format != lastRenderedFormat;
    // This is updated every block whatever the branch, so a format change counts only in the block
    // where it happens.
    lastRenderedFormat = slot.format;
    // The profile's ILD scale is looked up once per block, not once per object.
    const float ildScale = binauralProfiles[binauralProfileRow (hrtfProfile)].ildScale;

    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        // Objects that are not audible keep both their previous and their current gains, so an
        // object that returns ramps from the gains it last had.
        if (! frame.audible[i])
            continue;

        const SourcePosition& position = headPositions[i];
        switch (route.branch)
        {
            case RenderRoute::Branch::binaural:
                // Current moves into previous before the new pair is written, which gives the
                // mixer this block's ramp endpoints.
                previousStereoGains[i] = currentStereoGains[i];
                DirectBinauralAlgorithm::binauralGains (position, ildScale, currentStereoGains[i].left,
                                                        currentStereoGains[i].right);
                break;
            case RenderRoute::Branch::stereo:
            {
                const auto g = StereoEncoder::compute (route.stereoEncoding, position.azimuth);
                previousStereoGains[i] = currentStereoGains[i];
                currentStereoGains[i] = { g.left, g.right };
                break;
            }
            case RenderRoute::Branch::speakers:
                previousSpeakerGains[i] = currentSpeakerGains[i];
                // The gains are zeroed first, so speakers the panner does not write stay silent.
                currentSpeakerGains[i].fill (0.0f);
                route.algorithm->computeGains (position, context, currentSpeakerGains[i].data(), numSpeakers);
                break;
            case RenderRoute::Branch::ambisonic: break; // encoded for all objects below
        }

        // Speaker gains of another layout belong to other channels: start from this block's.
        if (formatChanged)
            previousSpeakerGains[i] = currentSpeakerGains[i];
    }

    // Ambisonic encoding takes every object's head position and audible flag in one call after the
    // loop.
    if (route.branch == RenderRoute::Branch::ambisonic)
        ambisonicEncoder.update (route.ambisonicOrder, headPositions.data(), frame.audible.data());
}

void ObjectRenderer::applyDistanceGains (const ObjectFrame& frame) noexcept
{
    // The one place the distance gain meets the signal: ramped from the previous block's
    // value to this block's, the same for every branch. A non-finite sample (a block in which
    // the engine met one) is silence here, so no convolver, near-field or LFE filter keeps it.
    const int numSamples = frame.numSamples;
    // Example: with 4 samples the step is 1/3, so the gain runs previous, previous + delta/3,
    // previous + 2·delta/3 and exactly distanceGain on the last sample. A one-sample block gets
    // step 0 and uses the previous gain alone.
    const float step = numSamples > 1 ? 1.0f / (float) (numSamples - 1) : 0.0f;

    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        // The weighted buffers of inactive objects are not written this block.
        if (! frame.active[i])
            continue;

        const float* signal = frame.signals[i];
        float* weighted = weightedSignals[i].data();
        const float previous = frame.distanceGainPrevious[i];
        const float delta = frame.distanceGain[i] - previous;
        for (int n = 0; n < numSamples; ++n)
            weighted[n] = FiniteSignal::finiteOrZero (signal[n] * (previous + delta * ((float) n * step)));
    }
}

void ObjectRenderer::mixTwoChannels (const ObjectFrame& frame, float* const* outputs, int numOutputChannels) noexcept
{
    const StereoGainMixer::Objects objects { frame.signals.data(),
                                             frame.active.data(),
                                             frame.distanceGainPrevious.data(),
                                             frame.distanceGain.data(),
                                             previousStereoGains.data(),
                                             currentStereoGains.data(),
                                             numObjects };
    // Straight into the cleared outputs when both exist.
    if (numOutputChannels >= 2)
    {
        // StereoGainMixer receives frame.signals and both distance gains, so the distance ramp is
        // applied there and not by applyDistanceGains.
        StereoGainMixer::mix (objects, outputs[0], outputs[1], frame.numSamples);
        return;
    }
    // With fewer than two outputs, the mix goes into the cleared scratch channels.
    // writeTwoChannels then copies left to output 0 if it exists and writes nothing when there are
    // no outputs.
    std::fill_n (twoChannelL.begin(), frame.numSamples, 0.0f);
    std::fill_n (twoChannelR.begin(), frame.numSamples, 0.0f);
    StereoGainMixer::mix (objects, twoChannelL.data(), twoChannelR.data(), frame.numSamples);
    writeTwoChannels (frame.numSamples, outputs, numOutputChannels);
}

void ObjectRenderer::writeTwoChannels (int numSamples, float* const* outputs, int numOutputChannels) const noexcept
{
    // This copies rather than adds, so it replaces what the outputs held.
    if (numOutputChannels > 0)
        std::copy_n (twoChannelL.begin(), numSamples, outputs[0]);
    if (numOutputChannels > 1)
        std::copy_n (twoChannelR.begin(), numSamples, outputs[1]);
}
