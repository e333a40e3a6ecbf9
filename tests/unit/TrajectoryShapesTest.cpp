/*
 * Checks the trajectory shapes as a pure function of shape, phase, centre and direction, then the
 * stateful ObjectTrajectory that drives them block by block. The shape tests compare
 * computeTrajectory with hand-worked points, azimuth wrapping, elevation and distance clamping,
 * orbit direction and the per-shape rate from rateFor. The fixture tests send one Input per block
 * to update with the block's duration and a fixed-seed Random. They then check phase advance and
 * wrap, restart on a shape change, the OSC hold, deactivation, rebase, and that randomMotionAt
 * only reads state.
 */
#include "engine/TrajectoryShapes.h"
#include "AllocationCounter.h"
#include "engine/ObjectTrajectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using T = TrajectoryShapes;

// One hand-worked row: the centre fields become computeTrajectory's azimuth, elevation and
// distance arguments, and expected is the point at that phase.
struct ShapeCase
{
    int shape;
    float phase;
    bool forward;
    float azimuth, elevation, distance; // centre
    T::Point expected;
};

// Points worked out by hand from each shape's construction (centre azimuth 0 unless noted).
TEST (TrajectoryShapes, ShapesPassThroughHandComputedPoints)
{
    // Rows whose expected distance is about zero only pin elevation and distance, because the loop
    // skips azimuth there; the shape 99 row shows an id outside the enum returns the centre
    // unchanged.
    const ShapeCase cases[] = {
        { T::bounce, 0.25f, true, 10.0f, 5.0f, 0.5f, { 10.0f, 5.0f, 0.5f } },        // u 0.75: t = 0
        { T::bounce, 0.5f, true, 10.0f, 5.0f, 0.5f, { 100.0f, -25.0f, 0.5f } },      // t = 1
        { T::bounce, 0.5f, false, 10.0f, 5.0f, 0.5f, { -80.0f, -25.0f, 0.5f } },     // reverse swings the other way
        { T::circle, 0.0f, false, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 1.0f } },          // local (1, 0)
        { T::circle, 0.25f, false, 0.0f, 0.0f, 0.5f, { 45.0f, 0.0f, 0.70710678f } }, // local (0.5, 0.5)
        { T::circle, 0.5f, false, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 0.0f } },          // through the listener
        { T::circle, 0.3f, false, 30.0f, 0.0f, 1.0f, { 30.0f, 0.0f, 1.0f } },        // no room: stays put
        { T::circle, 0.0f, false, 90.0f, 0.0f, 0.5f, { 90.0f, 0.0f, 1.0f } },        // rotated frame
        { T::cross, 0.125f, false, 0.0f, 10.0f, 0.5f, { 0.0f, 70.0f, 0.5f } },
        { T::cross, 0.375f, false, 0.0f, 10.0f, 0.5f, { 90.0f, 10.0f, 0.5f } },
        { T::cross, 0.625f, false, 0.0f, 10.0f, 0.5f, { 0.0f, -50.0f, 0.5f } },
        { T::cross, 0.875f, false, 0.0f, 10.0f, 0.5f, { -90.0f, 10.0f, 0.5f } },
        { T::figure8, 0.0f, false, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 0.5f } },            // the crossing point
        { T::figure8, 0.125f, false, 0.0f, 0.0f, 0.5f, { -45.0f, 0.0f, 0.35355339f } }, // (R - h, -h)
        { T::heart, 0.0f, false, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 0.5f + 2.5f / 17.0f } },
        { T::heart, 0.5f, false, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 0.0f } },             // m = -17: R - e
        { T::helix, 0.75f, false, 0.0f, 30.0f, 0.5f, { -90.0f, -63.6396103f, 0.5f } }, // 270 degrees wrapped
        { T::helix, 0.0f, false, 0.0f, -40.0f, 0.5f, { 0.0f, 90.0f, 0.5f } },          // elevation parameter ignored
        { T::infinity, 0.0f, false, 0.0f, 0.0f, 0.5f, { 45.0f, 0.0f, 0.70710678f } },
        { T::infinity, 0.125f, false, 0.0f, 0.0f, 0.5f, { 19.4712206f, 0.0f, 0.70710678f } },
        { T::line, 0.0f, true, 0.0f, 0.0f, 0.5f, { -45.0f, 0.0f, 0.70710678f } }, // v = frac(1.5) = 0.5
        { T::line, 0.0f, false, 0.0f, 0.0f, 0.5f, { 45.0f, 0.0f, 0.70710678f } },
        { T::line, 0.25f, true, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 0.5f } },
        { T::orbit, 0.25f, true, 0.0f, 20.0f, 0.5f, { -90.0f, 20.0f, 0.5f } }, // u = 0.75
        { T::orbit, 0.25f, false, 0.0f, 20.0f, 0.5f, { 90.0f, 20.0f, 0.5f } },
        { T::random, 0.0f, false, 0.0f, 0.0f, 0.5f, { 28.8178151f, 18.8613144f, 0.5f + 0.5f * 0.2780315f } },
        { T::spiral, 0.0f, false, 0.0f, 0.0f, 0.25f, { 180.0f, 0.0f, 0.5f } },        // r = e, sin 3.5 pi = -1
        { T::spiral, 0.9999999f, false, 60.0f, 0.0f, 0.25f, { 60.0f, 0.0f, 0.25f } }, // wound in to the centre
        { T::square, 0.0f, false, 0.0f, 0.0f, 0.5f, { -22.5f, 0.0f, 0.92387953f } },  // corner (h, -h)
        { T::square, 0.125f, false, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 0.85355339f } },  // eased midpoint (h, 0)
        { T::triangle, 0.0f, false, 0.0f, 0.0f, 0.5f, { 0.0f, 0.0f, 1.0f } },
        { T::triangle, 1.0f / 6.0f, false, 0.0f, 0.0f, 0.5f, { 19.1066053f, 0.0f, 0.66143783f } },
        { 99, 0.3f, true, 12.0f, 3.0f, 0.4f, { 12.0f, 3.0f, 0.4f } }, // unknown shape: centre
    };

    for (const auto& c : cases)
    {
        // The argument order puts forward last, unlike the field order of ShapeCase.
        const auto p = T::computeTrajectory (c.shape, c.phase, c.azimuth, c.elevation, c.distance, c.forward);
        const auto label = ::testing::Message()
            << "shape " << c.shape << " phase " << c.phase << " forward " << c.forward;
        // At the listener (distance below 1e-4) any azimuth is valid, so only elevation and
        // distance are compared.
        if (c.expected.distance > 1.0e-4f) // azimuth is meaningless at the listener position
            EXPECT_NEAR (p.azimuth, c.expected.azimuth, 2.0e-3f) << label;
        EXPECT_NEAR (p.elevation, c.expected.elevation, 2.0e-3f) << label;
        // Distance is unitless in 0..1, so it gets a far tighter tolerance than the angles in
        // degrees.
        EXPECT_NEAR (p.distance, c.expected.distance, 1.0e-5f) << label;
    }
}

