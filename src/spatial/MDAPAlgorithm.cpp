#include "spatial/MDAPAlgorithm.h"

#include "spatial/PowerNormalise.h"
#include "spatial/VBAPAlgorithm.h"
#include "spatial/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;

// Rodrigues' rotation of v about the unit axis k by the angle whose cosine is c and sine s.
Vector3 rotate (const Vector3& v, const Vector3& k, float c, float s) noexcept
{
    return v * c + k.cross (v) * s + k * (k.dot (v) * (1.0f - c));
}

// Cosine and sine of each virtual source's turn about the source, i x 45 degrees: the same
// for every call, so worked out once.
struct Turns
{
    std::array<float, MDAPAlgorithm::virtualSources> cosines {}, sines {};

    Turns() noexcept
    {
        for (int i = 0; i < MDAPAlgorithm::virtualSources; ++i)
        {
            const float angle = (float) i * pi / 4.0f;
            cosines[(size_t) i] = std::cos (angle);
            sines[(size_t) i] = std::sin (angle);
        }
    }
};
const Turns turns;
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

    // A perpendicular that stays well defined near the poles (s.z is sin (elevation)).
    Vector3 u = std::abs (s.z) < 0.9f ? Vector3 { s.y, -s.x, 0.0f } : Vector3 { 0.0f, s.z, -s.y };
    if (const float len = u.length(); len > 1e-6f)
        u = u * (1.0f / len);

    VBAPAlgorithm::panDirection (s, source.azimuth, context, gains, n);

    const float spreadCos = std::cos (spread), spreadSin = std::sin (spread);
    float virtualGains[SpeakerLayout::maxSpeakers];
    for (int i = 0; i < virtualSources; ++i)
    {
        const Vector3 axis = rotate (u, s, turns.cosines[(size_t) i], turns.sines[(size_t) i]);
        Vector3 v = rotate (s, axis, spreadCos, spreadSin);
        if (const float len = v.length(); len > 1e-6f)
            v = v * (1.0f / len);

        VBAPAlgorithm::panDirection (v, std::atan2 (v.x, v.y), context, virtualGains, n);
        for (int k = 0; k < n; ++k)
            gains[k] += virtualGains[k];
    }

    powerNormalise (gains, n);
}
