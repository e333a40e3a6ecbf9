/*
 * Checks the listener's head orientation through the whole processor. In binaural a turned head
 * moves an object to the other ear, judged by level and arrival time. In first-order ambisonics,
 * yaw rotates X into Y. A steady turn at 180 degrees per second must add no click in four output
 * setups. Stored sessions keep yaw, pitch and roll, and a state without them faces ahead.
 * ListenerRig builds a one-object, wet-only processor for a given format, profile, azimuth and
 * yaw, and runs mono signals through it in 512-sample blocks.
 */
#include "ProcessorTestUtils.h"
#include "SignalTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

using namespace signaltest;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A wet-only processor with one object (distance 0.2, no feedback, 25 ms) on the given output,
// its HRTF profile loaded the way a host does it when the format is binaural.
struct ListenerRig
{
    CorvaneProcessor p;
    // False if the output layout was rejected; each test asserts it before anything else.
    bool configured = false;

    ListenerRig (const juce::AudioChannelSet& output, OutputFormat format, int hrtfProfile, float azimuth, float yaw)
    {
        p.getSession().setOutputFormat ((int) format);
        // Binaural uses constant-power panning; every other format uses VBAP.
        p.getSession().setAlgorithm (format == OutputFormat::binaural ? Panner::constantPower : Panner::vbap);
        p.getSession().setHrtfProfile (hrtfProfile);
        // Only object 0 is enabled, so every echo comes from it.
        for (int i = 0; i < ParamIDs::numObjects; ++i)
            testutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), i == 0 ? 1.0f : 0.0f);
        testutils::setParameter (p, ParamIDs::objectParam (0, ParamIDs::azimuth), azimuth);
        testutils::setParameter (p, ParamIDs::objectParam (0, ParamIDs::elevation), 0.0f);
        testutils::setParameter (p, ParamIDs::objectParam (0, ParamIDs::distance), 0.2f);
        testutils::setParameter (p, ParamIDs::dryWet, 1.0f);
        testutils::setParameter (p, ParamIDs::feedback, 0.0f);
        testutils::setParameter (p, ParamIDs::delayTime, 25.0f);
        testutils::setParameter (p, ParamIDs::listenerYaw, yaw);
        // Every setting is in place before configure, so preparation starts from the finished
        // scene.
        configured = testutils::configure (p, juce::AudioChannelSet::stereo(), output, rate, block);
        if (configured)
            run (std::vector<float> (3 * block, 0.0f)); // loads the profile
    }

    // The same mono signal goes to both input channels; the result holds every output channel,
    // signal.size() samples long.
    juce::AudioBuffer<float> run (const std::vector<float>& signal)
    {
        juce::AudioBuffer<float> in (2, (int) signal.size());
        for (int ch = 0; ch < 2; ++ch)
            std::copy (signal.begin(), signal.end(), in.getWritePointer (ch));
        return testutils::process (p, in, block, true);
    }
};

std::vector<float> impulse (int length, int at, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[(size_t) at] = amplitude;
    return x;
}

std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

// The largest sample of a signal above 5 kHz (two cascaded second-order high-passes), from
// `from` on, in dBFS: a tone far below that shows only what a discontinuity adds.
double clickLevelDb (const std::vector<float>& x, size_t from)
{
    // Uses JUCE's default Q of 1/√2. Cascading two sections steepens the slope, so a 200 Hz tone
    // leaves almost nothing above 5 kHz.
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 5000.0);
    juce::dsp::IIR::Filter<float> first (coefficients), second (coefficients);
    float peak = 0.0f;
    // The filters run from sample 0 so their state has settled by `from`; only samples from there
    // on count toward the peak.
    for (size_t n = 0; n < x.size(); ++n)
    {
        const float y = second.processSample (first.processSample (x[n]));
        if (n >= from)
            peak = std::max (peak, std::abs (y));
    }
    // Silence reads as −200 dB instead of minus infinity.
    return juce::Decibels::gainToDecibels ((double) peak, -200.0);
}
} // namespace

