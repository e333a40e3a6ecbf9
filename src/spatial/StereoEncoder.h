#pragma once

#include "vocabulary/RenderAlgorithm.h"

// Stereo placement of an object by one of the five stereo encodings. Only the azimuth counts
// (radians, positive = left); the gains are for unit distance gain.
class StereoEncoder
{
public:
    struct Gains
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    static Gains compute (StereoEncoding encoding, float azimuth) noexcept;
};
