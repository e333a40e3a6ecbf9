#include "spatial/MDAPAlgorithm.h"

#include "spatial/PowerNormalise.h"
#include "spatial/VBAPAlgorithm.h"
#include "spatial/Vector3.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;

// Rodrigues' rotation of v about the unit axis k by angle (radians).
Vector3 rotate (const Vector3& v, const Vector3& k, float angle) noexcept
{
    const float c = std::cos (angle);
    const float s = std::sin (angle);
    return v * c + k.cross (v) * s + k * (k.dot (v) * (1.0f - c));
}
} // namespace

float MDAPAlgorithm::spreadDegrees (int numSpeakers) noexcept
{
    const float a = 162.0f / (float) std::max (numSpeakers, 1);
    return a >= 5.0f ? std::min (a, 30.0f) : 5.0f;
}

void MDAPAlgorithm::computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                                  int count) const
{
    const int n = clearGains (context, gains, count);
    if (n <= 0)
        return;

    const float spread = spreadDegrees (context.layout->numSpeakers) * pi / 180.0f;
    const Vector3 s = Vector3::fromAngles (source.azimuth, source.elevation);

    // A perpendicular that stays well defined near the poles.
    Vector3 u =
        std::abs (std::sin (source.elevation)) < 0.9f ? Vector3 { s.y, -s.x, 0.0f } : Vector3 { 0.0f, s.z, -s.y };
    if (const float len = u.length(); len > 1e-6f)
        u = u * (1.0f / len);

    VBAPAlgorithm::panDirection (source.azimuth, source.elevation, context, gains, n);

    float virtualGains[SpeakerLayout::maxSpeakers];
    for (int i = 0; i < virtualSources; ++i)
    {
        const Vector3 axis = rotate (u, s, (float) i * pi / 4.0f);
        Vector3 v = rotate (s, axis, spread);
        if (const float len = v.length(); len > 1e-6f)
            v = v * (1.0f / len);

        const float elevation = std::asin (std::clamp (v.z, -1.0f, 1.0f));
        const float azimuth = std::atan2 (v.x, v.y);
        VBAPAlgorithm::panDirection (azimuth, elevation, context, virtualGains, n);
        for (int k = 0; k < n; ++k)
            gains[k] += virtualGains[k];
    }

    powerNormalise (gains, n);
}
