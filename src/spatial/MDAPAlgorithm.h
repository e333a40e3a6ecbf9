#pragma once

#include "spatial/SpatializationAlgorithm.h"

// Multiple-direction amplitude panning: VBAP of the source plus eight virtual sources on a
// cone around it, 45 degrees apart, so a source never collapses onto a single speaker.
class MDAPAlgorithm : public SpatializationAlgorithm
{
public:
    static constexpr int virtualSources = 8;

    void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                       int count) const override;
    juce::String getName() const override { return nameOf (Panner::mdap); }

    // Half-angle of the cone in degrees for a speaker count: wider for sparse layouts.
    static float spreadDegrees (int numSpeakers) noexcept;
};
