#pragma once

#include "engine/TrajectoryShapes.h"

#include <juce_core/juce_core.h>

#include <array>

// Trajectory state of one object. Only the audio thread writes it: it advances it once per
// block and re-bases it when a preset load asks. Other threads read a copy the audio thread
// publishes (TrajectoryPublisher), so the type stays a plain, trivially copyable value.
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

    bool isActive() const noexcept { return active; }
    TrajectoryShapes::Point getEffectivePosition() const noexcept { return effective; }
    TrajectoryShapes::Point getCentre() const noexcept { return centre; }
    float getPhase() const noexcept { return phase; }
    int getLastShape() const noexcept { return lastShape; }
    float getRandomPhase() const noexcept { return randomPhase; }
    bool isRandomInitialised() const noexcept { return randomInitialised; }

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

    bool active = false;
    TrajectoryShapes::Point effective { 0.0f, 0.0f, 0.5f };
    TrajectoryShapes::Point centre { 0.0f, 0.0f, 0.5f };
    float phase = 0.0f;
    int lastShape = 0;
    float randomPhase = 0.0f;
    bool randomInitialised = false;
    RandomCoefficients coefficients;
};
