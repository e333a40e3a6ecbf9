#include "ProcessorTestUtils.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

// A broken plug-in upstream may hand over NaN or infinity. Whatever arrives, the output stays
// finite, and the plug-in recovers by itself: a second after the event it sounds as it would
// had the bad samples been silence, with no host reset in between.
namespace
{
using Set = juce::AudioChannelSet;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int eventAt = 4800;
constexpr int oneSecond = 48000;
constexpr int length = eventAt + oneSecond + 4800;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Family
{
    const char* name;
    int format;
    RenderAlgorithm algorithm;
    int hrtfProfile;
    Set (*bus)();
};

void PrintTo (const Family& family, std::ostream* os)
{
    *os << family.name;
}

Set firstOrderBus()
{
    return Set::ambisonic (1);
}

// Every output family: stereo, loudspeakers with an LFE channel, Ambisonics, parametric
// binaural, and binaural through a modelled set's convolvers (the measured sets run the same
// convolvers, with longer responses, at several times the cost).
const Family families[] = {
    { "Stereo", 1, StereoEncoding::equalPower, 0, Set::stereo },
    { "Surround51WithLfe", 4, Panner::constantPower, 0, Set::create5point1 },
    { "AmbisonicFirstOrder", 17, Panner::constantPower, 0, firstOrderBus },
    { "ParametricBinaural", 0, Panner::constantPower, 0, Set::stereo },
    { "HrtfModelled", 0, Panner::constantPower, 1, Set::stereo },
};

// What arrives at eventAt: a single bad sample on the left, or a burst on both sides. The
// last event is finite but, through the input gain, beyond the float range inside the delay
// lines, so the engine itself meets a non-finite value.
struct Event
{
    const char* name;
    float value;
    int length;
    bool bothSides;
    float inputGainDb;
};

const Event events[] = {
    { "single NaN", nan, 1, false, 0.0f },
    { "single infinity", inf, 1, false, 0.0f },
    { "NaN burst", nan, 300, true, 0.0f },
    { "infinity burst", -inf, 300, true, 0.0f },
    { "sample beyond the float range", 3.0e38f, 1, false, 12.0f },
};

// Three steady partials and a decaying noise hit every 0.1 s, different on each side. Plain
// float arithmetic only.
juce::AudioBuffer<float> makeMusic()
{
    juce::AudioBuffer<float> music (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = music.getWritePointer (ch);
        std::uint32_t state = ch == 0 ? 0x2545f491u : 0x9e3779b9u;
        float envelope = 0.0f;
        for (int n = 0; n < length; ++n)
        {
            if (n % 4800 == 0)
                envelope = 0.4f;
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const float noise = (float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
            const float t = (float) n / (float) sampleRate;
            x[n] = 0.12f * std::sin (1382.3f * t + (float) ch) + 0.1f * std::sin (1740.5f * t) +
                0.08f * std::sin (2073.5f * t) + envelope * noise;
            envelope *= 0.995f;
        }
    }
    return music;
}

// The background with the event's samples set to `value`.
juce::AudioBuffer<float> withEvent (const juce::AudioBuffer<float>& background, const Event& event, float value)
{
    juce::AudioBuffer<float> input (background);
    for (int ch = 0; ch < (event.bothSides ? 2 : 1); ++ch)
        for (int n = eventAt; n < eventAt + event.length; ++n)
            input.setSample (ch, n, value);
    return input;
}

// A fresh processor of the family, four objects (one pitch-shifted), tone filters and air
// absorption on, a 1 ms base delay so that the taps and the feedback tap read the lines
// within the block that wrote them.
juce::AudioBuffer<float> render (const Family& family, const juce::AudioBuffer<float>& input, float feedback,
                                 float inputGainDb)
{
    CorvaneProcessor p;
    p.getSession().setOutputFormat (family.format);
    p.getSession().setAlgorithm (family.algorithm);
    p.getSession().setHrtfProfile (family.hrtfProfile);
    testutils::setParameter (p, ParamIDs::delayTime, 1.0f);
    testutils::setParameter (p, ParamIDs::feedback, feedback);
    testutils::setParameter (p, ParamIDs::inputGain, inputGainDb);
    testutils::setParameter (p, ParamIDs::filterEnabled, 1.0f);
    testutils::setParameter (p, ParamIDs::filterLP, 9000.0f);
    testutils::setParameter (p, ParamIDs::filterHP, 60.0f);
    testutils::setParameter (p, ParamIDs::airAbsorption, 1.0f);
    testutils::setParameter (p, ParamIDs::objectParam (1, ParamIDs::pitchShift), 5.0f);
    testutils::setParameter (p, ParamIDs::objectParam (2, ParamIDs::distance), 0.9f);
    if (! testutils::configure (p, Set::stereo(), family.bus(), sampleRate, blockSize))
        return {};

    return testutils::process (p, input, blockSize, true);
}

int countNonFinite (const juce::AudioBuffer<float>& audio)
{
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            count += std::isfinite (audio.getSample (ch, n)) ? 0 : 1;
    return count;
}

float largestDifferenceFrom (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = from; n < a.getNumSamples(); ++n)
            largest = std::max (largest, std::abs (a.getSample (ch, n) - b.getSample (ch, n)));
    return largest;
}
} // namespace

