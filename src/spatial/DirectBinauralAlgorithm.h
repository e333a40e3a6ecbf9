#pragma once

#include "spatial/SpatializationAlgorithm.h"

// Parametric headphone model: a distance gain on both ears and a level difference that grows
// with the source's lateral offset, scaled per HRTF profile. No delay, no filtering.
class DirectBinauralAlgorithm : public SpatializationAlgorithm
{
public:
    void computeGains (const SourcePosition&, const LayoutContext&, float* gains, int count) const override;
    bool supportsBinauralDirect() const override { return true; }
    void computeBinauralGains (const SourcePosition& source, const BinauralContext& context, float& left,
                               float& right) const override;
    bool supportsSurround() const override { return false; }
    juce::String getName() const override { return "Direct Binaural"; }

    // The same model without the virtual call, for the block loop.
    static void binauralGains (const SourcePosition& source, float ildScale, float& left, float& right) noexcept;
};
