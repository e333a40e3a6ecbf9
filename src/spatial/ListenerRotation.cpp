#include "spatial/ListenerRotation.h"

#include <algorithm>
#include <cmath>

ListenerRotation ListenerRotation::fromAngles (const Angles& angles) noexcept
{
    const float cy = std::cos (angles.yaw), sy = std::sin (angles.yaw);
    const float cp = std::cos (angles.pitch), sp = std::sin (angles.pitch);
    const float cr = std::cos (angles.roll), sr = std::sin (angles.roll);

    // The head's front after yaw and pitch; its left after yaw (pitch turns about it); roll
    // then turns left and up about the front.
    const Vector3 front { sy * cp, cy * cp, sp };
    const Vector3 leftBeforeRoll { cy, -sy, 0.0f };
    const Vector3 upBeforeRoll = leftBeforeRoll.cross (front);

    ListenerRotation r;
    r.headAxes = { leftBeforeRoll * cr + upBeforeRoll * sr, front, upBeforeRoll * cr - leftBeforeRoll * sr };
    r.identity = angles.yaw == 0.0f && angles.pitch == 0.0f && angles.roll == 0.0f;
    return r;
}

bool ListenerRotation::anglesFromQuaternion (float w, float x, float y, float z, Angles& angles) noexcept
{
    if (! std::isfinite (w) || ! std::isfinite (x) || ! std::isfinite (y) || ! std::isfinite (z))
        return false;

    // Scaled by its largest component first, so that the squares of the norm neither overflow
    // nor vanish whatever its length; the norm is then between 1 and 2.
    const float largest = std::max ({ std::abs (w), std::abs (x), std::abs (y), std::abs (z) });
    if (largest == 0.0f)
        return false;
    w /= largest;
    x /= largest;
    y /= largest;
    z /= largest;
    const float norm = std::sqrt (w * w + x * x + y * y + z * z);
    w /= norm;
    x /= norm;
    y /= norm;
    z /= norm;

    // The rotated front (x), left (y) and up (z) axes of the quaternion's frame.
    const float frontX = 1.0f - 2.0f * (y * y + z * z), frontY = 2.0f * (x * y + w * z),
                frontZ = 2.0f * (x * z - w * y);
    const float leftZ = 2.0f * (y * z + w * x);
    const float upZ = 1.0f - 2.0f * (x * x + y * y);

    // Intrinsic z-y-x angles: yaw and pitch from where the front points, roll from how far the
    // left axis climbs (a raised left ear is a lowered right one).
    angles.yaw = std::atan2 (frontY, frontX);
    angles.pitch = std::asin (std::clamp (frontZ, -1.0f, 1.0f));
    angles.roll = std::atan2 (leftZ, upZ);
    return true;
}

SourcePosition ListenerRotation::toHead (const SourcePosition& position) const noexcept
{
    if (identity)
        return position;

    const Vector3 room = Vector3::fromAngles (position.azimuth, position.elevation);
    const float left = headAxes[0].dot (room), front = headAxes[1].dot (room), up = headAxes[2].dot (room);
    return { std::atan2 (left, front), std::asin (std::clamp (up, -1.0f, 1.0f)), position.distance };
}
