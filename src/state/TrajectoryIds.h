#pragma once

#include "vocabulary/TrajectoryShapeList.h"

#include <array>

// The trajectory shapes as older preset files and states stored them: the six-shape numbering
// (None, Spiral, Orbit, Bounce, Infinity, Random) mapped to today's shapes.
namespace TrajectoryIds
{
using Shape = TrajectoryShapeList::Shape;

inline constexpr std::array<int, 6> trajectoryLegacyMap { Shape::none,   Shape::spiral,   Shape::orbit,
                                                          Shape::bounce, Shape::infinity, Shape::random };
} // namespace TrajectoryIds
