/*
 * Keeps two renderers so that a profile can load into one while the audio thread plays the other.
 * The timer's loadRequestedProfile fills the write renderer and publishes its index through
 * activeRendererIndex. On the audio thread, beginBlock reads that index, acknowledges it through
 * acknowledgedRendererIndex and, on the HRTF path, starts a crossfade that render() and
 * mixOldRenderer carry out over switchLength samples. rendererFadeBusy holds the loader back while
 * a crossfade still reads the old renderer. prepare() runs before any load or block, and render()
 * is called only after beginBlock returned true.
 */
#include "spatial/BinauralRendererPair.h"

#include <algorithm>
#include <cmath>

void BinauralRendererPair::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const std::lock_guard<std::mutex> guard (preparation);
    sampleRate = processSpec.sampleRate;
    // A host that reports a maximum block of 0 still gets a block size of 1.
    blockSize = (int) std::max (processSpec.maximumBlockSize, (juce::uint32) 1);
    // At 48 kHz switchFadeMs gives 4096 samples, and at 44.1 kHz it gives lround (3763.2) = 3763.
    // The floor of 1 keeps mixOldRenderer's step finite.
    switchLength = std::max (1, (int) std::lround (switchFadeMs * 0.001 * sampleRate));

    // The old renderer's scratch holds at least minimumScratch samples, and mixOldRenderer renders
    // longer blocks in pieces of this size.
    const auto scratchSize = (std::size_t) std::max (blockSize, BinauralRenderer::minimumScratch);
    oldOutL.resize (scratchSize);
    oldOutR.resize (scratchSize);

    // No profile is -1, so the next load step reloads the requested one at these specs.
    loadedProfileMarker.store (-1, std::memory_order_relaxed);
}

bool BinauralRendererPair::loadRequestedProfile()
{
    // This never blocks: while prepare() or setCustomSet holds the lock, the load waits for the
    // next timer tick.
    const std::unique_lock<std::mutex> guard (preparation, std::try_to_lock);
    if (! guard.owns_lock())
        return false;

    const int requested = requestedProfile.load (std::memory_order_relaxed);
    // The marker is set even when a load fails, so a set that cannot be opened is not retried on
    // every tick.
    if (requested == loadedProfileMarker.load (std::memory_order_relaxed))
        return false;
    // The custom profile without its set keeps the renderer playing until the session moves on.
    if (requested == BinauralRenderer::customProfile && customSet == nullptr)
        return false;

    // The audio thread sets rendererFadeBusy before it acknowledges a publication, so once
    // the acknowledgement is seen the busy flag is current.
    if (acknowledgedRendererIndex.load (std::memory_order_acquire) !=
            activeRendererIndex.load (std::memory_order_relaxed) ||
        rendererFadeBusy.load (std::memory_order_acquire))
        return false;

    // The write renderer is never the published one, so the audio thread reads it only after the
    // index store below.
    auto& renderer = renderers[(std::size_t) writeRendererIndex];
    // The specs go in before the load, which sizes the renderer's buffers from them.
    renderer.setProcessingSpecs (sampleRate, blockSize);
    if (requested == BinauralRenderer::customProfile)
        renderer.loadProfileFromData (requested, customSet->getData(), customSet->getSize());
    else
        renderer.loadProfile (requested);

    // The release pairs with the acquire in beginBlock, so the loaded renderer's state is visible
    // to the audio thread before it reads the index.
    activeRendererIndex.store (writeRendererIndex, std::memory_order_release);
    writeRendererIndex = 1 - writeRendererIndex;
    loadedProfileMarker.store (requested, std::memory_order_relaxed);
    return true;
}

void BinauralRendererPair::setCustomSet (std::shared_ptr<const juce::MemoryBlock> set)
{
    const std::lock_guard<std::mutex> guard (preparation);
    // The set is swapped under the lock so that a load never reads a set while it is being
    // replaced.
    customSet = std::move (set);
    // A custom profile already loaded is loaded again from the new set.
    if (loadedProfileMarker.load (std::memory_order_relaxed) == BinauralRenderer::customProfile)
        loadedProfileMarker.store (-1, std::memory_order_relaxed);
}

bool BinauralRendererPair::hasCustomSet()
{
    const std::lock_guard<std::mutex> guard (preparation);
    return customSet != nullptr;
}

