#pragma once

#include "spatial/SourcePosition.h"
#include "spatial/Vector3.h"

#include <array>

// The listener's head orientation and the rotation it applies to the scene. Angles are radians
// in the same sense as object directions: yaw turns the head to the left (positive azimuth),
// pitch raises the nose (positive elevation), roll lowers the right ear. The head turns by yaw,
// then pitch about its turned left-right axis, then roll about its turned front axis; an object
// fixed in the room is then heard in the opposite direction, so a head turned 90 degrees to the
// left hears an object straight ahead at -90 degrees.
class ListenerRotation
{
public:
    // Yaw, pitch and roll of a head orientation, radians.
    struct Angles
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
    };

    ListenerRotation() = default;
    static ListenerRotation fromAngles (const Angles& angles) noexcept;

    // The head orientation of a rotation quaternion (w, x, y, z) on the axes x front, y left,
    // z up, as yaw, pitch and roll; a quaternion of any finite length but zero is normalised.
    // False, with angles untouched, when it is not finite or has no length.
    static bool anglesFromQuaternion (float w, float x, float y, float z, Angles& angles) noexcept;

    bool isIdentity() const noexcept { return identity; }

    // The direction in which the listener hears an object placed at position in the room; the
    // distance is unchanged.
    SourcePosition toHead (const SourcePosition& position) const noexcept;

private:
    // Rows are the head's left, front and up axes in room coordinates (Vector3's x left,
    // y front, z up), so the head's coordinates of a room direction are three dot products.
    std::array<Vector3, 3> headAxes { Vector3 { 1.0f, 0.0f, 0.0f }, Vector3 { 0.0f, 1.0f, 0.0f },
                                      Vector3 { 0.0f, 0.0f, 1.0f } };
    bool identity = true;
};
