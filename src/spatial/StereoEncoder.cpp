#include "spatial/StereoEncoder.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;

// Constant-power pan: p = 0 fully left, pi/2 fully right.
StereoEncoder::Gains panLaw (float p) noexcept
{
    return { std::cos (p), std::sin (p) };
}

// Pan position of a clipped linear map v, 0..1 onto 0..pi/2.
float clippedPosition (float v) noexcept
{
    return v < 0.0f ? 0.0f : std::min (v, 1.0f) * pi / 2.0f;
}
} // namespace

StereoEncoder::Gains StereoEncoder::compute (StereoEncoding encoding, float azimuth) noexcept
{
    const float sinT = std::sin (azimuth);
    switch (encoding)
    {
        case StereoEncoding::equalPower: // over the half circle
            return panLaw ((pi / 4.0f) * (1.0f - sinT));
        case StereoEncoding::stereoVbap: // virtual speakers at +-30 degrees
            return panLaw (clippedPosition (0.5f - sinT));
        case StereoEncoding::xyPair: // cardioids aimed at +-45 degrees
            return { 0.5f + 0.5f * std::cos (azimuth - pi / 4.0f), 0.5f + 0.5f * std::cos (azimuth + pi / 4.0f) };
        case StereoEncoding::msEncode: // mid sub-cardioid plus side figure-of-eight
        {
            const float mid = 0.75f + 0.25f * std::cos (azimuth);
            return { mid + sinT, mid - sinT };
        }
        case StereoEncoding::blumlein: break;
    }
    // Blumlein: between +-45 degrees.
    return panLaw (clippedPosition (0.5f - 0.70710677f * sinT));
}
