#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// What the per-block glides and the delay-time ramp sound like through the whole processor:
// air absorption on still objects, glides that last as long at any host block size, and a
// delay-time automation that ends without a tick.
namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
// An input this quiet stays clear of the output's soft saturation even at distance 0 (gain 4),
// where its harmonics would otherwise be heard.
constexpr float quiet = 0.005f;

std::vector<float> sine (double hz, int length, float amplitude)
{
    std::vector<float> x ((size_t) length);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * (float) std::sin (2.0 * pi * hz * (double) n / rate);
    return x;
}

double rmsOf (const float* x, int from, int count)
{
    double sum = 0.0;
    for (int n = from; n < from + count; ++n)
        sum += (double) x[n] * x[n];
    return std::sqrt (sum / count);
}

// A wet-only stereo processor with object 1 alone straight ahead, no feedback, prepared for
// blocks of blockSize; `configure` sets the scene's parameters before preparation.
struct GlideRig
{
    CorvaneProcessor p;
    int blockSize;

    GlideRig (int blockSizeToUse, const std::function<void (CorvaneProcessor&)>& configure) : blockSize (blockSizeToUse)
    {
        p.getSession().setOutputFormat ((int) OutputFormat::stereo);
        p.getSession().setAlgorithm (StereoEncoding::equalPower);
        for (int i = 0; i < ParamIDs::numObjects; ++i)
            set (ParamIDs::objectParam (i, ParamIDs::enabled), i == 0 ? 1.0f : 0.0f);
        set (ParamIDs::objectParam (0, ParamIDs::azimuth), 0.0f);
        set (ParamIDs::objectParam (0, ParamIDs::elevation), 0.0f);
        set (ParamIDs::objectParam (0, ParamIDs::distance), 0.0f);
        set (ParamIDs::dryWet, 1.0f);
        set (ParamIDs::feedback, 0.0f);
        set (ParamIDs::delayTime, 10.0f);
        configure (p);
        EXPECT_TRUE (testutils::configure (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), rate,
                                           blockSize));
    }

    void set (const juce::String& id, float value) { testutils::setParameter (p, id, value); }

    // The left output of the input (both channels), in blocks; beforeBlock runs before each
    // block with the block's first sample, as a host applies automation.
    std::vector<float> run (const std::vector<float>& input, const std::function<void (int)>& beforeBlock = {})
    {
        std::vector<float> left (input.size());
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < (int) input.size(); start += blockSize)
        {
            const int n = std::min (blockSize, (int) input.size() - start);
            if (beforeBlock)
                beforeBlock (start);
            block.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (input.data() + start, n, block.getWritePointer (ch));
            p.processBlock (block, midi);
            std::copy_n (block.getReadPointer (0), n, left.data() + start);
        }
        return left;
    }
};

TEST (ProcessorGlide, AirAbsorptionDarkensStillObjectsByTheirDistance)
{
    // A still object's 5 kHz echo with air absorption on against the same echo with it off:
    // the cutoff falls to about 900 Hz at distance 1 and stays at 20 kHz at distance 0.
    struct Case
    {
        float distance, lowestDb, highestDb;
    };
    const Case cases[] = { { 1.0f, -200.0f, -12.0f }, { 0.0f, -1.0f, 1.0f } };
    constexpr int length = 48000;
    const auto tone = sine (5000.0, length, quiet);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        double level[2] {};
        for (const bool air : { false, true })
        {
            GlideRig rig (512, [&] (CorvaneProcessor& p) {
                testutils::setParameter (p, ParamIDs::objectParam (0, ParamIDs::distance), c.distance);
                testutils::setParameter (p, ParamIDs::airAbsorption, air ? 1.0f : 0.0f);
            });
            const auto out = rig.run (tone);
            level[air] = rmsOf (out.data(), length / 2, length / 2);
        }
        ASSERT_GT (level[0], 0.0);
        const double changeDb = 20.0 * std::log10 (level[1] / level[0]);
        EXPECT_GE (changeDb, c.lowestDb);
        EXPECT_LE (changeDb, c.highestDb);
    }
}

