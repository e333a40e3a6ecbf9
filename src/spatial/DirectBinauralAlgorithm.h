#pragma once

#include "spatial/SpatializationAlgorithm.h"

// Parametric headphone model: a level difference that grows with the source's lateral offset,
// scaled per HRTF profile; the near ear gets unit gain. No delay, no filtering, and no
// distance gain (the render stage applies that to every branch alike).
class DirectBinauralAlgorithm : public SpatializationAlgorithm
{
public:
    void computeGains (const SourcePosition&, const LayoutContext&, float* gains, int count) const override;
    bool supportsBinauralDirect() const override { return true; }
    void computeBinauralGains (const SourcePosition& source, const BinauralContext& context, float& left,
                               float& right) const override;
    bool supportsSurround() const override { return false; }
    juce::String getName() const override { return "Direct Binaural"; }

    // The same model without the virtual call, for the render stage.
    static void binauralGains (const SourcePosition& source, float ildScale, float& left, float& right) noexcept;
};
