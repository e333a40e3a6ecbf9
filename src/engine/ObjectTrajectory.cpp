/*
 * Advances one object's automatic motion once per block. update moves a normalised phase by the
 * shape's rate and turns it into an effective position around the input's centre, through
 * TrajectoryShapes or, for the random shape, a sum of sines whose coefficients are drawn once per
 * start. A change of shape restarts the phases, an OSC hold freezes all state, and the none shape
 * makes the trajectory inactive. rebase and reset clear the motion state; rebase also puts the
 * effective position and centre at a given point.
 */
#include "engine/ObjectTrajectory.h"

#include <cmath>
#include <type_traits>

static_assert (std::is_trivially_copyable_v<ObjectTrajectory>, "published by copying");

void ObjectTrajectory::update (const Input& in, double blockSeconds, juce::Random& random) noexcept
{
    // lastShape is zeroed, so a later shape other than 0 counts as a change and restarts its
    // phases.
    if (in.shape == TrajectoryShapes::none)
    {
        active = false;
        lastShape = 0;
        return;
    }

    // A held object keeps its phase, shape and effective position, so its motion resumes where it
    // stopped.
    if (in.oscHeld)
        return;

    if (in.shape != lastShape)
    {
        phase = 0.0f;
        randomPhase = 0.0f;
        randomInitialised = false;
    }

    const float rate = TrajectoryShapes::rateFor (in.shape, in.speed);
    phase += (float) blockSeconds * rate;
    // Only whole turns are removed: a phase of 2.3 after a long block becomes 0.3.
    if (phase >= 1.0f)
        phase -= std::floor (phase);
    lastShape = in.shape;

    if (in.shape == TrajectoryShapes::random)
    {
        if (! randomInitialised)
            drawRandomCoefficients (random);
        effective = evaluateRandom (in, rate, blockSeconds);
    }
    else
        effective =
            TrajectoryShapes::computeTrajectory (in.shape, phase, in.azimuth, in.elevation, in.distance, in.forward);

    active = true;
    centre = { in.azimuth, in.elevation, in.distance };
}

void ObjectTrajectory::drawRandomCoefficients (juce::Random& random) noexcept
{
    auto& c = coefficients;
    const auto draw = [&random] (auto& frequency, auto& phases, auto& amplitudes, const auto& magnitudes,
                                 float spread) {
        for (size_t k = 0; k < frequency.size(); ++k)
        {
            // Each partial gets a random sign, a frequency uniform in [0.15, 0.15 + spread) cycles
            // per unit of randomPhase, and a start phase uniform over one turn.
            amplitudes[k] = random.nextBool() ? magnitudes[k] : -magnitudes[k];
            frequency[k] = 0.15f + spread * random.nextFloat();
            phases[k] = juce::MathConstants<float>::twoPi * random.nextFloat();
        }
    };
    draw (c.azimuthFrequency, c.azimuthPhase, c.azimuthAmplitude, std::array<float, 4> { 50.0f, 27.0f, 19.0f, 11.0f },
          1.75f);
    draw (c.elevationFrequency, c.elevationPhase, c.elevationAmplitude,
          std::array<float, 4> { 30.0f, 16.0f, 12.0f, 8.0f }, 1.75f);
    draw (c.distanceFrequency, c.distancePhase, c.distanceAmplitude, std::array<float, 3> { 0.5f, 0.3f, 0.2f }, 1.25f);
    randomInitialised = true;
}

TrajectoryShapes::Point ObjectTrajectory::evaluateRandom (const Input& in, float rate, double blockSeconds) noexcept
{
    // forward runs the random motion backwards; randomPhase is never wrapped.
    randomPhase += (float) blockSeconds * (in.forward ? -rate : rate);
    return randomMotionAt (juce::MathConstants<float>::twoPi * randomPhase, in.azimuth, in.elevation, in.distance);
}

TrajectoryShapes::Point ObjectTrajectory::randomMotionAt (float tau, float azimuth, float elevation,
                                                          float distance) const noexcept
{
    const auto sum = [tau] (const auto& frequency, const auto& phases, const auto& amplitudes) {
        float s = 0.0f;
        for (size_t k = 0; k < frequency.size(); ++k)
            s += amplitudes[k] * std::sin (phases[k] + tau * frequency[k]);
        return s;
    };

    const auto& c = coefficients;
    return {
        TrajectoryShapes::wrapDegrees (azimuth + sum (c.azimuthFrequency, c.azimuthPhase, c.azimuthAmplitude)),
        juce::jlimit (-90.0f, 90.0f, elevation + sum (c.elevationFrequency, c.elevationPhase, c.elevationAmplitude)),
        juce::jlimit (0.0f, 1.0f,
                      distance + sum (c.distanceFrequency, c.distancePhase, c.distanceAmplitude) * (1.0f - distance))
    };
}

void ObjectTrajectory::rebase (float azimuth, float elevation, float distance) noexcept
{
    effective = { azimuth, elevation, distance };
    centre = effective;
    active = false;
    phase = 0.0f;
    lastShape = 0;
    randomPhase = 0.0f;
    randomInitialised = false;
}

// Unlike rebase, keeps the effective position, the centre and the random coefficients.
void ObjectTrajectory::reset() noexcept
{
    active = false;
    phase = 0.0f;
    lastShape = 0;
}