TEST (ProcessorGlide, GlidesLastAsLongAtEveryHostBlockSize)
{
    // A setting that jumps once the scene has settled glides to its new value; 0.5 s later
    // the echo's level is the same whatever the block size. Times are whole multiples of
    // every block size, so each run changes the setting at the same sample.
    struct Family
    {
        const char* name;
        double toneHz;
        std::function<void (CorvaneProcessor&)> before, jump;
    };
    const Family families[] = {
        { "tone filter low-pass", 3000.0,
          [] (CorvaneProcessor& p) {
              testutils::setParameter (p, ParamIDs::filterEnabled, 1.0f);
              testutils::setParameter (p, ParamIDs::filterLP, 20000.0f);
              testutils::setParameter (p, ParamIDs::filterHP, 20.0f);
          },
          [] (CorvaneProcessor& p) { testutils::setParameter (p, ParamIDs::filterLP, 1000.0f); } },
        { "air absorption", 5000.0,
          [] (CorvaneProcessor& p) { testutils::setParameter (p, ParamIDs::airAbsorption, 1.0f); },
          [] (CorvaneProcessor& p) {
              testutils::setParameter (p, ParamIDs::objectParam (0, ParamIDs::distance), 1.0f);
          } },
    };
    const int blockSizes[] = { 32, 64, 512, 4096 };
    constexpr int jumpAt = 20 * 4096, measureAt = jumpAt + 6 * 4096, window = 4096;

    for (const auto& family : families)
    {
        SCOPED_TRACE (family.name);
        const auto tone = sine (family.toneHz, measureAt + window, quiet);
        std::vector<double> levels;
        for (const int blockSize : blockSizes)
        {
            GlideRig rig (blockSize, family.before);
            const auto out = rig.run (tone, [&] (int start) {
                if (start == jumpAt)
                    family.jump (rig.p);
            });
            const double level = 20.0 * std::log10 (rmsOf (out.data(), measureAt, window));
            // The setting does move the level.
            EXPECT_LT (level, 20.0 * std::log10 (rmsOf (out.data(), jumpAt - window, window)) - 6.0);
            levels.push_back (level);
        }
        for (size_t k = 0; k < levels.size(); ++k)
            EXPECT_NEAR (levels[k], levels[2], 1.0) << "blocks of " << blockSizes[k];
    }
}

// A second-order high-pass section (RBJ) in double: cascaded, it leaves only what lies above
// the cutoff of a tone far below it.
struct HighPassSection
{
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    HighPassSection (double hz, double q)
    {
        const double w = 2.0 * pi * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 + c) / 2.0 / a0;
        b1 = -(1.0 + c) / a0;
        b2 = b0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Per 5 ms frame: the energy above 2 kHz (tenth-order Butterworth high-pass) relative to the
// frame's whole energy, in dB; the largest over the frames of [from, to).
double worstHighBandDb (const std::vector<float>& x, int from, int to)
{
    constexpr int order = 10, frame = 240;
    std::vector<HighPassSection> sections;
    for (int k = 0; k < order / 2; ++k)
        sections.emplace_back (2000.0, 1.0 / (2.0 * std::sin ((2 * k + 1) * pi / (2.0 * order))));

    std::vector<double> high (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        double y = x[n];
        for (auto& s : sections)
            y = s.process (y);
        high[n] = y;
    }

    double worst = -300.0;
    for (int start = from; start + frame <= to; start += frame)
    {
        double highEnergy = 0.0, energy = 0.0;
        for (int n = start; n < start + frame; ++n)
        {
            highEnergy += high[(size_t) n] * high[(size_t) n];
            energy += (double) x[(size_t) n] * x[(size_t) n];
        }
        if (energy > 0.0)
            worst = std::max (worst, 10.0 * std::log10 (std::max (highEnergy, 1.0e-30) / energy));
    }
    return worst;
}

TEST (ProcessorGlide, AnAutomatedDelayTimeRampEndsWithoutATick)
{
    // A 500 Hz tone's echo while the host moves the delay time every block, as automation
    // does, from 60 to 120 ms over one second, and then holds it. The glide transposes the
    // echo; where it stops, and everywhere else, nothing above 2 kHz may rise out of the noise
    // that the float read positions of a gliding tap leave (about -98 dB here).
    constexpr int second = 48000;
    constexpr int rampStart = 2 * second, rampEnd = 3 * second, length = 4 * second;
    const auto tone = sine (500.0, length, quiet);

    for (const int blockSize : { 64, 512, 1024 })
    {
        SCOPED_TRACE (blockSize);
        GlideRig rig (blockSize, [] (CorvaneProcessor& p) { testutils::setParameter (p, ParamIDs::delayTime, 60.0f); });
        const auto out = rig.run (tone, [&] (int start) {
            const double t = std::clamp ((double) (start - rampStart) / (rampEnd - rampStart), 0.0, 1.0);
            rig.set (ParamIDs::delayTime, (float) (60.0 + 60.0 * t));
        });

        EXPECT_LT (worstHighBandDb (out, second, rampStart), -100.0);
        EXPECT_LT (worstHighBandDb (out, rampStart, length), -90.0);
    }
}
} // namespace
