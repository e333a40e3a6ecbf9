/*
 * Weights each speaker by the inverse squared distance from the source point (its direction scaled
 * by its distance) to the speaker's direction vector. It then divides the weights by their sum and
 * power-normalises them.
 */
#include "spatial/DBAPAlgorithm.h"

#include "spatial/PowerNormalise.h"
#include "spatial/Vector3.h"

#include <algorithm>

void DBAPAlgorithm::computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                                  int count) const
{
    const int n = clearGains (context, gains, count);
    const Vector3 point = Vector3::fromAngles (source.azimuth, source.elevation) * source.distance;

    float total = 0.0f;
    for (int s = 0; s < n; ++s)
    {
        const auto& spk = context.layout->speakers[(size_t) s];
        const Vector3 d = point - Vector3::fromAngles (spk.azimuth, spk.elevation);
        // The floor caps the weight of a speaker the source touches at 1000.
        gains[s] = 1.0f / std::max (d.dot (d), 0.001f);
        total += gains[s];
    }

    // A sum at or below 1e-12 would make the division blow up, so all gains are set to zero
    // instead.
    if (total <= 1e-12f)
    {
        std::fill (gains, gains + n, 0.0f);
        return;
    }
    // After this division the gains sum to 1.
    for (int s = 0; s < n; ++s)
        gains[s] /= total;
    powerNormalise (gains, n);
}
