#include "AllocationCounter.h"
#include "MessageQueue.h"
#include "ProcessorTestUtils.h"

#include "SignalTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace signaltest;

namespace
{
// One wet-only object at the given azimuth, with the given profile loaded the way a host does
// it: a block records the request, the timer loads it.
struct BinauralRig : ProcessorRig
{
    BinauralRig (int profile, float azimuth)
    {
        processor.getSession().setHrtfProfile (profile);
        wetOnlyObject (azimuth);
        prepare();
        settle (3);
    }
};
} // namespace

TEST (ProcessorBinaural, MeasuredProfilePlacesAnObjectAtItsDirection)
{
    struct Case
    {
        int profile;
        float azimuth;
    };

    for (const Case c : { Case { 5, 90.0f }, Case { 5, -90.0f }, Case { 2, 90.0f } })
    {
        SCOPED_TRACE (testing::Message() << "profile " << c.profile << ", azimuth " << c.azimuth);
        BinauralRig rig (c.profile, c.azimuth);
        EXPECT_EQ (rig.processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile(), c.profile);

        const auto [left, right] = rig.run (ProcessorRig::impulse (20 * ProcessorRig::blockSize));
        const double balanceDb = 10.0 * std::log10 (energy (left) / energy (right));
        const int leftLead = onset (right) - onset (left); // samples

        // The measured interaural delay at 90 degrees is well above 0.3 ms; the parametric
        // model has none.
        const int minimumLead = (int) (0.0003 * ProcessorRig::sampleRate);
        if (c.azimuth > 0.0f)
        {
            EXPECT_GT (balanceDb, 6.0);
            EXPECT_GT (leftLead, minimumLead);
        }
        else
        {
            EXPECT_LT (balanceDb, -6.0);
            EXPECT_LT (leftLead, -minimumLead);
        }
    }
}

TEST (ProcessorBinaural, SimpleProfileUsesTheParametricModel)
{
    BinauralRig rig (0, 90.0f);
    EXPECT_EQ (rig.processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile(), 0);

    // Small enough to stay clear of the output stage's soft saturation.
    const auto [left, right] = rig.run (ProcessorRig::impulse (20 * ProcessorRig::blockSize, 0.01f));
    EXPECT_EQ (onset (left), onset (right));
    // Far ear at -8 dB x the "Simple" ILD scale of 1.3.
    EXPECT_NEAR (10.0 * std::log10 (energy (left) / energy (right)), 8.0 * 1.3, 0.1);
}

TEST (ProcessorBinaural, HrtfBlocksAllocateNothingOnceLoaded)
{
    BinauralRig rig (5, 45.0f);
    rig.enableOnly ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    // Objects fade in and get their responses; the filter settings glide to their targets
    // (their redesigns allocate) within about half a second.
    rig.run (std::vector<float> (60 * ProcessorRig::blockSize, 0.0f));

    juce::AudioBuffer<float> buffer (2, ProcessorRig::blockSize);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    for (int block = 0; block < 8; ++block)
    {
        rig.setObject (block % ParamIDs::numObjects, ParamIDs::azimuth, (float) (block * 20 - 80));
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        AllocationCounter counter;
        rig.processor.processBlock (buffer, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
}

// Hosts call prepareToPlay and releaseResources on threads of their own, at any time, while
// the processor's timer loads HRTF sets on the message thread; a session restore changes the
// profile from yet another thread. After the last prepare the timer loads the last profile
// at the last sample rate.
TEST (ProcessorBinaural, HostThreadsPrepareWhileTheTimerLoads)
{
    ProcessorRig rig;
    rig.processor.getSession().setHrtfProfile (2);
    rig.enableOnly ({ 0, 1, 2 });
    std::atomic<bool> hostDone { false };

    auto runBlocks = [&rig] (int blocks, int blockSize) {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            rig.processor.processBlock (buffer, midi);
        }
    };

    std::thread host ([&] {
        for (int round = 0; round < 12; ++round)
        {
            const double rate = round % 2 == 0 ? 48000.0 : 44100.0;
            const int block = round % 3 == 0 ? 256 : 512;
            rig.processor.setRateAndBufferSizeDetails (rate, block);
            rig.processor.prepareToPlay (rate, block);
            runBlocks (8, block);
            rig.processor.releaseResources();
        }
        rig.processor.setRateAndBufferSizeDetails (48000.0, 512);
        rig.processor.prepareToPlay (48000.0, 512);
        hostDone = true;
    });

    std::thread session ([&] {
        for (int k = 0; k < 50 && ! hostDone; ++k)
        {
            rig.processor.getSession().setHrtfProfile (k % 2 == 0 ? 3 : 2);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        rig.processor.getSession().setHrtfProfile (3);
    });

    // The message thread's timer, far faster than its 16 ms, and its queue, which carries the
    // profile the session thread sets into the session.
    while (! hostDone)
    {
        rig.processor.timerCallback();
        juce::dispatchNextMessageOnSystemQueue (true);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    host.join();
    session.join();
    messagequeue::drain();
    EXPECT_EQ (rig.processor.getSession().getSettings().hrtfProfile, 3);

    for (int tick = 0; tick < 20; ++tick)
    {
        runBlocks (1, 512);
        rig.processor.timerCallback();
        rig.processor.waitForHrtfLoads();
    }
    runBlocks (1, 512);
    const auto& renderer = rig.processor.getBinauralRenderers().getActiveRenderer();
    EXPECT_EQ (renderer.getLoadedProfile(), 3);
    EXPECT_EQ (renderer.getSampleRate(), 48000.0);
}
