#include "ProcessorTestUtils.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

// A tone on an object orbiting the listener, rendered through the whole processor: what a
// moving object sounds like where the panning laws change their rule (pairs, triples, flat
// faces, the lowest ring).
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double toneHz = 1000.0;

using Set = juce::AudioChannelSet;

struct Orbit
{
    const char* name;
    int format;
    Set (*bus)();
    RenderAlgorithm algorithm;
    float elevation;        // degrees
    float degreesPerSecond; // the orbit's speed
};

void PrintTo (const Orbit& orbit, std::ostream* os)
{
    *os << orbit.name;
}

Set thirdOrderBus()
{
    return Set::ambisonic (3);
}

// The output channels of one object carrying a 1 kHz tone on an orbit at a fixed elevation,
// wet only, without Doppler; the first `settled` samples hold the echo's onset.
struct OrbitRender
{
    static constexpr int settled = 12288;
    juce::AudioBuffer<float> output;

    OrbitRender (const Orbit& orbit, double seconds, int blockSize)
    {
        CorvaneProcessor p;
        p.getSession().setOutputFormat (orbit.format);
        p.getSession().setAlgorithm (orbit.algorithm);
        const auto set = [&p] (const juce::String& id, float value) { testutils::setParameter (p, id, value); };
        set (ParamIDs::dryWet, 1.0f);
        set (ParamIDs::feedback, 0.0f);
        set (ParamIDs::delayTime, 5.0f);
        for (int i = 0; i < ParamIDs::numObjects; ++i)
            set (ParamIDs::objectParam (i, ParamIDs::enabled), i == 0 ? 1.0f : 0.0f);
        set (ParamIDs::objectParam (0, ParamIDs::azimuth), 0.0f);
        set (ParamIDs::objectParam (0, ParamIDs::elevation), orbit.elevation);
        set (ParamIDs::objectParam (0, ParamIDs::distance), 0.5f);
        set (ParamIDs::objectParam (0, ParamIDs::dopplerAmount), 0.0f);
        set (ParamIDs::objectParam (0, ParamIDs::trajectoryShape), (float) TrajectoryShapes::orbit);
        set (ParamIDs::objectParam (0, ParamIDs::trajectorySpeed), orbit.degreesPerSecond / 360.0f);
        if (! testutils::configure (p, Set::stereo(), orbit.bus(), rate, blockSize))
            return;

        const int length = settled + (int) (seconds * rate);
        juce::AudioBuffer<float> input (2, length);
        for (int n = 0; n < length; ++n)
        {
            // Quiet enough that the output stage's soft saturation adds nothing above 4 kHz.
            const auto x = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * n / rate));
            input.setSample (0, n, x);
            input.setSample (1, n, x);
        }
        output = testutils::process (p, input, blockSize);
    }
};

const std::vector<Orbit> fastOrbits = {
    { "Atmos714Vbap20Up", 12, Set::create7point1point4, Panner::vbap, 20.0f, 180.0f },
    { "Atmos714Vbip20Up", 12, Set::create7point1point4, Panner::vbip, 20.0f, 180.0f },
    { "Atmos714Mdap20Up", 12, Set::create7point1point4, Panner::mdap, 20.0f, 180.0f },
    { "Atmos714Vbap30Down", 12, Set::create7point1point4, Panner::vbap, -30.0f, 180.0f },
    { "Atmos714Vbip30Down", 12, Set::create7point1point4, Panner::vbip, -30.0f, 180.0f },
    { "Atmos714Mdap30Down", 12, Set::create7point1point4, Panner::mdap, -30.0f, 180.0f },
    { "Surround51Vbap30Down", 4, Set::create5point1, Panner::vbap, -30.0f, 180.0f },
    { "Surround51Vbip30Down", 4, Set::create5point1, Panner::vbip, -30.0f, 180.0f },
    { "Surround51Mdap30Down", 4, Set::create5point1, Panner::mdap, -30.0f, 180.0f },
};

const std::vector<Orbit> slowOrbits = {
    { "StereoEqualPower", 1, Set::stereo, StereoEncoding::equalPower, 0.0f, 18.0f },
    { "Atmos714Vbap20Up", 12, Set::create7point1point4, Panner::vbap, 20.0f, 18.0f },
    { "Atmos714Mdap30Down", 12, Set::create7point1point4, Panner::mdap, -30.0f, 18.0f },
    { "ThirdOrderAmbisonics", 19, thirdOrderBus, Panner::vbap, 20.0f, 18.0f },
};