// Each case leaves the object at ±90 degrees relative to the head. Object 0 with yaw 90 and object
// 90 with yaw 180 fall on the right; object 0 with yaw −90 falls on the left.
TEST (ProcessorListener, AHeadTurnedLeftHearsWhatIsAheadOnItsRightInBinaural)
{
    // The measured set's interaural delay and level tell the side; a head turned 90 degrees to
    // the left hears an object ahead where an unturned head hears one at -90 degrees.
    struct Case
    {
        float azimuth, yaw;
        bool heardLeft;
    };
    for (const Case c : { Case { 0.0f, 90.0f, false }, Case { 0.0f, -90.0f, true }, Case { 90.0f, 180.0f, false } })
    {
        SCOPED_TRACE (testing::Message() << "object " << c.azimuth << ", yaw " << c.yaw);
        ListenerRig rig (juce::AudioChannelSet::stereo(), OutputFormat::binaural, 5, c.azimuth, c.yaw);
        ASSERT_TRUE (rig.configured);
        const auto out = rig.run (impulse (20 * block, 0));
        const auto left = channel (out, 0), right = channel (out, 1);
        const double balanceDb = 10.0 * std::log10 (energy (left) / energy (right));
        // Positive when the left onset comes first; balanceDb is positive when the left carries
        // more energy.
        const int leftLead = onset (right) - onset (left);
        // 0.3 ms at 48 kHz, which truncates to 14 samples.
        const int minimumLead = (int) (0.0003 * rate);
        // The heard side must be more than 6 dB louder and must lead by more than the minimum.
        EXPECT_GT (c.heardLeft ? balanceDb : -balanceDb, 6.0);
        EXPECT_GT (c.heardLeft ? leftLead : -leftLead, minimumLead);
    }
}

