#include "SignalTestUtils.h"
#include "SpatialTestSupport.h"

#include "dsp/DistanceGain.h"
#include "spatial/ObjectRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace spatialtest;

namespace
{
using Branch = RenderRoute::Branch;

constexpr int block = 64;
constexpr double rate = 48000.0;
constexpr int numObjects = ObjectFrame::numObjects;

// The distance whose distance gain is exactly 1.
constexpr float unitGainDistance = 0.1875f;

// A render stage on one output format with a frame of twelve silent, inaudible objects that a
// test places one by one.
struct StageRig
{
    ObjectRenderer stage;
    ObjectFrame frame;
    int channels;
    std::vector<std::vector<float>> signals =
        std::vector<std::vector<float>> ((size_t) numObjects, std::vector<float> ((size_t) block, 0.0f));
    std::vector<std::vector<float>> outputs;
    std::vector<float*> outputPointers;

    StageRig (OutputFormat format, int numChannels) :
        channels (numChannels),
        outputs ((size_t) numChannels, std::vector<float> ((size_t) block, 0.0f))
    {
        stage.layouts().activate (format);
        stage.prepare ({ rate, (juce::uint32) block, (juce::uint32) numChannels });
        for (size_t i = 0; i < (size_t) numObjects; ++i)
            frame.signals[i] = signals[i].data();
        frame.numSamples = block;
        for (auto& channel : outputs)
            outputPointers.push_back (channel.data());
    }

    // Object i at the given direction (degrees) and distance, steady: the distance gain of the
    // previous block is this block's.
    void place (int i, float azimuth, float elevation, float distance)
    {
        const auto idx = (size_t) i;
        frame.positions[idx] = { deg (azimuth), deg (elevation), distance };
        frame.distanceGainPrevious[idx] = frame.distanceGain[idx] = distanceGain (distance);
        frame.audible[idx] = frame.active[idx] = true;
    }

    void setSignal (int i, const float* samples) { std::copy_n (samples, block, signals[(size_t) i].begin()); }
    void setSignal (int i, float value) { std::fill (signals[(size_t) i].begin(), signals[(size_t) i].end(), value); }

    Branch render (RenderAlgorithm algorithm, int hrtfProfile = 0)
    {
        for (auto& channel : outputs)
            std::fill (channel.begin(), channel.end(), 0.0f);
        std::vector<float*> routed ((size_t) channels);
        return stage.render (frame, algorithm, hrtfProfile, outputPointers.data(), routed.data(), channels);
    }

    float out (int channel, int n) const { return outputs[(size_t) channel][(size_t) n]; }
};

// One render-stage configuration: a format, its channels, the algorithm and profile.
struct StageSetup
{
    const char* name;
    OutputFormat format;
    int channels;
    RenderAlgorithm algorithm;
    int hrtfProfile;
    Branch branch;
};

// Selects the setup's HRTF profile the way the processor does: a block records the request,
// the timer loads it.
void loadProfile (StageRig& rig, const StageSetup& setup)
{
    if (setup.hrtfProfile == 0)
        return;
    rig.render (setup.algorithm, setup.hrtfProfile);
    rig.stage.binauralRenderers().loadRequestedProfile();
}

constexpr float anyValue = std::numeric_limits<float>::quiet_NaN(); // a channel not checked
const float h = 0.70710677f;
const float simpleFarEar = std::pow (10.0f, -8.0f * 1.3f / 20.0f);
const float naturalFarEar = std::pow (10.0f, -8.0f * 0.8f / 20.0f);
} // namespace

