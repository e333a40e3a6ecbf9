#pragma once

#include "spatial/AmbisonicEncoder.h"
#include "spatial/BinauralRendererPair.h"
#include "spatial/LayoutPublisher.h"
#include "spatial/ObjectFrame.h"
#include "spatial/RenderRouter.h"
#include "spatial/SpeakerMixer.h"
#include "spatial/StereoGainMixer.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// The render stage: places the twelve objects of one block onto the active output format.
// Per block it reads the published layout, picks the branch for the format and the algorithm
// (binaural with measured or modelled responses, a stereo encoding, a loudspeaker
// panner, or Ambisonic encoding), computes each audible object's spatial gains from its
// position, applies each object's distance gain once, and mixes the objects onto the outputs
// with gains ramped from the previous block's values to this block's.
class ObjectRenderer
{
public:
    static constexpr int numObjects = ObjectFrame::numObjects;

    // Rate, largest block and output channels; every buffer is allocated here. Forgets the
    // previous gains; the binaural renderers reload their profile at the next load step.
    // Not concurrent with render().
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Audio thread: points outputs[c] at the bus channel that carries channel c of the active
    // format (busChannels in the bus's order, numOutputChannels of each), then adds the frame's
    // objects to those outputs, which the caller has cleared. algorithm picks the panner or the
    // stereo encoding, hrtfProfile the binaural profile (clamped). Returns the branch that
    // rendered the block.
    RenderRoute::Branch render (const ObjectFrame& frame, RenderAlgorithm algorithm, int hrtfProfile,
                                float* const* busChannels, float** outputs, int numOutputChannels) noexcept;

    // Audio thread: the routing of render() alone. Returns whether the active format is
    // Ambisonic.
    bool routeOutputs (float* const* busChannels, float** outputs, int numOutputChannels) noexcept;

    // Soft reset: forgets the binaural renderer's signal and direction state and the memories of
    // the near-field and LFE filters.
    void resetSignalState() noexcept;

    // The output layouts: activated on the message thread, read here once per block.
    LayoutPublisher& layouts() noexcept { return layoutPublisher; }
    const LayoutPublisher& layouts() const noexcept { return layoutPublisher; }
    BinauralRendererPair& binauralRenderers() noexcept { return binaural; }

    // This block's gains of an object (speaker gains by speaker position), for inspection.
    const SpeakerMixer::Gains& speakerGains (int object) const noexcept { return currentSpeakerGains[(size_t) object]; }
    const StereoGains& stereoGains (int object) const noexcept { return currentStereoGains[(size_t) object]; }
    const AmbisonicEncoder& ambisonics() const noexcept { return ambisonicEncoder; }

private:
    void turnToHead (const ObjectFrame& frame) noexcept;
    void updateGains (const ObjectFrame& frame, const RenderRoute& route, const LayoutSlot& slot, int hrtfProfile);
    void applyDistanceGains (const ObjectFrame& frame) noexcept;
    void mixTwoChannels (const ObjectFrame& frame, float* const* outputs, int numOutputChannels) noexcept;
    void writeTwoChannels (int numSamples, float* const* outputs, int numOutputChannels) const noexcept;

    RenderRouter router;
    LayoutPublisher layoutPublisher;
    SpeakerMixer speakerMixer;
    AmbisonicEncoder ambisonicEncoder;
    BinauralRendererPair binaural;

    int lastRenderedFormat = -1; // a format change starts the speaker gains without a ramp
    std::array<StereoGains, numObjects> previousStereoGains {}, currentStereoGains {};
    std::array<SpeakerMixer::Gains, numObjects> previousSpeakerGains {}, currentSpeakerGains {};

    // Per object: the direction the listener hears it from, what every branch pans to.
    std::array<SourcePosition, numObjects> headPositions {};
    // Per object: the frame's signal times its distance gain, what every branch mixes.
    std::array<std::vector<float>, numObjects> weightedSignals;
    std::array<const float*, numObjects> weightedPointers {};
    // Left and right of the two-channel branches, copied to outputs 0 and 1 as far as they exist.
    std::vector<float> twoChannelL, twoChannelR;
};