bool BinauralRendererPair::beginBlock (int hrtfProfile) noexcept
{
    // Out-of-range selections clamp, so 9 becomes numProfiles - 1 and the loader compares a valid
    // profile with the marker.
    requestedProfile.store (std::clamp (hrtfProfile, 0, BinauralRenderer::numProfiles - 1), std::memory_order_relaxed);

    const int active = activeRendererIndex.load (std::memory_order_acquire);
    // Profile 0 has no data set, so the caller takes the simple path and no crossfade starts.
    const bool useHrtf = renderers[(std::size_t) active].getLoadedProfile() != 0;
    if (useHrtf)
        startSwitchIfPublished (active);

    // This is stored after startSwitchIfPublished, so a loader that sees this index knows that no
    // block begun before the publication is still running.
    acknowledgedRendererIndex.store (active, std::memory_order_release);
    return useHrtf;
}

void BinauralRendererPair::startSwitchIfPublished (int active) noexcept
{
    // Nothing happens when the renderer was already taken up or a crossfade is running; during a
    // fade rendererFadeBusy keeps the loader from publishing.
    if (active == lastRendererIndex || rendererFading)
        return;

    rendererFading = true;
    rendererFadeBusy.store (true, std::memory_order_release);
    switchDone = 0;
    // The renderer played until now becomes the one that fades out.
    oldRendererIndex = lastRendererIndex;
    lastRendererIndex = active;
}

void BinauralRendererPair::render (const float* const* sources, const bool* active, const SourcePosition* positions,
                                   const bool* placed, int n, float* outL, float* outR) noexcept
{
    // An empty block leaves outL/outR untouched and does not advance a crossfade.
    if (n <= 0)
        return;

    auto& renderer = renderers[(std::size_t) lastRendererIndex];
    // Only the new renderer gets direction updates; during a crossfade the old one renders with
    // the responses it last fetched.
    for (int i = 0; i < BinauralRenderer::numSources; ++i)
        if (placed[i])
            renderer.updateSourceHRIR (i, positions[i].azimuth, positions[i].elevation);

    renderer.renderSourceBuffers (sources, active, n, outL, outR);

    if (rendererFading)
        mixOldRenderer (sources, active, n, outL, outR);
}

void BinauralRendererPair::mixOldRenderer (const float* const* sources, const bool* active, int n, float* outL,
                                           float* outR) noexcept
{
    auto& old = renderers[(std::size_t) oldRendererIndex];
    // Blocks longer than the scratch are rendered and mixed in chunks of this many samples.
    const int capacity = (int) std::min (oldOutL.size(), oldOutR.size());
    const float* chunkSources[BinauralRenderer::numSources];
    const float step = 1.0f / (float) switchLength;

    // The new renderer's gain at sample j of the switch is (j + 1)/switchLength, up to 1; the
    // old one's is 1 minus it.
    for (int offset = 0; offset < n; offset += capacity)
    {
        const int length = std::min (capacity, n - offset);
        for (int i = 0; i < BinauralRenderer::numSources; ++i)
            chunkSources[i] = sources[i] != nullptr ? sources[i] + offset : nullptr;

        old.renderSourceBuffers (chunkSources, active, length, oldOutL.data(), oldOutR.data());

        // This is the fade position of the chunk's first sample, counting the earlier chunks of
        // the same call.
        const int done = switchDone + offset;
        for (int j = 0; j < length; ++j)
        {
            // With switchLength 4096 and switchDone 4000, a 256-sample block raises gNew from
            // 4001/4096 to 1 at its 96th sample. The rest of the block is the new renderer's
            // output alone.
            const float gNew = std::min ((float) (done + j + 1) * step, 1.0f);
            const float gOld = 1.0f - gNew;
            outL[offset + j] = oldOutL[(std::size_t) j] * gOld + outL[offset + j] * gNew;
            outR[offset + j] = oldOutR[(std::size_t) j] * gOld + outR[offset + j] * gNew;
        }
    }

    // The count is clamped at switchLength; in the example above it becomes 4096 and the fade
    // ends.
    switchDone = std::min (switchDone + n, switchLength);
    if (switchDone >= switchLength)
    {
        rendererFading = false;
        // The release lets the loader, which reads this flag with acquire, publish again.
        rendererFadeBusy.store (false, std::memory_order_release);
    }
}

void BinauralRendererPair::resetActive() noexcept
{
    getActiveRenderer().reset();
}
