#pragma once

#include "spatial/SpatializationAlgorithm.h"

// Every speaker within 90 degrees of the source, weighted by the cosine of its angle to it.
class ConstantPowerAlgorithm : public SpatializationAlgorithm
{
public:
    void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                       int count) const override;
    juce::String getName() const override { return nameOf (Panner::constantPower); }
};
