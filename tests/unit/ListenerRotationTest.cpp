#include "SpatialTestSupport.h"

#include "spatial/ListenerRotation.h"
#include "spatial/ListenerSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace spatialtest;

namespace
{
ListenerRotation rotation (float yawDeg, float pitchDeg, float rollDeg)
{
    return ListenerRotation::fromAngles ({ deg (yawDeg), deg (pitchDeg), deg (rollDeg) });
}

// The angle between two directions, radians.
float angleBetween (const SourcePosition& a, const SourcePosition& b)
{
    const float d = Vector3::fromAngles (a.azimuth, a.elevation).dot (Vector3::fromAngles (b.azimuth, b.elevation));
    return std::acos (std::clamp (d, -1.0f, 1.0f));
}

struct Quaternion
{
    float w, x, y, z;

    Quaternion operator* (const Quaternion& o) const
    {
        return { w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
                 w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w };
    }
};

// A turn by angle (radians) about a unit axis on the quaternion's axes (x front, y left, z up).
Quaternion aboutAxis (float ax, float ay, float az, float angle)
{
    const float s = std::sin (0.5f * angle);
    return { std::cos (0.5f * angle), ax * s, ay * s, az * s };
}
} // namespace

TEST (ListenerRotation, HeadDirectionsMatchTheirClosedForms)
{
    struct Case
    {
        float yaw, pitch, roll;           // head, degrees
        float azimuth, elevation;         // object in the room
        float headAzimuth, headElevation; // where the listener hears it
    };
    const Case cases[] = {
        { 0, 0, 0, 37, -12, 37, -12 },
        // A turn to the left moves what is ahead to the right, and keeps elevations.
        { 90, 0, 0, 0, 0, -90, 0 },
        { -90, 0, 0, 0, 0, 90, 0 },
        { 30, 0, 0, 60, 20, 30, 20 },
        { 180, 0, 0, 45, 10, -135, 10 },
        // A raised nose lowers what is ahead; what is to the side stays.
        { 0, 30, 0, 0, 0, 0, -30 },
        { 0, 30, 0, 0, 50, 0, 20 },
        { 0, 45, 0, 90, 0, 90, 0 },
        { 0, -90, 0, 0, -90, 0, 0 },
        // A lowered right ear raises what is to the right and lowers what is to the left.
        { 0, 0, 30, 90, 0, 90, -30 },
        { 0, 0, 30, -90, 0, -90, 30 },
        { 0, 0, 90, 0, 90, 90, 0 },
        // Pitch and roll turn about the head's own axes after the yaw.
        { 90, 30, 0, 90, 0, 0, -30 },
        { 90, 0, 90, 90, 0, 0, 0 },
        { 90, 0, 90, 0, 90, 90, 0 },
        { -45, 0, 20, -135, 0, -90, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "head " << c.yaw << "/" << c.pitch << "/" << c.roll << ", object "
                                         << c.azimuth << "/" << c.elevation);
        const auto heard = rotation (c.yaw, c.pitch, c.roll).toHead ({ deg (c.azimuth), deg (c.elevation), 0.7f });
        EXPECT_LT (angleBetween (heard, { deg (c.headAzimuth), deg (c.headElevation), 0.0f }), 1.0e-3f);
        EXPECT_EQ (heard.distance, 0.7f);
    }
}

TEST (ListenerRotation, EveryOrientationKeepsTheAnglesBetweenObjects)
{
    const auto heads = randomDirections (20, -90.0f, 90.0f, 3);
    const auto objects = randomDirections (40, -90.0f, 90.0f, 4);
    for (size_t h = 0; h < heads.size(); ++h)
    {
        const auto r =
            ListenerRotation::fromAngles ({ heads[h].azimuth, heads[h].elevation, 6.0f * heads[h].distance });
        for (size_t i = 1; i < objects.size(); ++i)
            ASSERT_NEAR (angleBetween (r.toHead (objects[i]), r.toHead (objects[i - 1])),
                         angleBetween (objects[i], objects[i - 1]), 2.0e-3f)
                << h << ", " << i;
    }
}

