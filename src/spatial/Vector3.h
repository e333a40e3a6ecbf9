#pragma once

#include <cmath>

// A direction or point in listener coordinates: x left, y front, z up.
struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Unit vector of a direction in radians (azimuth positive to the left).
    static Vector3 fromAngles (float azimuth, float elevation) noexcept
    {
        const float ce = std::cos (elevation);
        return { ce * std::sin (azimuth), ce * std::cos (azimuth), std::sin (elevation) };
    }

    float dot (const Vector3& o) const noexcept { return x * o.x + y * o.y + z * o.z; }
    Vector3 cross (const Vector3& o) const noexcept
    {
        return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x };
    }
    Vector3 operator+ (const Vector3& o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
    Vector3 operator- (const Vector3& o) const noexcept { return { x - o.x, y - o.y, z - o.z }; }
    Vector3 operator* (float s) const noexcept { return { x * s, y * s, z * s }; }
    float length() const noexcept { return std::sqrt (dot (*this)); }
};
