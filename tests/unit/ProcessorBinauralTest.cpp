#include "AllocationCounter.h"
#include "ProcessorRig.h"

#include "SignalTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace signaltest;

namespace
{
// One wet-only object 100 ms (plus the tap's 2048 samples of latency) after the input, at the
// given azimuth, with the given profile loaded the way a host does it: a block records the
// request, the timer loads it.
struct BinauralRig : ProcessorRig
{
    BinauralRig (int profile, float azimuth)
    {
        processor.hrtfProfileIndex = profile;
        enableOnly ({ 0 });
        setObject (0, ParamIDs::azimuth, azimuth);
        setObject (0, ParamIDs::elevation, 0.0f);
        setObject (0, ParamIDs::distance, 0.2f);
        set (ParamIDs::delayTime, 100.0f);
        set (ParamIDs::feedback, 0.0f);
        set (ParamIDs::dryWet, 1.0f);
        prepare();

        for (int i = 0; i < 3; ++i)
        {
            processor.timerCallback();
            run (std::vector<float> (blockSize, 0.0f));
        }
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
