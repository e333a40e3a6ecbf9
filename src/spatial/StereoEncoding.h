#pragma once

#include "vocabulary/AlgorithmNames.h"

// Stereo placement of an object by one of five encodings, selected with the algorithm index
// (AlgorithmNames' stereo encodings, clamped to them). Only the azimuth counts (radians,
// positive = left); the gains are for unit distance gain.
class StereoEncoding
{
public:
    static constexpr int firstIndex = AlgorithmNames::firstStereoEncoding;
    static constexpr int lastIndex = AlgorithmNames::lastStereoEncoding;

    struct Gains
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    static Gains compute (int algorithmIndex, float azimuth) noexcept;
};