TEST (ObjectRenderer, OneObjectGetsTheKnownGainsOfEveryBranch)
{
    struct Case
    {
        StageSetup setup;
        float azimuth, elevation;
        std::vector<float> gains; // per output channel, at unit distance gain
    };
    const Case cases[] = {
        { { "parametric binaural", OutputFormat::binaural, 2, Panner::vbap, 0, Branch::binaural },
          90,
          0,
          { 1, simpleFarEar } },
        // A profile whose set is not loaded renders with the model and that profile's scale.
        { { "parametric binaural", OutputFormat::binaural, 2, Panner::vbap, 2, Branch::binaural },
          -90,
          0,
          { naturalFarEar, 1 } },
        { { "equal power", OutputFormat::stereo, 2, StereoEncoding::equalPower, 0, Branch::stereo }, 90, 0, { 1, 0 } },
        { { "MS encode", OutputFormat::stereo, 2, StereoEncoding::msEncode, 0, Branch::stereo },
          90,
          0,
          { 1.75f, -0.25f } },
        { { "a panner on stereo", OutputFormat::stereo, 2, Panner::constantPower, 0, Branch::stereo }, 0, 0, { h, h } },
        { { "quad VBAP", OutputFormat::quadraphonic, 4, Panner::vbap, 0, Branch::speakers }, 45, 0, { 1, 0, 0, 0 } },
        { { "7.1.4 VBAP", OutputFormat::atmos714, 12, Panner::vbap, 0, Branch::speakers },
          -45,
          45,
          { 0, 0, 0, anyValue, 0, 0, 0, 0, 0, 1, 0, 0 } },
        // W carries the object unfiltered; Y passes the near-field filter.
        { { "first order", OutputFormat::ambisonic1, 4, Panner::vbap, 0, Branch::ambisonic },
          90,
          0,
          { 1, anyValue, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.setup.name << " at " << c.azimuth << ", " << c.elevation);
        StageRig rig (c.setup.format, c.setup.channels);
        rig.place (0, c.azimuth, c.elevation, 0.5f);
        rig.setSignal (0, 1.0f);
        const float g = distanceGain (0.5f);

        // The first block ramps the gains in; the second holds them.
        EXPECT_EQ (rig.render (c.setup.algorithm, c.setup.hrtfProfile), c.setup.branch);
        rig.render (c.setup.algorithm, c.setup.hrtfProfile);
        for (int ch = 0; ch < c.setup.channels; ++ch)
        {
            if (std::isnan (c.gains[(size_t) ch]))
                continue;
            for (int n = 0; n < block; ++n)
                ASSERT_NEAR (rig.out (ch, n), g * c.gains[(size_t) ch], 1.0e-5f) << "channel " << ch << ", " << n;
        }
    }
}

TEST (ObjectRenderer, DistanceGainIsAppliedOnceInEveryBranch)
{
    // An object far away sounds exactly like the same object at unit distance gain whose
    // signal carries the far object's distance gain.
    const StageSetup setups[] = {
        { "parametric binaural", OutputFormat::binaural, 2, Panner::constantPower, 0, Branch::binaural },
        { "HRTF binaural", OutputFormat::binaural, 2, Panner::constantPower, 1, Branch::binaural },
        { "XY pair", OutputFormat::stereo, 2, StereoEncoding::xyPair, 0, Branch::stereo },
        { "5.1 VBAP with its LFE", OutputFormat::surround51, 6, Panner::vbap, 0, Branch::speakers },
        { "third order", OutputFormat::ambisonic3, 16, Panner::vbap, 0, Branch::ambisonic },
    };
    constexpr float far = 0.8f;
    const float g = distanceGain (far);
    constexpr int blocks = 12;
    const auto signal = signaltest::randomSignal (blocks * block, 3);
    std::vector<float> scaled (signal.size());
    for (size_t n = 0; n < signal.size(); ++n)
        scaled[n] = g * signal[n];

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.name);
        StageRig farRig (setup.format, setup.channels), nearRig (setup.format, setup.channels);
        farRig.place (3, 60.0f, 10.0f, far);
        nearRig.place (3, 60.0f, 10.0f, unitGainDistance);
        ASSERT_FLOAT_EQ (nearRig.frame.distanceGain[3], 1.0f);
        loadProfile (farRig, setup);
        loadProfile (nearRig, setup);

        // Near-field filters follow the distance, so of the Ambisonic channels only W compares.
        const int compared = setup.branch == Branch::ambisonic ? 1 : setup.channels;
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            farRig.setSignal (3, signal.data() + b * block);
            nearRig.setSignal (3, scaled.data() + b * block);
            EXPECT_EQ (farRig.render (setup.algorithm, setup.hrtfProfile), setup.branch);
            nearRig.render (setup.algorithm, setup.hrtfProfile);
            for (int ch = 0; ch < compared; ++ch)
                for (int n = 0; n < block; ++n)
                {
                    ASSERT_NEAR (farRig.out (ch, n), nearRig.out (ch, n), 1.0e-6f)
                        << "block " << b << ", channel " << ch;
                    peak = std::max (peak, std::abs (farRig.out (ch, n)));
                }
        }
        EXPECT_GT (peak, 0.05f * g); // the object was heard
    }
}

