#pragma once

#include <algorithm>

// Amplitude of an object at normalised distance d (0..1): 4.0 at the centre, 1/4.25 at the edge.
inline float distanceGain (float distance) noexcept
{
    return 1.0f / std::max (4.0f * distance + 0.25f, 0.1f);
}
