#pragma once

// The thirteen motion shapes of an object around its manual position.
class TrajectoryShapes
{
public:
    enum Shape
    {
        none = 0,
        bounce,
        circle,
        cross,
        figure8,
        heart,
        helix,
        infinity,
        line,
        orbit,
        random,
        spiral,
        square,
        triangle
    };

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