TEST (ObjectRenderer, DistanceGainRampsFromThePreviousBlocksValue)
{
    const StageSetup setups[] = {
        { "parametric binaural", OutputFormat::binaural, 2, Panner::constantPower, 0, Branch::binaural },
        { "equal power", OutputFormat::stereo, 2, StereoEncoding::equalPower, 0, Branch::stereo },
        { "quad VBAP", OutputFormat::quadraphonic, 4, Panner::vbap, 0, Branch::speakers },
        { "first order", OutputFormat::ambisonic1, 4, Panner::vbap, 0, Branch::ambisonic },
    };
    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.name);
        StageRig rig (setup.format, setup.channels);
        rig.place (0, 45.0f, 0.0f, 0.5f);
        rig.setSignal (0, 1.0f);
        rig.render (setup.algorithm);
        rig.render (setup.algorithm);
        const float steady = rig.out (0, block - 1);
        ASSERT_GT (std::abs (steady), 0.1f);

        // The object moves from distance 0.5 to 0.75 between blocks, in the same direction.
        rig.frame.distanceGainPrevious[0] = distanceGain (0.5f);
        rig.frame.distanceGain[0] = distanceGain (0.75f);
        rig.frame.positions[0].distance = 0.75f;
        rig.render (setup.algorithm);
        const float ratio = distanceGain (0.75f) / distanceGain (0.5f);
        for (int n = 0; n < block; ++n)
        {
            const float t = (float) n / (float) (block - 1);
            ASSERT_NEAR (rig.out (0, n), steady * (1.0f + (ratio - 1.0f) * t), 1.0e-5f) << n;
        }
    }
}