// A reverse quarter orbit turns by +90 degrees, so 170 + 90 = 260 wraps to -100.
TEST (TrajectoryShapes, WrapsAzimuthAndClampsElevationAndDistance)
{
    // Orbit from 170 degrees: a quarter turn to the left wraps past 180.
    EXPECT_NEAR (T::computeTrajectory (T::orbit, 0.25f, 170.0f, 0.0f, 0.5f, false).azimuth, -100.0f, 1.0e-3f);
    // Nine tenths of a helix turn is 324 degrees, which wraps to -36.
    EXPECT_NEAR (T::computeTrajectory (T::helix, 0.9f, 0.0f, 0.0f, 0.5f, false).azimuth, -36.0f, 1.0e-3f);
    // Bounce at u = 0 lifts the elevation by 30 degrees; from 80 it clamps at 90.
    EXPECT_FLOAT_EQ (T::computeTrajectory (T::bounce, 0.0f, 0.0f, 80.0f, 0.5f, false).elevation, 90.0f);
    // Cross at 0.625 lowers elevation by 60 (10 to -50 in the table), so -70 would reach -130 and
    // clamps to -90.
    EXPECT_FLOAT_EQ (T::computeTrajectory (T::cross, 0.625f, 0.0f, -70.0f, 0.5f, false).elevation, -90.0f);
    // A centre distance of 1.5 comes back clamped to 1.
    EXPECT_FLOAT_EQ (T::computeTrajectory (T::orbit, 0.1f, 0.0f, 0.0f, 1.5f, true).distance, 1.0f);
}

// Forward and reverse orbits mirror each other, and each eighth of a cycle turns forward by -45
// degrees.
TEST (TrajectoryShapes, ForwardOrbitTurnsClockwiseThroughOneCycle)
{
    // Starts at 0 because phase 0 with centre azimuth 0 sits on the centre, which gives k = 1 a
    // reference.
    float previous = 0.0f;
    for (int k = 1; k < 8; ++k)
    {
        const float forward = T::computeTrajectory (T::orbit, (float) k / 8.0f, 0.0f, 0.0f, 0.5f, true).azimuth;
        const float reverse = T::computeTrajectory (T::orbit, (float) k / 8.0f, 0.0f, 0.0f, 0.5f, false).azimuth;
        EXPECT_NEAR (T::wrapDegrees (forward + reverse), 0.0f, 1.0e-3f);
        EXPECT_NEAR (T::wrapDegrees (forward - previous), -45.0f, 1.0e-3f);
        previous = forward;
    }
}

