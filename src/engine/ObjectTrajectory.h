#pragma once

#include "engine/TrajectoryShapes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Trajectory state of one object, advanced once per block on the audio thread. The editor
// reads the atomic fields without locking; a preset load re-bases them from the message thread.
class ObjectTrajectory
{
public:
    struct Input
    {
        int shape = 0;
        float speed = 1.0f; // cycles per second
        bool forward = true;
        float azimuth = 0.0f; // manual position: degrees, degrees, 0..1
        float elevation = 0.0f;
        float distance = 0.5f;
        bool oscHeld = false; // OSC positions pause the trajectory until they stop
    };

    // Advances the trajectory by one block of blockSeconds. Random motion draws its
    // coefficients from `random` the first time it runs after a shape change.
    void update (const Input& input, double blockSeconds, juce::Random& random) noexcept;

    // Preset load: effective position and centre become the given position, the motion restarts.
    void rebase (float azimuth, float elevation, float distance) noexcept;

    // Back to the initial state: inactive, phase 0, no shape.
    void reset() noexcept;

    bool isActive() const noexcept { return active.load (std::memory_order_relaxed); }
    TrajectoryShapes::Point getEffectivePosition() const noexcept;
    TrajectoryShapes::Point getCentre() const noexcept;
    float getPhase() const noexcept { return phase.load (std::memory_order_relaxed); }
    int getLastShape() const noexcept { return lastShape.load (std::memory_order_relaxed); }
    float getRandomPhase() const noexcept { return randomPhase.load (std::memory_order_relaxed); }
    bool isRandomInitialised() const noexcept { return randomInitialised.load (std::memory_order_relaxed); }

    // The Random motion's position at time tau (the argument the sines' frequencies multiply;
    // the block loop runs it at 2 pi x random phase) around the given centre, leaving the state
    // alone. Lets the editor draw where the motion goes. The coefficients are those of the last
    // draw, all zero (the centre itself) before the first one.
    TrajectoryShapes::Point randomMotionAt (float tau, float azimuth, float elevation, float distance) const noexcept;

private:
    struct RandomCoefficients
    {
        std::array<float, 4> azimuthFrequency {}, azimuthPhase {}, azimuthAmplitude {};
        std::array<float, 4> elevationFrequency {}, elevationPhase {}, elevationAmplitude {};
        std::array<float, 3> distanceFrequency {}, distancePhase {}, distanceAmplitude {};
    };

    void drawRandomCoefficients (juce::Random& random) noexcept;
    TrajectoryShapes::Point evaluateRandom (const Input& input, float rate, double blockSeconds) noexcept;
    void storeEffective (const TrajectoryShapes::Point& p) noexcept;
    void storeCentre (float azimuth, float elevation, float distance) noexcept;

    std::atomic<bool> active { false };
    std::atomic<float> effectiveAzimuth { 0.0f }, effectiveElevation { 0.0f }, effectiveDistance { 0.5f };
    std::atomic<float> centreAzimuth { 0.0f }, centreElevation { 0.0f }, centreDistance { 0.5f };
    std::atomic<float> phase { 0.0f };
    std::atomic<int> lastShape { 0 };
    std::atomic<float> randomPhase { 0.0f };
    std::atomic<bool> randomInitialised { false };
    RandomCoefficients coefficients;
};
