#pragma once

// Stereo placement of an object by one of five encodings, selected with the algorithm index
// (7 equal power, 8 stereo VBAP, 9 XY pair, 10 MS encode, 11 Blumlein; clamped to 7..11).
// Only the azimuth counts (radians, positive = left); the gains are for unit distance gain.
class StereoEncoding
{
public:
    static constexpr int firstIndex = 7;
    static constexpr int lastIndex = 11;

    struct Gains
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    static Gains compute (int algorithmIndex, float azimuth) noexcept;
};