TEST (TrajectoryShapes, RandomSpiralAndSquareRunAtHalfSpeed)
{
    // Walks every shape id from bounce to triangle, which assumes the ids in that range are
    // contiguous.
    for (int shape = T::bounce; shape <= T::triangle; ++shape)
    {
        const bool half = shape == T::random || shape == T::spiral || shape == T::square;
        // At speed 2 the half-speed shapes give 1 and all others give 2.
        EXPECT_FLOAT_EQ (T::rateFor (shape, 2.0f), half ? 1.0f : 2.0f) << shape;
    }
}

// The seed 42 makes the random shape's draws the same on every run.
struct ObjectTrajectoryTest : ::testing::Test
{
    ObjectTrajectory trajectory;
    juce::Random random { 42 };

    // One block: builds an Input with elevation 0 and distance 0.5, then advances the trajectory
    // by the block's length in seconds.
    void advance (int shape, double seconds, float speed = 1.0f, bool forward = true, float azimuth = 0.0f,
                  bool oscHeld = false)
    {
        ObjectTrajectory::Input in;
        in.oscHeld = oscHeld;
        in.shape = shape;
        in.speed = speed;
        in.forward = forward;
        in.azimuth = azimuth;
        in.elevation = 0.0f;
        in.distance = 0.5f;
        trajectory.update (in, seconds, random);
    }
};

TEST_F (ObjectTrajectoryTest, OrbitAdvancesByBlockDurationAndWrapsPhase)
{
    // At speed 1 a 0.25 s block gives phase 0.25, and a forward orbit sits at azimuth -90, as in
    // the shape table.
    advance (T::orbit, 0.25);
    EXPECT_TRUE (trajectory.isActive());
    EXPECT_FLOAT_EQ (trajectory.getPhase(), 0.25f);
    EXPECT_NEAR (trajectory.getEffectivePosition().azimuth, -90.0f, 1.0e-3f);

    // Four more quarter blocks make 1.25 cycles, which wraps back to 0.25.
    for (int k = 0; k < 4; ++k)
        advance (T::orbit, 0.25);
    EXPECT_NEAR (trajectory.getPhase(), 0.25f, 1.0e-6f);

    // Half-speed shape: a new shape restarts the phase and advances at speed / 2.
    advance (T::square, 0.25);
    // Switching to square resets the phase to 0 and then adds 0.25 s at half speed, giving 0.125.
    EXPECT_FLOAT_EQ (trajectory.getPhase(), 0.125f);
    // getLastShape reports the shape of the latest update.
    EXPECT_EQ (trajectory.getLastShape(), (int) T::square);
}

TEST_F (ObjectTrajectoryTest, CentreFollowsManualPositionAndNoneDeactivates)
{
    // The centre is taken from the input azimuth, so the quarter orbit lands at 30 - 90 = -60.
    advance (T::orbit, 0.25, 1.0f, true, 30.0f);
    EXPECT_FLOAT_EQ (trajectory.getCentre().azimuth, 30.0f);
    EXPECT_NEAR (trajectory.getEffectivePosition().azimuth, -60.0f, 1.0e-3f);

    // The none shape deactivates the trajectory and records shape 0.
    advance (T::none, 0.25);
    EXPECT_FALSE (trajectory.isActive());
    EXPECT_EQ (trajectory.getLastShape(), 0);
}

TEST_F (ObjectTrajectoryTest, OscHoldFreezesTheState)
{
    advance (T::orbit, 0.1);
    const auto held = trajectory.getEffectivePosition();
    // With oscHeld set, update leaves both the phase and the position as they were.
    advance (T::orbit, 0.2, 1.0f, true, 0.0f, true);
    EXPECT_FLOAT_EQ (trajectory.getPhase(), 0.1f);
    EXPECT_FLOAT_EQ (trajectory.getEffectivePosition().azimuth, held.azimuth);

    advance (T::orbit, 0.2);
    // Released again, the 0.2 s block adds to the held 0.1.
    EXPECT_NEAR (trajectory.getPhase(), 0.3f, 1.0e-6f);
}

