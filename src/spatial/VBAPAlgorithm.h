#pragma once

#include "spatial/SpatializationAlgorithm.h"
#include "spatial/Vector3.h"

// Pairwise panning between the two horizontal speakers around a source azimuth (radians).
// Writes layout.numSpeakers gains, power-normalised; a single speaker keeps gain 0.
void computeVBAPGains2D (const SpeakerLayout& layout, float azimuth, float* gains) noexcept;

// Vector-base amplitude panning: speaker triples of layouts with height, speaker pairs of
// horizontal layouts. Below the lowest ring of a layout with height, where no triple encloses
// the source, the ring pans it with a virtual speaker straight below spread over the ring.
class VBAPAlgorithm : public SpatializationAlgorithm
{
public:
    void computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                       int count) const override;
    juce::String getName() const override { return nameOf (Panner::vbap); }

    // The VBAP gains of one direction, without a virtual call (shared with VBIP and MDAP).
    static void panDirection (float azimuth, float elevation, const LayoutContext& context, float* gains,
                              int count) noexcept;
    // The same with the direction already turned into its unit vector (Vector3::fromAngles of
    // the two angles), for callers that need the vector themselves.
    static void panDirection (const Vector3& p, float azimuth, const LayoutContext& context, float* gains,
                              int count) noexcept;

    // Index of the speaker closest to a unit vector (lowest index on ties), -1 without speakers.
    static int nearestSpeaker (const SpeakerLayout& layout, int count, float x, float y, float z) noexcept;
};
