/*
 * Turns VBAP gains into intensity-panning gains by squaring them and dividing by the root of their
 * summed squares.
 */
#include "spatial/VBIPAlgorithm.h"

#include "spatial/VBAPAlgorithm.h"

#include <cmath>

void VBIPAlgorithm::computeGains (const SourcePosition& source, const LayoutContext& context, float* gains,
                                  int count) const
{
    VBAPAlgorithm::panDirection (source.azimuth, source.elevation, context, gains, count);

    // power sums the original gains' squares before each gain is squared, so VBAP gains 0.6 and
    // 0.8 give power 1 and results 0.36 and 0.64.
    float power = 0.0f;
    for (int s = 0; s < count; ++s)
    {
        power += gains[s] * gains[s];
        gains[s] *= gains[s];
    }
    // At or below 1e-12 the squares are left as they are, so a silent gain set is never divided by
    // a root near zero.
    if (power > 1e-12f)
    {
        const float norm = 1.0f / std::sqrt (power);
        for (int s = 0; s < count; ++s)
            gains[s] *= norm;
    }
}