TEST (ProcessorListener, AHeadTurnRotatesTheFirstOrderDirections)
{
    // An object ahead (X) is heard at -90 degrees (negative Y) by a head turned 90 degrees left,
    // and at +90 degrees (positive Y) by one turned right.
    struct Case
    {
        float yaw;
        float x, y; // the direction's first-order gains relative to W
    };
    constexpr int at = 100;
    // The echo arrives 1200 samples (25 ms at 48 kHz) plus the tap's latency after the impulse.
    constexpr int echo = at + 1200 + DelayEngine::tapLatencySamples;
    for (const Case c : { Case { 0.0f, 1.0f, 0.0f }, Case { 90.0f, 0.0f, -1.0f }, Case { -90.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "yaw " << c.yaw);
        ListenerRig rig (juce::AudioChannelSet::ambisonic (1), OutputFormat::ambisonic1, 0, 0.0f, c.yaw);
        ASSERT_TRUE (rig.configured);
        const auto out = rig.run (impulse (echo + 400, at));
        const int n = out.getNumSamples();
        const float w = out.getSample (0, echo);
        // W must carry a clear echo so the other channels can be measured against it.
        ASSERT_GT (std::abs (w), 0.05f);
        EXPECT_LT (out.getMagnitude (2, 0, n), 1.0e-4f * std::abs (w)); // Z
        // ACN order: W, Y, Z, X; Y and X pass their near-field filters, which keep the sign.
        for (const auto& [ch, gain] : { std::pair { 1, c.y }, std::pair { 3, c.x } })
        {
            // An axis with zero gain must stay below 1e-4 of W over the whole output. An axis with
            // gain must share its sign with W at the echo and reach at least 0.3 of W.
            if (gain == 0.0f)
                EXPECT_LT (out.getMagnitude (ch, 0, n), 1.0e-4f * std::abs (w)) << ch;
            else
            {
                EXPECT_GT (out.getSample (ch, echo) * w * gain, 0.0f) << ch;
                EXPECT_GT (out.getMagnitude (ch, 0, n), 0.3f * std::abs (w)) << ch;
            }
        }
    }
}

TEST (ProcessorListener, ATurnAt180DegreesPerSecondDoesNotClick)
{
    struct Setup
    {
        const char* name;
        juce::AudioChannelSet bus;
        OutputFormat format;
        int hrtfProfile;
    };
    const Setup setups[] = {
        { "measured binaural", juce::AudioChannelSet::stereo(), OutputFormat::binaural, 5 },
        { "parametric binaural", juce::AudioChannelSet::stereo(), OutputFormat::binaural, 0 },
        { "7.1.4 VBAP", juce::AudioChannelSet::create7point1point4(), OutputFormat::atmos714, 0 },
        { "third order", juce::AudioChannelSet::ambisonic (3), OutputFormat::ambisonic3, 0 },
    };
    // 96000 / 512 gives 187 whole blocks, just under two seconds.
    constexpr int blocks = (int) (2.0 * rate) / block;
    constexpr double degreesPerSecond = 180.0;
    constexpr size_t settled = (size_t) (0.25 * rate); // after the first echo

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.name);
        ListenerRig rig (setup.bus, setup.format, setup.hrtfProfile, 30.0f, -180.0f);
        ASSERT_TRUE (rig.configured);

        std::vector<std::vector<float>> out ((size_t) rig.p.getTotalNumOutputChannels());
        std::vector<float> tone ((size_t) block);
        for (int b = 0; b < blocks; ++b)
        {
            const double seconds = (double) (b * block) / rate;
            // Yaw is set once per block, sweeping from −180 through 0 toward 180 at 180 degrees
            // per second.
            testutils::setParameter (rig.p, ParamIDs::listenerYaw,
                                     (float) std::remainder (-180.0 + degreesPerSecond * seconds, 360.0));
            // The 200 Hz tone is computed from the absolute sample index, so it stays continuous
            // across blocks; any click comes from the processor.
            for (int n = 0; n < block; ++n)
                tone[(size_t) n] = 0.1f *
                    (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * (double) (b * block + n) / rate);
            const auto y = rig.run (tone);
            for (size_t ch = 0; ch < out.size(); ++ch)
                out[ch].insert (out[ch].end(), y.getReadPointer ((int) ch), y.getReadPointer ((int) ch) + block);
        }

        double loudest = -200.0, worst = -200.0;
        for (const auto& ch : out)
        {
            loudest = std::max (
                loudest, juce::Decibels::gainToDecibels ((double) *std::max_element (ch.begin(), ch.end()), -200.0));
            worst = std::max (worst, clickLevelDb (ch, settled));
        }
        EXPECT_GT (loudest, -30.0); // the tone is heard
        // From 0.25 s on, nothing above 5 kHz may reach −80 dBFS on any channel.
        EXPECT_LT (worst, -80.0);
        std::cout << "[ click level ] " << setup.name << ": " << worst << " dBFS\n";

        // The measure hears a discontinuity of a thousandth.
        auto stepped = out.front();
        // Adds a 0.001 step (−60 dB) halfway through the first channel; it must read above −80 dB,
        // which shows the measure can catch such a jump.
        for (size_t n = stepped.size() / 2; n < stepped.size(); ++n)
            stepped[n] += 0.001f;
        EXPECT_GT (clickLevelDb (stepped, settled), -80.0);
    }
}

TEST (ProcessorListener, StoredSessionsKeepTheirOrientationAndOlderOnesFaceAhead)
{
    CorvaneProcessor saved;
    testutils::setParameter (saved, ParamIDs::listenerYaw, 45.0f);
    testutils::setParameter (saved, ParamIDs::listenerPitch, -20.0f);
    testutils::setParameter (saved, ParamIDs::listenerRoll, 10.0f);
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    CorvaneProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    auto values = testutils::realValues (restored);
    EXPECT_NEAR (values[ParamIDs::listenerYaw], 45.0f, 0.05f);
    EXPECT_NEAR (values[ParamIDs::listenerPitch], -20.0f, 0.05f);
    EXPECT_NEAR (values[ParamIDs::listenerRoll], 10.0f, 0.05f);

    // A session from before head tracking faces ahead, whatever the processor faced before.
    const juce::String older = R"(<Parameters pluginStateVersion="23"><PARAM id="dryWet" value="0.25"/></Parameters>)";
    juce::MemoryBlock olderBlock;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (older), olderBlock);
    restored.setStateInformation (olderBlock.getData(), (int) olderBlock.getSize());
    values = testutils::realValues (restored);
    // Every listener id must read exactly 0 rather than keep the previous values.
    for (const char* id : ParamIDs::listenerIds)
        EXPECT_EQ (values[id], 0.0f) << id;
}
