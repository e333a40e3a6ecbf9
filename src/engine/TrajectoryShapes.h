#pragma once

#include "vocabulary/TrajectoryShapeList.h"

// The thirteen motion shapes of an object around its manual position, named as the
// trajectory parameter names them (TrajectoryShapes::orbit is the parameter's "Orbit").
class TrajectoryShapes : public TrajectoryShapeList
{
public:
    struct Point
    {
        float azimuth = 0.0f;   // degrees, -180..180
        float elevation = 0.0f; // degrees, -90..90
        float distance = 0.0f;  // 0..1
    };

    // Position on `shape` at phase 0..1 around the centre (degrees, degrees, 0..1). Forward runs
    // the shapes with u = 1 - phase. Unknown shapes return the centre.
    static Point computeTrajectory (int shape, float phase, float centreAzimuth, float centreElevation,
                                    float centreDistance, bool forward) noexcept;

    // Random, Spiral and Square run at half the speed of the other shapes.
    static float rateFor (int shape, float speed) noexcept;

    static float wrapDegrees (float azimuth) noexcept;
};
