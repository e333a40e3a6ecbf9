/*
 * Renders impulses, steady input and an alternating signal through a fully configured processor
 * and checks where the sound lands: which speaker, ambisonic or stereo channel carries each echo,
 * what the LFE passes, and on which sample each echo falls. RenderRig sets a wet-only,
 * feedback-free 25 ms setup with the chosen objects before configure is called, so the requested
 * format is already in the session when the buses are set. run then feeds the same signal to both
 * inputs in 512-sample blocks. RoutingPerFormat calls the router directly, with no audio.
 */
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int baseDelay = 1200; // 25 ms at 48 kHz
// Added to the base delay whenever an echo's sample is located in the output; see firstEcho.
constexpr int tapLag = DelayEngine::tapLatencySamples;

// The wet sample before the output stage's soft saturation (full wet, unity output gain).
float unsaturate (float y)
{
    // Inverts y = saturationCeiling * tanh (saturationDrive * x), so tests can compare wet levels
    // linearly; |y| must stay below the ceiling, or atanh returns infinity or NaN.
    return std::atanh (y / OutputStage::saturationCeiling) / OutputStage::saturationDrive;
}

float peak (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    // Largest absolute sample of one channel over [start, start + length).
    return b.getMagnitude (channel, start, length);
}

// A processor on the given output bus with the given requested format, wet only, no feedback,
// a 25 ms base delay and only the listed objects enabled at the given positions.
struct RenderRig
{
    // One enabled object: its parameter index and its position in degrees.
    struct Placement
    {
        int object;
        float azimuth, elevation;
    };

    CorvaneProcessor p;

    RenderRig (const juce::AudioChannelSet& output, int format, RenderAlgorithm algorithm,
               std::initializer_list<Placement> objects, float dryWet = 1.0f)
    {
        // Session settings go in before configure, so configure sees the requested format and
        // algorithm when it chooses the active output format.
        p.getSession().setOutputFormat (format);
        p.getSession().setAlgorithm (algorithm);
        testutils::setParameter (p, ParamIDs::dryWet, dryWet);
        testutils::setParameter (p, ParamIDs::feedback, 0.0f);
        testutils::setParameter (p, ParamIDs::delayTime, 25.0f);
        // Every object is switched off first, so only the listed ones sound; an empty list, as in
        // the dry test, leaves no object sounding.
        for (int i = 0; i < ParamIDs::numObjects; ++i)
            testutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), 0.0f);
        for (const auto& o : objects)
        {
            testutils::setParameter (p, ParamIDs::objectParam (o.object, ParamIDs::enabled), 1.0f);
            testutils::setParameter (p, ParamIDs::objectParam (o.object, ParamIDs::azimuth), o.azimuth);
            testutils::setParameter (p, ParamIDs::objectParam (o.object, ParamIDs::elevation), o.elevation);
        }
        // The result is stored rather than asserted; each test asserts it before running audio.
        configured = testutils::configure (p, juce::AudioChannelSet::stereo(), output, rate, block);
    }

    // Both input channels carry `signal` (length = the run length).
    juce::AudioBuffer<float> run (const std::vector<float>& signal)
    {
        juce::AudioBuffer<float> in (2, (int) signal.size());
        for (int ch = 0; ch < 2; ++ch)
            std::copy (signal.begin(), signal.end(), in.getWritePointer (ch));
        // testutils::process splits the run into chunks of block = 512 samples.
        return testutils::process (p, in, block);
    }

    bool configured = false;
};

std::vector<float> impulse (int length, int at, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) length, 0.0f);
    // at must lie in [0, length); the index is not checked.
    x[(size_t) at] = amplitude;
    return x;
}

constexpr int impulseAt = 100;
// With the impulse at 100 this is 100 + 1200 + tapLag; with feedback 0, a single object gives
// exactly one echo here.
constexpr int firstEcho = impulseAt + baseDelay + tapLag; // object 1's echo

