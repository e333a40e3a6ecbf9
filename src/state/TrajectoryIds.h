#pragma once

#include <array>

// Stable spellings of the trajectory shapes in preset files, and the mapping from the
// older six-shape numbering (None, Spiral, Orbit, Bounce, Infinity, Random) to today's indices.
namespace TrajectoryIds
{
inline constexpr int numShapes = 14;

inline constexpr std::array<const char*, numShapes> trajectoryStringIds {
    "none",     "bounce", "circle", "cross",  "figure_eight", "heart",  "helix",
    "infinity", "line",   "orbit",  "random", "spiral",       "square", "triangle"
};

inline constexpr std::array<int, 6> trajectoryLegacyMap { 0, 11, 9, 1, 7, 10 };
} // namespace TrajectoryIds
