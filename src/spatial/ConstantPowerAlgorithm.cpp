/*
 * Pans a source by the cosine of its angle to each speaker, so speakers more than 90 degrees away
 * get zero, and then power-normalises the gains.
 */
#include "spatial/ConstantPowerAlgorithm.h"

#include "spatial/PowerNormalise.h"
#include "spatial/Vector3.h"

#include <algorithm>

void ConstantPowerAlgorithm::computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                                           int count) const
{
    const int n = clearGains (context, gains, count);
    const Vector3 p = Vector3::fromAngles (source.azimuth, source.elevation);
    for (int s = 0; s < n; ++s)
    {
        const auto& spk = context.layout->speakers[(size_t) s];
        // The clamp keeps rounding beyond ±1 out. A speaker 60 degrees off gets 0.5 before
        // normalising.
        const float c = std::clamp (p.dot (Vector3::fromAngles (spk.azimuth, spk.elevation)), -1.0f, 1.0f);
        gains[s] = std::max (c, 0.0f);
    }
    powerNormalise (gains, n);
}
