#pragma once

#include "spatial/BinauralRenderer.h"
#include "spatial/SourcePosition.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The processor's two binaural renderers: the requested profile is loaded into the one the
// audio thread does not read and published; the audio thread notices the change and
// crossfades from the old renderer to the new one, the new one's gain rising linearly per
// sample and the two gains summing to 1. Two sets render the same objects at the same
// directions, so much of their outputs is in phase (low frequencies, interaural delays):
// equal-power gains would lift that part by up to 3 dB in mid-fade.
//
// Loading a set (parsing, resampling, preparing the convolvers) takes from a fraction of a
// second to many seconds for a large user's set, so it runs on a thread of the pair's own:
// the timer's step hands the request over and, on a later tick, publishes the loaded
// renderer. The loader never touches a renderer the audio thread may still read: a load
// starts only once the audio thread has started a block with the last published renderer
// (so a block that began before the publication has finished) and no crossfade reads the
// old one, and nothing else is published while it runs.
//
// Hosts call prepareToPlay on threads of their own while a set may be loading. prepare()
// touches no renderer and never waits for a load: it records the new specs, and a load that
// started before them is not published (the published renderer plays on unchanged until
// the reload at the new specs replaces it). One lock, which the audio thread never takes and
// nobody holds for long, guards the specs, the write index and the custom set.
class BinauralRendererPair : private juce::Thread
{
public:
    // How long a renderer switch crossfades (4096 samples at 48 kHz).
    static constexpr double switchFadeMs = 4096.0 / 48.0;

    BinauralRendererPair();
    // Stops the loader thread, waiting for a load in progress to end.
    ~BinauralRendererPair() override;

    // The prepared sample rate and largest block; the selected profile is reloaded at the next
    // load step. Any thread, while the audio thread is stopped (as hosts prepare).
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    //==============================================================================
    // Message thread (processor timer).

    // The timer's load step, which never waits: publishes the renderer the loader thread has
    // finished loading, or hands the requested profile to the loader thread unless it is
    // already loaded (or was attempted), a crossfade runs, the audio thread has not yet taken
    // up the last publication, or a load runs. A load whose specs, custom set or requested
    // profile changed while it ran is not published. Returns true when a renderer was
    // published.
    bool loadRequestedProfileInBackground();

    // Waits for a load the loader thread runs, if any, and publishes it as the next step would
    // (offline renders, which run the timer between blocks, and tests). Returns true when a
    // renderer was published.
    bool finishLoading();

    // The step and finishLoading in one: a load it starts is published on return.
    bool loadRequestedProfile();

    // The profile the loader thread is loading, or -1.
    int getLoadingProfile() const noexcept;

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
    // What the loader thread loads into the write renderer, as the step saw it.
    struct Load
    {
        int profile = 0;
        std::shared_ptr<const juce::MemoryBlock> set; // the custom profile's
        double sampleRate = 44100.0;
        int blockSize = BinauralRenderer::minimumScratch;
        std::uint64_t generation = 0;
    };

    enum class LoadState
    {
        idle,
        running,  // the loader thread owns the write renderer and `load`
        finished, // the step may publish
    };

    bool startLoad();
    bool publishFinishedLoad();
    void run() override;

    void startSwitchIfPublished (int active) noexcept;
    void mixOldRenderer (const float* const* sources, const bool* active, int n, float* outL, float* outR) noexcept;

    std::array<BinauralRenderer, 2> renderers;
    std::atomic<int> activeRendererIndex { 0 };

    // Guards the write index, the specs, their generation and the custom set.
    std::mutex preparation;
    int writeRendererIndex = 1;
    std::atomic<int> loadedProfileMarker { -1 };
    std::atomic<int> requestedProfile { 0 };
    std::shared_ptr<const juce::MemoryBlock> customSet;
    std::uint64_t generation = 0; // raised by prepare()

    Load load;
    std::atomic<LoadState> loadState { LoadState::idle };
    juce::WaitableEvent loadEnded;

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
