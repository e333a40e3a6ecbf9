#include "ProcessorTestUtils.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Whether a published trajectory is one block's whole state: its effective position is the
// one its own shape, phase and centre give (either direction, which the state does not keep).
// A copy mixed from two blocks, or from a block and a preset load, fails this.
bool isWhole (const ObjectTrajectory& t)
{
    if (! t.isActive())
        return true;
    const auto c = t.getCentre();
    const auto e = t.getEffectivePosition();
    const auto same = [&e] (const TrajectoryShapes::Point& p) {
        return p.azimuth == e.azimuth && p.elevation == e.elevation && p.distance == e.distance;
    };
    if (t.getLastShape() == TrajectoryShapes::random)
        return same (t.randomMotionAt (juce::MathConstants<float>::twoPi * t.getRandomPhase(), c.azimuth, c.elevation,
                                       c.distance));
    return same (TrajectoryShapes::computeTrajectory (t.getLastShape(), t.getPhase(), c.azimuth, c.elevation,
                                                      c.distance, true)) ||
        same (TrajectoryShapes::computeTrajectory (t.getLastShape(), t.getPhase(), c.azimuth, c.elevation, c.distance,
                                                   false));
}
} // namespace

// A host's audio thread runs blocks while the message thread loads presets (each re-bases the
// trajectories) and reads the published trajectories as the editor and OSC do. Only the audio
// thread writes trajectory state; every copy read is whole.
TEST (ProcessorThreads, PresetLoadsAndReadersMeetOnlyThroughWholeTrajectoryCopies)
{
    TemporaryHome home;
    ProcessorRig rig;
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        rig.setObject (i, ParamIDs::enabled, 1.0f);
        rig.setObject (i, ParamIDs::trajectoryShape, (float) (1 + i % 13));
        rig.setObject (i, ParamIDs::trajectorySpeed, 2.0f + (float) i);
    }
    rig.prepare();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, ProcessorRig::blockSize);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            rig.processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    auto& controller = rig.processor.getSessionController();
    const int presets = controller.getPresetLibrary().size();
    int activeCopies = 0, mixedCopies = 0;
    for (int load = 0; load < 60; ++load)
    {
        controller.loadPreset (load % presets);
        const int until = blocks.load() + 3;
        while (blocks.load() < until)
            for (const auto& t : rig.processor.getTrajectories())
            {
                mixedCopies += isWhole (t) ? 0 : 1;
                activeCopies += t.isActive() ? 1 : 0;
            }
    }
    stop = true;
    audio.join();

    EXPECT_EQ (mixedCopies, 0);
    EXPECT_GT (activeCopies, 0);
}

// Hosts prepare on threads of their own while the message thread switches the output format:
// the two activate layouts one at a time, so the rendered layout and the active format agree.
TEST (ProcessorThreads, HostThreadPreparesWhileTheSessionSwitchesFormats)
{
    CorvaneProcessor p;
    ASSERT_TRUE (testutils::configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::discreteChannels (50),
                                       48000.0, 256));

    std::thread host ([&p] {
        juce::AudioBuffer<float> buffer (50, 256);
        juce::MidiBuffer midi;
        for (int round = 0; round < 40; ++round)
        {
            p.prepareToPlay (48000.0, 256);
            for (int block = 0; block < 4; ++block)
                p.processBlock (buffer, midi);
            p.releaseResources();
        }
        p.prepareToPlay (48000.0, 256);
    });

    const OutputFormat formats[] = { OutputFormat::atmos714, OutputFormat::ambisonic3, OutputFormat::surround51,
                                     OutputFormat::stereo, OutputFormat::hollowfield131 };
    for (int change = 0; change < 200; ++change)
    {
        p.getSession().setOutputFormat ((int) formats[change % 5]);
        std::this_thread::yield();
    }
    host.join();

    EXPECT_EQ (p.getLayouts().active().format, p.getSession().getActiveOutputFormat());
    EXPECT_EQ (p.getSession().getActiveOutputFormat(), (int) OutputFormat::hollowfield131);
}
