#pragma once

#include "spatial/BinauralRenderer.h"
#include "spatial/SourcePosition.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The processor's two binaural renderers: the timer loads the requested profile into the one
// the audio thread does not read and publishes it; the audio thread notices the change and
// crossfades from the old renderer to the new one, the new one's gain rising linearly per
// sample and the two gains summing to 1. Two sets render the same objects at the same
// directions, so much of their outputs is in phase (low frequencies, interaural delays):
// equal-power gains would lift that part by up to 3 dB in mid-fade.
//
// The loader never touches a renderer the audio thread may still read: it waits until the
// audio thread has started a block with the last published renderer (so a block that began
// before the publication has finished), and while a crossfade still reads the old one.
//
// Hosts call prepareToPlay on threads of their own while the timer may be loading, so
// preparing and loading exclude each other through one lock, which the audio thread never
// takes: a load holds it from the first read of the specs to the publication, prepare()
// waits for a running load to end, and a load that finds prepare() running leaves its work
// to the next tick. prepare() touches no renderer, so the published one plays on unchanged
// until the reload at the new specs replaces it.
class BinauralRendererPair
{
public:
    // How long a renderer switch crossfades (4096 samples at 48 kHz).
    static constexpr double switchFadeMs = 4096.0 / 48.0;

    // The prepared sample rate and largest block; the selected profile is reloaded at the next
    // load step. Any thread, while the audio thread is stopped (as hosts prepare).
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    //==============================================================================
    // Message thread (processor timer).

    // Loads the requested profile into the write renderer and publishes it, unless it is
    // already loaded (or was attempted), a crossfade runs, the audio thread has not yet
    // taken up the last publication, or prepare() is running. Returns true when a renderer
    // was published.
    bool loadRequestedProfile();

    // The set of the custom profile, already checked (SofaSetCheck, BinauralRenderer::loadsAt);
    // null forgets it. While the custom profile is selected, the next load step switches to it.
    void setCustomSet (std::shared_ptr<const juce::MemoryBlock> set);
    bool hasCustomSet();

    //==============================================================================
    // Audio thread.

    // Starts a Binaural block: records the selected profile (out-of-range values clamp to
    // 0..5) and returns whether the HRTF path renders it (the published renderer holds a
    // data set). On the HRTF path this also starts a renderer crossfade when a new
    // renderer has been published.
    bool beginBlock (int hrtfProfile) noexcept;

    // HRTF path, after beginBlock returned true: fetches responses for the directions of the
    // objects flagged in `placed` (the distances are not used) and writes the binaural mix of
    // the active sources' n samples to outL/outR.
    void render (const float* const* sources, const bool* active, const SourcePosition* positions, const bool* placed,
                 int n, float* outL, float* outR) noexcept;

    // Clears the signal and direction state of the published renderer (soft reset).
    void resetActive() noexcept;

    //==============================================================================
    BinauralRenderer& getRenderer (int index) noexcept { return renderers[(std::size_t) (index & 1)]; }
    BinauralRenderer& getActiveRenderer() noexcept
    {
        return getRenderer (activeRendererIndex.load (std::memory_order_acquire));
    }
    int getActiveRendererIndex() const noexcept { return activeRendererIndex.load (std::memory_order_acquire); }
    int getRequestedProfile() const noexcept { return requestedProfile.load (std::memory_order_relaxed); }
    int getLoadedProfileMarker() const noexcept { return loadedProfileMarker.load (std::memory_order_relaxed); }
    bool isSwitching() const noexcept { return rendererFading; }
    // Samples a renderer switch lasts at the prepared sample rate.
    int getSwitchLength() const noexcept { return switchLength; }

private:
    void startSwitchIfPublished (int active) noexcept;
    void mixOldRenderer (const float* const* sources, const bool* active, int n, float* outL, float* outR) noexcept;

    std::array<BinauralRenderer, 2> renderers;
    std::atomic<int> activeRendererIndex { 0 };

    // Held by a load and by prepare(); guards the write index and the specs.
    std::mutex preparation;
    int writeRendererIndex = 1;
    std::atomic<int> loadedProfileMarker { -1 };
    std::atomic<int> requestedProfile { 0 };
    std::shared_ptr<const juce::MemoryBlock> customSet; // guarded by preparation

    // The published renderer the audio thread last started a block with.
    std::atomic<int> acknowledgedRendererIndex { 0 };

    double sampleRate = 44100.0;
    int blockSize = BinauralRenderer::minimumScratch;

    // Audio-thread renderer switch.
    int lastRendererIndex = 0;
    bool rendererFading = false;
    std::atomic<bool> rendererFadeBusy { false };
    int switchLength = 1; // samples
    int switchDone = 0;   // samples of the running switch so far
    int oldRendererIndex = 0;
    std::vector<float> oldOutL, oldOutR;
};
