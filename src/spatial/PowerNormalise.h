#pragma once

#include <cmath>

// Scales gains to unit power (sum of squares 1); all-but-silent gains are left alone.
inline void powerNormalise (float* gains, int count) noexcept
{
    float power = 0.0f;
    for (int s = 0; s < count; ++s)
        power += gains[s] * gains[s];
    if (power <= 1e-12f)
        return;
    const float norm = 1.0f / std::sqrt (power);
    for (int s = 0; s < count; ++s)
        gains[s] *= norm;
}
