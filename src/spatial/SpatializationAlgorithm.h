#pragma once

#include "spatial/SourcePosition.h"
#include "spatial/SpeakerLayout.h"
#include "vocabulary/RenderAlgorithm.h"

#include <juce_core/juce_core.h>

#include <algorithm>

// Zeroes the `count` gains a panner must write and returns how many speakers of the layout
// can receive a gain (0 without a layout).
inline int clearGains (const LayoutContext& context, float* gains, int count) noexcept
{
    if (count <= 0)
        return 0;
    std::fill (gains, gains + count, 0.0f);
    if (context.layout == nullptr)
        return 0;
    return std::min ({ count, context.layout->numSpeakers, SpeakerLayout::maxSpeakers });
}

struct BinauralProfile;

// Selected HRTF profile and the profile table, for the parametric binaural model.
struct BinauralContext
{
    int hrtfProfile = 0;
    const BinauralProfile* profiles = nullptr;
};

// A loudspeaker panning method. Implementations are stateless, const and allocation-free:
// the audio thread calls them once per object and block.
class SpatializationAlgorithm
{
public:
    virtual ~SpatializationAlgorithm() = default;

    // Writes exactly `count` gains, indexed by speaker position in the layout (not channel).
    virtual void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                               int count) const = 0;

    virtual bool supportsBinauralDirect() const { return false; }
    virtual void computeBinauralGains (const SourcePosition&, const BinauralContext&, float& left, float& right) const
    {
        left = right = 0.0f;
    }
    virtual bool supportsSurround() const { return true; }
    virtual bool supportsSHDomain() const { return false; }
    virtual juce::String getName() const = 0;
};