TEST (ProcessorRender, SpeakerObjectsLandInTheirSpeakersChannel)
{
    // 7.1.4 on JUCE's 7.1.4 bus, whose channels follow JUCE's order of channel types: left,
    // right, centre, LFE, the sides (90, -90), the top front (45, -45 at 45 degrees up), the
    // top rear (135, -135 up), then the rears (135, -135).
    struct Case
    {
        float azimuth, elevation;
        int channel;
    };
    const Case cases[] = { { 30.0f, 0.0f, 0 },   { -30.0f, 0.0f, 1 },   { 0.0f, 0.0f, 2 },    { -90.0f, 0.0f, 5 },
                           { 135.0f, 0.0f, 10 }, { -135.0f, 0.0f, 11 }, { -45.0f, 45.0f, 7 }, { 135.0f, 45.0f, 8 } };

    for (const auto& c : cases)
    {
        // A fresh rig for each case, so no delay-line state carries from one position to the next.
        RenderRig rig (juce::AudioChannelSet::create7point1point4(), 12, Panner::vbap,
                       { { 0, c.azimuth, c.elevation } });
        ASSERT_TRUE (rig.configured);
        // Format 12 must be active on this 12-channel bus, or the channel indices in the table
        // would not apply.
        ASSERT_EQ (rig.p.getSession().getActiveOutputFormat(), 12);
        // The run ends 200 samples after the echo, so the whole echo is inside the output.
        const auto out = rig.run (impulse (firstEcho + 200, impulseAt));

        float others = 0.0f;
        // Channel 3, the LFE, is skipped: it carries the low-passed sum of all objects and sounds
        // for any position.
        for (int ch = 0; ch < 12; ++ch)
            if (ch != c.channel && ch != 3)
                others = std::max (others, peak (out, ch, 0, out.getNumSamples()));
        // A five-sample window, firstEcho - 2 to firstEcho + 2, allows a small spread around the
        // expected sample.
        const float mine = peak (out, c.channel, firstEcho - 2, 5);
        EXPECT_GT (mine, 0.05f) << c.azimuth << " " << c.elevation;
        // Leakage into every other channel must stay 60 dB below the target, a factor of 1e-3.
        EXPECT_LT (others, 1.0e-3f * mine) << c.azimuth << " " << c.elevation;
    }
}

TEST (ProcessorRender, LfeCarriesTheLowPassedSumOfTheObjects)
{
    // Two objects on the front speakers; a steady input passes the 120 Hz low-pass, a
    // Nyquist-rate one does not.
    const int length = firstEcho + 24000;
    std::vector<float> dc ((size_t) length, 0.2f), nyquist ((size_t) length);
    // Alternating +0.2 and -0.2 is the highest frequency the sample rate allows.
    for (size_t n = 0; n < nyquist.size(); ++n)
        nyquist[n] = (n % 2 == 0) ? 0.2f : -0.2f;

    RenderRig steady (juce::AudioChannelSet::create7point1point4(), 12, Panner::vbap,
                      { { 0, 30.0f, 0.0f }, { 1, -30.0f, 0.0f } });
    ASSERT_TRUE (steady.configured);
    auto out = steady.run (dc);
    const int last = length - 1;
    // The front sum is taken before saturation so that the LFE can be compared linearly; the
    // objects at +30 and -30 degrees feed channels 0 and 1.
    const float front = unsaturate (out.getSample (0, last)) + unsaturate (out.getSample (1, last));
    EXPECT_GT (front, 0.05f);
    // The LFE must hold lfeLevel times the front sum, within 0.1 %.
    EXPECT_NEAR (unsaturate (out.getSample (3, last)), SpeakerMixer::lfeLevel * front, 1.0e-3f * front);

    // A second rig, so the steady run's filter state does not reach the Nyquist run.
    RenderRig bright (juce::AudioChannelSet::create7point1point4(), 12, Panner::vbap,
                      { { 0, 30.0f, 0.0f }, { 1, -30.0f, 0.0f } });
    out = bright.run (nyquist);
    EXPECT_GT (peak (out, 0, last - 512, 512), 0.05f);
    // Over the last 512 samples, the LFE stays 60 dB under the front-left peak.
    EXPECT_LT (peak (out, 3, last - 512, 512), 1.0e-3f * peak (out, 0, last - 512, 512));
}

