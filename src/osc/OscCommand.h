#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What one incoming OSC message asks for, decoded from its address and arguments.
struct OscCommand
{
    enum class Kind
    {
        ignore,        // unknown address, bad object number, wrong arguments
        azimuth,       // values[0] in degrees; elevation and distance stay
        elevation,     // values[0] in degrees
        distance,      // values[0], normalised
        aed,           // values = azimuth, elevation, distance
        xyz,           // values = ADM-OSC x (right), y (front), z (up)
        cartesianAxis, // values[0] for the one axis `axis` (0 x, 1 y, 2 z)
        parameter,     // parameterId set to values[0] in the parameter's own units
        listener       // values = the listener's yaw, pitch and roll in degrees
    };

    Kind kind = Kind::ignore;
    int objectIndex = -1; // 0..11 for object addresses, -1 for global keys
    int axis = 0;
    std::array<float, 3> values {};
    juce::String parameterId;
};
