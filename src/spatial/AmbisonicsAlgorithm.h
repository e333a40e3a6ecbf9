#pragma once

#include "spatial/SpatializationAlgorithm.h"

#include <array>

// Pans by encoding the source to third-order Ambisonics (max-rE weighted) and decoding with
// the layout's decode matrix; negative speaker feeds are dropped and the result has unit power.
class AmbisonicsAlgorithm : public SpatializationAlgorithm
{
public:
    AmbisonicsAlgorithm();

    void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                       int count) const override;
    bool supportsSHDomain() const override { return true; }
    // The menu's name, marked as the higher-order decoder.
    juce::String getName() const override { return juce::String (nameOf (Panner::ambisonics)) + " (HOA)"; }

private:
    std::array<float, 4> weights {};
};
