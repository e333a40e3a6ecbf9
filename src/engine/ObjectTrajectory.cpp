#include "engine/ObjectTrajectory.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

void ObjectTrajectory::update (const Input& in, double blockSeconds, juce::Random& random) noexcept
{
    if (in.shape == TrajectoryShapes::none)
    {
        active.store (false, relaxed);
        lastShape.store (0, relaxed);
        return;
    }

    if (in.oscHeld)
        return;

    if (in.shape != lastShape.load (relaxed))
    {
        phase.store (0.0f, relaxed);
        randomPhase.store (0.0f, relaxed);
        randomInitialised.store (false, relaxed);
        storeCentre (in.azimuth, in.elevation, in.distance);
    }

    const float rate = TrajectoryShapes::rateFor (in.shape, in.speed);
    float p = phase.load (relaxed) + (float) blockSeconds * rate;
    if (p >= 1.0f)
        p -= std::floor (p);
    phase.store (p, relaxed);
    lastShape.store (in.shape, relaxed);

    if (in.shape == TrajectoryShapes::random)
    {
        if (! randomInitialised.load (relaxed))
            drawRandomCoefficients (random);
        storeEffective (evaluateRandom (in, rate, blockSeconds));
    }
    else
        storeEffective (
            TrajectoryShapes::computeTrajectory (in.shape, p, in.azimuth, in.elevation, in.distance, in.forward));

    active.store (true, relaxed);
    storeCentre (in.azimuth, in.elevation, in.distance);
}

void ObjectTrajectory::drawRandomCoefficients (juce::Random& random) noexcept
{
    auto& c = coefficients;
    const auto draw = [&random] (auto& frequency, auto& phases, auto& amplitudes, const auto& magnitudes,
                                 float spread) {
        for (size_t k = 0; k < frequency.size(); ++k)
        {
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
    randomInitialised.store (true, relaxed);
}

TrajectoryShapes::Point ObjectTrajectory::evaluateRandom (const Input& in, float rate, double blockSeconds) noexcept
{
    const float q = randomPhase.load (relaxed) + (float) blockSeconds * (in.forward ? -rate : rate);
    randomPhase.store (q, relaxed);
    return randomMotionAt (juce::MathConstants<float>::twoPi * q, in.azimuth, in.elevation, in.distance);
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
    storeEffective ({ azimuth, elevation, distance });
    storeCentre (azimuth, elevation, distance);
    active.store (false, relaxed);
    phase.store (0.0f, relaxed);
    lastShape.store (0, relaxed);
    randomPhase.store (0.0f, relaxed);
    randomInitialised.store (false, relaxed);
}

void ObjectTrajectory::reset() noexcept
{
    active.store (false, relaxed);
    phase.store (0.0f, relaxed);
    lastShape.store (0, relaxed);
}

TrajectoryShapes::Point ObjectTrajectory::getEffectivePosition() const noexcept
{
    return { effectiveAzimuth.load (relaxed), effectiveElevation.load (relaxed), effectiveDistance.load (relaxed) };
}

TrajectoryShapes::Point ObjectTrajectory::getCentre() const noexcept
{
    return { centreAzimuth.load (relaxed), centreElevation.load (relaxed), centreDistance.load (relaxed) };
}

void ObjectTrajectory::storeEffective (const TrajectoryShapes::Point& p) noexcept
{
    effectiveAzimuth.store (p.azimuth, relaxed);
    effectiveElevation.store (p.elevation, relaxed);
    effectiveDistance.store (p.distance, relaxed);
}

void ObjectTrajectory::storeCentre (float azimuth, float elevation, float distance) noexcept
{
    centreAzimuth.store (azimuth, relaxed);
    centreElevation.store (elevation, relaxed);
    centreDistance.store (distance, relaxed);
}
