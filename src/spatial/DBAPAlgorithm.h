#pragma once

#include "spatial/SpatializationAlgorithm.h"

// Distance-based amplitude panning: the source is a point inside the unit speaker sphere
// (distance 0 at the centre), each speaker weighted by its inverse squared distance to it.
class DBAPAlgorithm : public SpatializationAlgorithm
{
public:
    void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                       int count) const override;
    juce::String getName() const override { return nameOf (Panner::dbap); }
};
