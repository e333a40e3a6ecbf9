/*
 * Shared helpers for the spatial tests. They build the layout slot for an output format, list the
 * speaker formats, draw seeded source directions, and measure the power and the energy direction
 * of a set of speaker gains.
 */
#pragma once

#include "spatial/LayoutBuilder.h"
#include "spatial/SpatializationAlgorithm.h"
#include "spatial/Vector3.h"

#include <cmath>
#include <random>
#include <vector>

namespace spatialtest
{
inline constexpr float pi = 3.14159265358979323846f;

inline float deg (float degrees)
{
    return degrees * pi / 180.0f;
}

inline LayoutSlot slotFor (OutputFormat format)
{
    LayoutSlot slot;
    LayoutBuilder::fill (slot, format);
    return slot;
}

// Walks the enum ids from quadraphonic to hollowfield131 inclusive, so it relies on every id in
// that range being a speaker format.
inline std::vector<OutputFormat> speakerFormats()
{
    std::vector<OutputFormat> formats;
    for (int id = (int) OutputFormat::quadraphonic; id <= (int) OutputFormat::hollowfield131; ++id)
        formats.push_back ((OutputFormat) id);
    return formats;
}

inline Vector3 speakerVector (const SpeakerLayout& layout, int s)
{
    return Vector3::fromAngles (layout.speakers[(size_t) s].azimuth, layout.speakers[(size_t) s].elevation);
}

// Reproducible directions: any azimuth, elevations within [minEl, maxEl] degrees.
inline std::vector<SourcePosition> randomDirections (int count, float minElDeg, float maxElDeg, unsigned seed = 7)
{
    // The fixed seed draws the same directions on each run with a given standard library.
    // Distances are uniform in 0 to 1.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> az (-pi, pi);
    std::uniform_real_distribution<float> el (deg (minElDeg), deg (maxElDeg));
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    std::vector<SourcePosition> out;
    for (int i = 0; i < count; ++i)
        out.push_back ({ az (rng), el (rng), dist (rng) });
    return out;
}

inline float power (const float* gains, int n)
{
    float p = 0.0f;
    for (int s = 0; s < n; ++s)
        p += gains[s] * gains[s];
    return p;
}

// Energy vector (sum g^2 u_s / sum g^2) of a set of speaker gains, normalised.
inline Vector3 energyDirection (const SpeakerLayout& layout, const float* gains)
{
    Vector3 sum;
    for (int s = 0; s < layout.numSpeakers; ++s)
        sum = sum + speakerVector (layout, s) * (gains[s] * gains[s]);
    // A weighted sum of zero length, as when all gains are zero, is returned unscaled rather than
    // divided by zero.
    const float len = sum.length();
    return len > 0.0f ? sum * (1.0f / len) : sum;
}
} // namespace spatialtest
