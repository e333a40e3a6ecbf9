#pragma once

#include "spatial/SpatializationAlgorithm.h"

// Vector-base intensity panning: the squared VBAP gains, so that the gains (rather than their
// squares) sum to one.
class VBIPAlgorithm : public SpatializationAlgorithm
{
public:
    void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                       int count) const override;
    juce::String getName() const override { return nameOf (Panner::vbip); }
};