class NonFiniteInput : public ::testing::TestWithParam<Family>
{
};

TEST_P (NonFiniteInput, NeverSticksAndTheOutputRecoversBlockByBlock)
{
    const auto& family = GetParam();
    TemporaryHome home;
    juce::AudioBuffer<float> silence (2, length);
    silence.clear();
    const auto music = makeMusic();

    const juce::AudioBuffer<float>* backgrounds[] = { &silence, &music };
    for (const auto* background : backgrounds)
        for (const float feedback : { 0.0f, 0.7f })
            for (const auto& event : events)
            {
                SCOPED_TRACE (juce::String (event.name) + (background == &music ? " in music" : " in silence") +
                              ", feedback " + juce::String (feedback));
                const auto clean = render (family, withEvent (*background, event, 0.0f), feedback, event.inputGainDb);
                const auto hit =
                    render (family, withEvent (*background, event, event.value), feedback, event.inputGainDb);
                ASSERT_GT (hit.getNumChannels(), 0) << "the output bus was refused";

                EXPECT_EQ (countNonFinite (hit), 0);
                // Silenced input is silence exactly; where the engine itself cleared a value, the
                // pitch shifter's phases and the filters settle back to within -60 dB.
                EXPECT_LE (largestDifferenceFrom (hit, clean, eventAt + oneSecond), 1.0e-3f);
                if (background == &music)
                {
                    EXPECT_GT (clean.getMagnitude (eventAt + oneSecond, length - eventAt - oneSecond), 0.01f);
                }
            }
}

INSTANTIATE_TEST_SUITE_P (Families, NonFiniteInput, ::testing::ValuesIn (families),
                          [] (const ::testing::TestParamInfo<Family>& p) { return std::string (p.param.name); });

// A host can send a NaN or infinite parameter value, which JUCE's range limiting lets through to
// the value the audio thread reads: the plug-in plays on as if the value were its default.
TEST (NonFiniteParameters, AreReadAsTheirDefaults)
{
    TemporaryHome home;
    const auto music = makeMusic();
    const juce::String ids[] = {
        ParamIDs::delayTime, ParamIDs::feedback, ParamIDs::filterLP,
        ParamIDs::inputGain, ParamIDs::dryWet,   ParamIDs::objectParam (0, ParamIDs::distance)
    };
    for (const auto& id : ids)
        for (const float value : { std::numeric_limits<float>::quiet_NaN(), inf })
        {
            SCOPED_TRACE (id + " = " + juce::String (value));
            CorvaneProcessor p;
            testutils::setParameter (p, ParamIDs::filterEnabled, 1.0f);
            ASSERT_TRUE (testutils::configure (p, Set::stereo(), Set::stereo(), sampleRate, blockSize));
            p.getParameterTree().getRawParameterValue (id)->store (value);
            const auto out = testutils::process (p, music, blockSize, true);
            EXPECT_EQ (countNonFinite (out), 0);
            EXPECT_GT (out.getMagnitude (eventAt + oneSecond, length - eventAt - oneSecond), 0.01f);
        }
}