TEST_F (ObjectTrajectoryTest, RandomMotionStaysWithinItsAmplitudesAndRebaseRestarts)
{
    advance (T::random, 0.01);
    EXPECT_TRUE (trajectory.isRandomInitialised());
    // Half speed makes 0.01 s worth 0.005, and the random phase counts down when forward is set.
    EXPECT_FLOAT_EQ (trajectory.getRandomPhase(), -0.005f); // forward runs backwards at half speed

    for (int k = 0; k < 2000; ++k)
    {
        // 2000 blocks at speed 2 cover many cycles of the random motion, so the bounds below are
        // checked over a long run.
        advance (T::random, 0.01, 2.0f);
        const auto p = trajectory.getEffectivePosition();
        // The azimuth limit is the sum of the motion's four amplitudes around centre azimuth 0.
        ASSERT_LE (std::abs (p.azimuth), 107.0f + 1.0e-3f); // 50 + 27 + 19 + 11 around 0
        ASSERT_LE (std::abs (p.elevation), 66.0f + 1.0e-3f);
        ASSERT_GE (p.distance, 0.0f);
        ASSERT_LE (p.distance, 1.0f);
    }

    // rebase moves the centre and clears all motion state: active flag, both phases, the random
    // draws and the last shape.
    trajectory.rebase (45.0f, 10.0f, 0.8f);
    EXPECT_FALSE (trajectory.isActive());
    EXPECT_FALSE (trajectory.isRandomInitialised());
    EXPECT_FLOAT_EQ (trajectory.getPhase(), 0.0f);
    EXPECT_FLOAT_EQ (trajectory.getRandomPhase(), 0.0f);
    EXPECT_EQ (trajectory.getLastShape(), 0);
    // After rebase the effective position is the new centre.
    EXPECT_FLOAT_EQ (trajectory.getEffectivePosition().azimuth, 45.0f);
    EXPECT_FLOAT_EQ (trajectory.getCentre().distance, 0.8f);
}
TEST_F (ObjectTrajectoryTest, RandomMotionCanBeEvaluatedAtAnyTimeWithoutTouchingTheState)
{
    // No coefficients drawn yet: the motion is the centre itself.
    const auto still = trajectory.randomMotionAt (3.0f, 30.0f, 10.0f, 0.4f);
    // Before any random update has drawn coefficients, randomMotionAt returns the given centre
    // unchanged.
    EXPECT_FLOAT_EQ (still.azimuth, 30.0f);
    EXPECT_FLOAT_EQ (still.elevation, 10.0f);
    EXPECT_FLOAT_EQ (still.distance, 0.4f);

    for (int k = 0; k < 50; ++k)
        advance (T::random, 0.02, 1.5f);

    const float q = trajectory.getRandomPhase();
    const auto effective = trajectory.getEffectivePosition();
    const auto centre = trajectory.getCentre();

    // Counts heap allocations while the counter lives; both evaluations must make none.
    AllocationCounter allocations;
    // Time 2 pi times the random phase is the block loop's own time, so the result must equal the
    // stored position bit for bit.
    const auto now = trajectory.randomMotionAt (juce::MathConstants<float>::twoPi * q, centre.azimuth, centre.elevation,
                                                centre.distance);
    const auto later = trajectory.randomMotionAt (juce::MathConstants<float>::twoPi * q + 1.0f, centre.azimuth,
                                                  centre.elevation, centre.distance);
    EXPECT_EQ (allocations.count(), 0u);

    // At the block loop's own time it reproduces the last effective position exactly.
    EXPECT_EQ (now.azimuth, effective.azimuth);
    EXPECT_EQ (now.elevation, effective.elevation);
    EXPECT_EQ (now.distance, effective.distance);
    // One unit of time later gives a different azimuth, so the motion depends on the time
    // argument.
    EXPECT_NE (later.azimuth, now.azimuth);

    // Evaluating leaves the stored phase and position untouched.
    EXPECT_EQ (trajectory.getRandomPhase(), q);
    EXPECT_EQ (trajectory.getEffectivePosition().azimuth, effective.azimuth);

    // Same wrapping and clamping as the block loop, around any centre.
    for (float tau = -20.0f; tau < 20.0f; tau += 0.37f)
    {
        // A centre near the azimuth, elevation and distance limits forces wrapping and clamping
        // for any time, negative times included.
        const auto p = trajectory.randomMotionAt (tau, 170.0f, 80.0f, 0.95f);
        ASSERT_GE (p.azimuth, -180.0f);
        ASSERT_LE (p.azimuth, 180.0f);
        ASSERT_LE (p.elevation, 90.0f);
        ASSERT_GE (p.distance, 0.0f);
        ASSERT_LE (p.distance, 1.0f);
    }
}
} // namespace
