#pragma once

#include "spatial/SpatializationAlgorithm.h"

// The three speakers nearest to the source, weighted by their inverse squared angle to it.
class KNNAlgorithm : public SpatializationAlgorithm
{
public:
    static constexpr int neighbours = 3;

    void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                       int count) const override;
    juce::String getName() const override { return nameOf (Panner::knn); }
};