TEST (ObjectRenderer, SwitchingStereoEncodingRampsOverOneBlock)
{
    // Object 1 at 90 degrees: Equal Power puts it fully left; MS Encode gives the right
    // channel -0.25 of the distance gain.
    StageRig rig (OutputFormat::stereo, 2);
    rig.place (0, 90.0f, 0.0f, 0.0f);
    rig.setSignal (0, 0.2f);
    rig.render (StereoEncoding::equalPower);
    rig.render (StereoEncoding::equalPower);
    const float left = rig.out (0, block - 1);
    ASSERT_GT (left, 0.05f);
    EXPECT_NEAR (rig.out (1, block - 1), 0.0f, 1.0e-6f);

    rig.render (StereoEncoding::msEncode);
    EXPECT_NEAR (rig.out (1, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (rig.out (1, block / 2), -0.25f * left * ((float) (block / 2) / (float) (block - 1)), 1.0e-5f);
    EXPECT_NEAR (rig.out (1, block - 1), -0.25f * left, 1.0e-5f);
    rig.render (StereoEncoding::msEncode);
    EXPECT_NEAR (rig.out (1, 10), -0.25f * left, 1.0e-5f);
}

TEST (ObjectRenderer, OnlyActiveObjectsSoundAndOnlyExistingChannelsAreWritten)
{
    // An audible object whose fade stayed at 0 all block is not rendered; a one-channel
    // output takes the left channel of a two-channel branch.
    for (const auto format : { OutputFormat::binaural, OutputFormat::stereo })
    {
        StageRig rig (format, 1);
        rig.place (0, 90.0f, 0.0f, 0.5f);
        rig.setSignal (0, 1.0f);
        rig.frame.active[0] = false;
        rig.render (StereoEncoding::equalPower);
        rig.render (StereoEncoding::equalPower);
        EXPECT_EQ (rig.out (0, block - 1), 0.0f);

        rig.frame.active[0] = true;
        rig.render (StereoEncoding::equalPower);
        EXPECT_NEAR (rig.out (0, block - 1), distanceGain (0.5f), 1.0e-5f);
    }
}

TEST (ObjectRenderer, TheListenersHeadTurnsEveryOutputFamily)
{
    // An object in the room heard by a turned head renders exactly as the same object placed
    // where the head hears it (closed forms) with the head facing ahead.
    struct Turn
    {
        float yaw, pitch, roll;           // degrees
        float azimuth, elevation;         // the object in the room
        float headAzimuth, headElevation; // where the head hears it
    };
    const Turn turns[] = {
        { 90, 0, 0, 0, 0, -90, 0 },   { -60, 0, 0, 30, 15, 90, 15 }, { 0, 30, 0, 0, 10, 0, -20 },
        { 0, 0, 30, 90, 0, 90, -30 }, { 90, 30, 0, 90, 0, 0, -30 },  { -45, 0, 20, -135, 0, -90, 20 },
    };
    const StageSetup setups[] = {
        { "parametric binaural", OutputFormat::binaural, 2, Panner::constantPower, 0, Branch::binaural },
        { "HRTF binaural", OutputFormat::binaural, 2, Panner::constantPower, 5, Branch::binaural },
        { "equal power", OutputFormat::stereo, 2, StereoEncoding::equalPower, 0, Branch::stereo },
        { "quad VBAP", OutputFormat::quadraphonic, 4, Panner::vbap, 0, Branch::speakers },
        { "7.1.4 VBAP", OutputFormat::atmos714, 12, Panner::vbap, 0, Branch::speakers },
        { "third order", OutputFormat::ambisonic3, 16, Panner::vbap, 0, Branch::ambisonic },
    };
    const auto signal = signaltest::randomSignal (4 * block, 5);

    for (const auto& setup : setups)
        for (const auto& t : turns)
        {
            SCOPED_TRACE (testing::Message() << setup.name << ", head " << t.yaw << "/" << t.pitch << "/" << t.roll);
            StageRig turned (setup.format, setup.channels), ahead (setup.format, setup.channels);
            turned.place (2, t.azimuth, t.elevation, 0.4f);
            turned.frame.listener = ListenerRotation::fromAngles ({ deg (t.yaw), deg (t.pitch), deg (t.roll) });
            ahead.place (2, t.headAzimuth, t.headElevation, 0.4f);
            loadProfile (turned, setup);
            loadProfile (ahead, setup);

            float peak = 0.0f;
            for (int b = 0; b < 4; ++b)
            {
                turned.setSignal (2, signal.data() + b * block);
                ahead.setSignal (2, signal.data() + b * block);
                EXPECT_EQ (turned.render (setup.algorithm, setup.hrtfProfile), setup.branch);
                ahead.render (setup.algorithm, setup.hrtfProfile);
                for (int ch = 0; ch < setup.channels; ++ch)
                    for (int n = 0; n < block; ++n)
                    {
                        ASSERT_NEAR (turned.out (ch, n), ahead.out (ch, n), 2.0e-5f)
                            << "block " << b << ", channel " << ch << ", sample " << n;
                        peak = std::max (peak, std::abs (ahead.out (ch, n)));
                    }
            }
            EXPECT_GT (peak, 0.01f);
        }
}