TEST (ProcessorRender, RoutingPerFormat)
{
    using Branch = RenderRoute::Branch;
    struct Case
    {
        int format, algorithm; // stored indices, any integer
        Branch branch;
        const char* algorithmName; // speakers only
        int stereoEncoding, order;
    };
    // Rows outside the usual indices show where they land: format -4 acts as 0 and 99 as 22, both
    // at sixth order; speaker algorithm 10 gives the same name as 6; on the stereo branch,
    // algorithms 1, 9 and 40 give encodings 7, 9 and 11.
    const Case cases[] = {
        { 0, 5, Branch::binaural, nullptr, 0, 0 },
        { -4, 5, Branch::binaural, nullptr, 0, 0 },
        { 1, 1, Branch::stereo, nullptr, 7, 0 },
        { 1, 9, Branch::stereo, nullptr, 9, 0 },
        { 1, 40, Branch::stereo, nullptr, 11, 0 },
        { 2, -3, Branch::speakers, "Ambisonics (HOA)", 0, 0 },
        { 3, 1, Branch::speakers, "Constant Power", 0, 0 },
        { 12, 2, Branch::speakers, "DBAP", 0, 0 },
        { 12, 3, Branch::speakers, "KNN", 0, 0 },
        { 15, 4, Branch::speakers, "MDAP", 0, 0 },
        { 16, 5, Branch::speakers, "VBAP", 0, 0 },
        { 9, 6, Branch::speakers, "VBIP", 0, 0 },
        { 9, 10, Branch::speakers, "VBIP", 0, 0 },
        { 17, 5, Branch::ambisonic, nullptr, 0, 1 },
        { 19, 9, Branch::ambisonic, nullptr, 0, 3 },
        { 22, -1, Branch::ambisonic, nullptr, 0, 6 },
        { 99, 1, Branch::ambisonic, nullptr, 0, 6 },
    };

    RenderRouter router;
    for (const auto& c : cases)
    {
        const auto r = router.route (c.format, RenderAlgorithm::fromStoredIndex (c.algorithm));
        EXPECT_EQ (r.branch, c.branch) << c.format << " " << c.algorithm;
        // Only the fields of the chosen branch are checked; the others are not compared.
        if (c.branch == Branch::speakers)
        {
            ASSERT_NE (r.algorithm, nullptr);
            EXPECT_EQ (r.algorithm->getName(), juce::String (c.algorithmName)) << c.format << " " << c.algorithm;
        }
        if (c.branch == Branch::stereo)
        {
            // stereoEncoding is turned back into a RenderAlgorithm so that its stored index can be
            // compared.
            EXPECT_EQ (RenderAlgorithm (r.stereoEncoding).storedIndex(), c.stereoEncoding) << c.algorithm;
        }
        if (c.branch == Branch::ambisonic)
        {
            EXPECT_EQ (r.ambisonicOrder, c.order) << c.format;
        }
    }
}

TEST (ProcessorRender, OutOfRangeConfigurationIsClampedWhereItIsUsed)
{
    // A state may carry any integer: format 1000 is read as sixth order, which 12 channels
    // cannot carry, so 7.1.4 plays; algorithm -50 is read as Ambisonic decoding.
    RenderRig rig (juce::AudioChannelSet::create7point1point4(), 1000, RenderAlgorithm::fromStoredIndex (-50),
                   { { 0, 30.0f, 0.0f } });
    ASSERT_TRUE (rig.configured);
    EXPECT_EQ (rig.p.getSession().getActiveOutputFormat(), 12);
    const auto out = rig.run (impulse (firstEcho + 200, impulseAt));
    EXPECT_GT (peak (out, 0, firstEcho - 2, 5), 0.05f);
    // Every sample of every channel must be finite, not only the echo window.
    for (int ch = 0; ch < 12; ++ch)
        for (int n = 0; n < out.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, n))) << ch << " " << n;
}

TEST (ProcessorRender, NarrowBusFallsBackToBinauralUntilTheChannelsReturn)
{
    CorvaneProcessor p;
    // Format 12 needs 12 output channels; a stereo bus offers 2.
    p.getSession().setOutputFormat (12);
    ASSERT_TRUE (
        testutils::configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), rate, block));
    // The active format falls back to 0 (binaural) while the stored setting keeps 12.
    EXPECT_EQ (p.getSession().getActiveOutputFormat(), 0);
    EXPECT_EQ (p.getSession().getSettings().outputFormat, 12);

    ASSERT_TRUE (testutils::configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4(),
                                       rate, block));
    // Reconfiguring alone brings format 12 back; no session setter is called in between.
    EXPECT_EQ (p.getSession().getHostOutputChannels(), 12);
    EXPECT_EQ (p.getSession().getActiveOutputFormat(), 12);
}