TEST (ListenerRotation, QuaternionsGiveTheSameOrientation)
{
    // Single-axis turns: about up is yaw, about front is roll, about left lowers the nose.
    struct Case
    {
        Quaternion q;
        float yaw, pitch, roll; // degrees
    };
    const Case cases[] = {
        { { 1, 0, 0, 0 }, 0, 0, 0 },
        { aboutAxis (0, 0, 1, deg (90)), 90, 0, 0 },
        { aboutAxis (0, 0, 1, deg (-150)), -150, 0, 0 },
        { aboutAxis (1, 0, 0, deg (40)), 0, 0, 40 },
        { aboutAxis (0, 1, 0, deg (25)), 0, -25, 0 },
        // Unnormalised quaternions stand for the same turn, whatever their length: the squares
        // of these would overflow, vanish or lose their digits.
        { { 2, 0, 0, 2 }, 90, 0, 0 },
        { { 0.70710677e25f, 0, 0, 0.70710677e25f }, 90, 0, 0 },
        { { 3.0e38f, 0, 0, -3.0e38f }, -90, 0, 0 },
        { { 0.70710677e-9f, 0, 0, 0.70710677e-9f }, 90, 0, 0 },
        { { 1.0e-40f, 1.0e-40f, 0, 0 }, 0, 0, 90 }, // subnormal
        { { 0, 0, 1.0e-45f, 0 }, 180, 0, 180 },     // the smallest float: half a turn about left
    };
    for (const auto& c : cases)
    {
        ListenerRotation::Angles a;
        ASSERT_TRUE (ListenerRotation::anglesFromQuaternion (c.q.w, c.q.x, c.q.y, c.q.z, a));
        EXPECT_NEAR (a.yaw, deg (c.yaw), 1.0e-5f);
        EXPECT_NEAR (a.pitch, deg (c.pitch), 1.0e-5f);
        EXPECT_NEAR (a.roll, deg (c.roll), 1.0e-5f);
    }

    // Any yaw, then pitch, then roll composed as quaternions comes back as its angles.
    for (const auto& h : randomDirections (30, -80.0f, 80.0f, 9))
    {
        const float roll = 3.0f * (h.distance - 0.5f) * 2.0f;
        const auto q = aboutAxis (0, 0, 1, h.azimuth) * aboutAxis (0, 1, 0, -h.elevation) * aboutAxis (1, 0, 0, roll);
        ListenerRotation::Angles a;
        ASSERT_TRUE (ListenerRotation::anglesFromQuaternion (q.w, q.x, q.y, q.z, a));
        EXPECT_NEAR (a.yaw, h.azimuth, 1.0e-4f);
        EXPECT_NEAR (a.pitch, h.elevation, 1.0e-4f);
        EXPECT_NEAR (a.roll, roll, 1.0e-4f);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ListenerRotation::Angles untouched { 1.0f, 0.5f, 0.25f };
    for (const Quaternion q : { Quaternion { 0, 0, 0, 0 }, Quaternion { nan, 0, 0, 1 }, Quaternion { 1, inf, 0, 0 } })
    {
        EXPECT_FALSE (ListenerRotation::anglesFromQuaternion (q.w, q.x, q.y, q.z, untouched));
        EXPECT_EQ (untouched.yaw, 1.0f);
    }
}

TEST (ListenerSmoother, GlidesTheShorterWayRoundAndArrives)
{
    constexpr double rate = 48000.0;
    constexpr int block = 48; // 1 ms
    const int rampBlocks = (int) std::floor (rate * ListenerSmoother::rampSeconds) / block;
    const SourcePosition ahead { 0.0f, 0.0f, 0.5f };

    ListenerSmoother smoother;
    smoother.prepare ({ rate, (juce::uint32) block, 2 }, { 179.0f, 0.0f, 0.0f });
    EXPECT_NEAR (smoother.advance (block).toHead (ahead).azimuth, deg (-179.0f), 1.0e-5f);

    // 179 to -179 passes through 180, never through 0, one step per block.
    smoother.setTarget ({ -179.0f, 0.0f, 0.0f });
    float previous = deg (-179.0f);
    for (int b = 0; b < rampBlocks; ++b)
    {
        smoother.setTarget ({ -179.0f, 0.0f, 0.0f }); // repeated every block, as the processor does
        const float heard = smoother.advance (block).toHead (ahead).azimuth;
        EXPECT_GT (std::abs (heard), deg (178.9f)) << b;
        EXPECT_LT (std::abs (std::remainder (heard - previous, 2.0f * pi)), deg (0.2f)) << b;
        previous = heard;
    }
    EXPECT_NEAR (previous, deg (179.0f), 1.0e-4f);

    // A pitch jump takes the ramp, not one block (what is behind the head rises as it tilts back).
    smoother.setTarget ({ -179.0f, 60.0f, 0.0f });
    const float firstStep = smoother.advance (block).toHead (ahead).elevation;
    EXPECT_NEAR (firstStep, deg (60.0f) / (float) rampBlocks, 1.0e-3f);
}
