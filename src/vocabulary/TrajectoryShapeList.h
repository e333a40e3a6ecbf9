#pragma once

#include <array>

// The trajectory choices of an object, in the order of the trajectoryShape parameter's index:
// None and the thirteen motion shapes. Each has the name the user sees (the parameter's choice
// text) and the name preset files store; both spellings are stable, because hosts and saved
// presets rely on them.
struct TrajectoryShapeList
{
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
        triangle,
        numShapes
    };

    struct Names
    {
        const char* display;
        const char* stored;
    };

    static constexpr std::array<Names, numShapes> names { {
        { "None", "none" },
        { "Bounce", "bounce" },
        { "Circle", "circle" },
        { "Cross", "cross" },
        { "Figure-8", "figure_eight" },
        { "Heart", "heart" },
        { "Helix", "helix" },
        { "Infinity", "infinity" },
        { "Line", "line" },
        { "Orbit", "orbit" },
        { "Random", "random" },
        { "Spiral", "spiral" },
        { "Square", "square" },
        { "Triangle", "triangle" },
    } };
};