TEST (ProcessorRender, FirstOrderObjectAtNinetyDegreesFeedsWAndY)
{
    // A first-order bus has four channels; format 17 routes to order 1, as in RoutingPerFormat.
    RenderRig rig (juce::AudioChannelSet::ambisonic (1), 17, Panner::vbap, { { 0, 90.0f, 0.0f } });
    ASSERT_TRUE (rig.configured);
    ASSERT_EQ (rig.p.getSession().getActiveOutputFormat(), 17);
    const auto out = rig.run (impulse (firstEcho + 400, impulseAt));
    const int n = out.getNumSamples();

    // ACN order: W, Y, Z, X.
    const float w = peak (out, 0, 0, n), y = peak (out, 1, 0, n);
    EXPECT_GT (w, 0.05f);
    // Y must carry at least 0.3 times W for a source at 90 degrees.
    EXPECT_GT (y, 0.3f * w);
    EXPECT_LT (peak (out, 2, 0, n), 1.0e-5f * w);
    EXPECT_LT (peak (out, 3, 0, n), 1.0e-5f * w);
    // The W peak must be the sample at firstEcho itself, which pins the echo to that exact sample.
    EXPECT_NEAR (std::abs (out.getSample (0, firstEcho)), w, 1.0e-6f);
}

TEST (ProcessorRender, AmbisonicDrySignalGoesToWOnly)
{
    // No objects and dryWet 0, so only the dry path sounds.
    RenderRig rig (juce::AudioChannelSet::ambisonic (1), 17, Panner::vbap, {}, 0.0f);
    ASSERT_TRUE (rig.configured);
    const auto out = rig.run (impulse (3000, 10));
    // The dry path is delayed by the processor's fixed latency.
    const int at = 10 + CorvaneProcessor::latencySamples;

    EXPECT_NEAR (out.getSample (0, at), 0.5f, 1.0e-6f); // half the sum of both sides
    for (int ch = 1; ch < 4; ++ch)
        EXPECT_EQ (peak (out, ch, 0, out.getNumSamples()), 0.0f) << ch;
}

TEST (ProcessorRender, EchoesSitAtMultiplesOfTheBaseDelayAfterLatencyCompensation)
{
    // All twelve objects sit straight ahead with dryWet 0.5, so the output holds the dry sound and
    // twelve echoes.
    RenderRig rig (juce::AudioChannelSet::stereo(), 0, Panner::constantPower,
                   { { 0, 0, 0 },
                     { 1, 0, 0 },
                     { 2, 0, 0 },
                     { 3, 0, 0 },
                     { 4, 0, 0 },
                     { 5, 0, 0 },
                     { 6, 0, 0 },
                     { 7, 0, 0 },
                     { 8, 0, 0 },
                     { 9, 0, 0 },
                     { 10, 0, 0 },
                     { 11, 0, 0 } },
                   0.5f);
    ASSERT_TRUE (rig.configured);
    const int latency = rig.p.getLatencySamples();
    // Long enough for thirteen base delays past the impulse, plus the latency and 200 spare
    // samples.
    const auto out = rig.run (impulse (impulseAt + 13 * baseDelay + latency + 200, impulseAt));

    // The host shifts the output back by the reported latency.
    std::vector<int> onsets;
    // A sample counts as an onset when |L| + |R| exceeds 1e-3, so each echo must lie above that
    // level on a single sample to be counted once.
    for (int n = latency; n < out.getNumSamples(); ++n)
        if (std::abs (out.getSample (0, n)) + std::abs (out.getSample (1, n)) > 1.0e-3f)
            onsets.push_back (n - latency);

    // Each echo sits on its exact sample: the wet path lags as much as the dry path.
    ASSERT_EQ (onsets.size(), 13u);
    EXPECT_EQ (onsets[0], impulseAt); // the dry sound
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_EQ (onsets[i] - onsets[0], (int) i * baseDelay) << "echo " << i;
}
} // namespace
