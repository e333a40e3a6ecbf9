/*
 * Times one software-rendered paint of the spatial map. Each object is given a fixed position and
 * level, and the selected object is given a trajectory preview built from a chosen shape. Each
 * frame advances the map's clock and every ripple phase before painting into the same image, so
 * the animated parts change from frame to frame.
 */
#include "editor/SpatialMapComponent.h"
#include "engine/ObjectTrajectory.h"
#include "engine/TrajectoryShapes.h"

#include <benchmark/benchmark.h>

namespace
{
// One frame of the map at the editor's size (556 x 408) in the software renderer: all twelve
// objects enabled and active, an OSC badge, and the selected object's trajectory preview.
void BM_SpatialMapPaint (benchmark::State& state)
{
    // The trajectory shape, passed as one of the TrajectoryShapes constants in the Arg list.
    const int shape = (int) state.range (0);
    std::array<ObjectTrajectory, ParamIDs::numObjects> trajectories;
    juce::Random random (3);

    SpatialMapComponent map;
    map.setSize (556, 408);
    map.setTrajectorySource (&trajectories);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        // Azimuths step by 30 from −165. The elevation (i·37) % 120 − 60 spreads objects up and
        // down: for object 2 it is 74 − 60 = 14. The distance cycles from 0.35 to 0.6.
        map.setObject (
            i, { (float) i * 30.0f - 165.0f, (float) ((i * 37) % 120 - 60), 0.35f + 0.05f * (float) (i % 6), true });
        map.setLevel (i, 0.3f + 0.05f * (float) i);
    }
    map.setOscActive (4, true);

    const int selected = 2;
    ObjectTrajectory::Input in;
    in.shape = shape;
    in.elevation = 20.0f;
    // Twenty updates of 0.01 s move the trajectory off its start before its preview is captured.
    for (int block = 0; block < 20; ++block)
        trajectories[(size_t) selected].update (in, 0.01, random);
    map.setSelectedObject (selected);
    map.setObject (selected, { 10.0f, 20.0f, 0.5f, true });
    map.setTrajectory (selected, SpatialMapComponent::trajectoryStateOf (trajectories[(size_t) selected], shape, true));

    // The image is cleared once here and is then painted over on every frame.
    juce::Image image (juce::Image::ARGB, 556, 408, true, juce::SoftwareImageType());
    float time = 0.0f;
    int frame = 0;
    for (auto _ : state)
    {
        time += 1.0f / 30.0f;
        ++frame;
        map.setTime (time);
        for (int i = 0; i < ParamIDs::numObjects; ++i)
            map.setRipplePhase (i, (float) ((frame + 7 * i) % 30) / 30.0f);

        juce::Graphics g (image);
        map.paint (g);
        // Reading the centre pixel keeps the paint from being optimised away.
        benchmark::DoNotOptimize (image.getPixelAt (278, 204));
    }
}
BENCHMARK (BM_SpatialMapPaint)
    ->Arg (TrajectoryShapes::orbit)
    ->Arg (TrajectoryShapes::heart)
    ->Arg (TrajectoryShapes::random)
    ->Arg (TrajectoryShapes::spiral)
    ->Arg (TrajectoryShapes::helix)
    ->Unit (benchmark::kMicrosecond);
} // namespace