std::string orbitName (const ::testing::TestParamInfo<Orbit>& info)
{
    return info.param.name;
}
} // namespace

// At 180 degrees a second a panning law that jumps somewhere (a speaker handed over within a
// block) clicks; one that moves continuously leaves a 1 kHz tone clean above 4 kHz. Measured
// in 5 ms frames after a steep high-pass, against the whole output of the same frame.
class FastOrbit : public ::testing::TestWithParam<Orbit>
{
};

TEST_P (FastOrbit, AddsNoEnergyAboveFourKilohertz)
{
    // One full turn in blocks of 64, where a gain that jumps between two blocks ramps fastest.
    const OrbitRender render (GetParam(), 2.0, 64);
    const auto& out = render.output;
    ASSERT_GT (out.getNumChannels(), 0) << "the output bus was refused";

    // Tenth-order Butterworth at 4 kHz: 1 kHz comes out 120 dB down.
    const auto sections =
        juce::dsp::FilterDesign<double>::designIIRHighpassHighOrderButterworthMethod (4000.0, rate, 10);
    constexpr int frame = 240;
    const int frames = (out.getNumSamples() - OrbitRender::settled) / frame;
    std::vector<double> high ((size_t) frames, 0.0), whole ((size_t) frames, 0.0);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        std::vector<juce::dsp::IIR::Filter<double>> filters;
        for (const auto& c : sections)
            filters.emplace_back (c);
        const float* x = out.getReadPointer (ch);
        for (int n = 0; n < OrbitRender::settled + frames * frame; ++n)
        {
            double y = x[n];
            for (auto& f : filters)
                y = f.processSample (y);
            if (n < OrbitRender::settled)
                continue; // the echo's onset, and the filters settling on it
            const auto k = (size_t) ((n - OrbitRender::settled) / frame);
            high[k] += y * y;
            whole[k] += (double) x[n] * x[n];
        }
    }

    double worst = -300.0;
    int worstFrame = 0;
    for (int k = 0; k < frames; ++k)
    {
        ASSERT_GT (whole[(size_t) k], 0.0) << "a silent frame at " << k;
        const double level = 10.0 * std::log10 (high[(size_t) k] / whole[(size_t) k] + 1e-30);
        if (level > worst)
        {
            worst = level;
            worstFrame = k;
        }
    }
    EXPECT_LT (worst, -70.0) << "frame " << worstFrame << " of " << frames;
}

INSTANTIATE_TEST_SUITE_P (Panners, FastOrbit, ::testing::ValuesIn (fastOrbits), orbitName);

// At 18 degrees a second the level of a tone stays where its neighbourhood puts it: each
// block's energy (all channels) within 0.5 dB of the mean of the eleven blocks around it.
class SlowOrbit : public ::testing::TestWithParam<Orbit>
{
};

TEST_P (SlowOrbit, KeepsItsLevelWithinHalfADecibel)
{
    const OrbitRender render (GetParam(), 20.0, block); // one full turn
    const auto& out = render.output;
    ASSERT_GT (out.getNumChannels(), 0) << "the output bus was refused";

    const int blocks = (out.getNumSamples() - OrbitRender::settled) / block;
    std::vector<double> energy ((size_t) blocks, 0.0);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const float* x = out.getReadPointer (ch) + OrbitRender::settled;
        for (int n = 0; n < blocks * block; ++n)
            energy[(size_t) (n / block)] += (double) x[n] * x[n];
    }

    double worst = 0.0;
    int worstBlock = 0;
    for (int b = 5; b + 5 < blocks; ++b)
    {
        double local = 0.0;
        for (int k = b - 5; k <= b + 5; ++k)
            local += energy[(size_t) k] / 11.0;
        ASSERT_GT (local, 0.0) << "silent around block " << b;
        const double deviation = std::abs (10.0 * std::log10 (energy[(size_t) b] / local));
        if (deviation > worst)
        {
            worst = deviation;
            worstBlock = b;
        }
    }
    EXPECT_LT (worst, 0.5) << "block " << worstBlock << " of " << blocks;
}

INSTANTIATE_TEST_SUITE_P (Families, SlowOrbit, ::testing::ValuesIn (slowOrbits), orbitName);
