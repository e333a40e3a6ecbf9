#include "AllocationCounter.h"

#include "engine/PhaseVocoderPitchShifter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int dryLatency = PhaseVocoderPitchShifter::dryLatency;
constexpr int activeLatency = 2559; // first sample a running vocoder may output

std::vector<float> noise (int length, unsigned seed, float level = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    std::vector<float> v ((size_t) length);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

std::vector<float> sine (int length, double frequency, float level = 0.5f)
{
    std::vector<float> v ((size_t) length);
    for (size_t n = 0; n < v.size(); ++n)
        v[n] = level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) n / sampleRate);
    return v;
}

std::vector<float> run (PhaseVocoderPitchShifter& shifter, const std::vector<float>& x, float semitones)
{
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = shifter.processSample (x[n], semitones);
    return y;
}

constexpr int spectrumOrder = 16, spectrumSize = 1 << spectrumOrder, spectrumSpan = 16384;

// Magnitude spectrum of y[from .. from + 16384), Hann-windowed and zero-padded to 65536 points.
std::vector<float> spectrum (const std::vector<float>& y, size_t from)
{
    juce::dsp::FFT fft (spectrumOrder);
    std::vector<float> data (2 * spectrumSize, 0.0f);
    for (int n = 0; n < spectrumSpan; ++n)
        data[(size_t) n] = y[from + (size_t) n] *
            (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) n / (float) spectrumSpan));
    fft.performFrequencyOnlyForwardTransform (data.data());
    data.resize (spectrumSize / 2);
    return data;
}

// Frequency of the strongest component of y[from .. from + 16384), in Hz.
double peakFrequency (const std::vector<float>& y, size_t from)
{
    const auto mag = spectrum (y, from);
    const auto peak = (size_t) std::distance (mag.begin(), std::max_element (mag.begin() + 1, mag.end() - 1));
    const double a = std::log (mag[peak - 1]), b = std::log (mag[peak]), c = std::log (mag[peak + 1]);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return ((double) peak + offset) * sampleRate / (double) spectrumSize;
}

// Share of the energy of y[from .. from + 16384) within 20 Hz of the given frequency.
double toneShare (const std::vector<float>& y, size_t from, double frequency)
{
    const auto mag = spectrum (y, from);
    double inside = 0.0, total = 0.0;
    for (size_t k = 0; k < mag.size(); ++k)
    {
        const double e = (double) mag[k] * mag[k];
        total += e;
        if (std::abs ((double) k * sampleRate / (double) spectrumSize - frequency) < 20.0)
            inside += e;
    }
    return inside / total;
}

double rms (const std::vector<float>& y, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t n = from; n < from + count; ++n)
        sum += (double) y[n] * y[n];
    return std::sqrt (sum / (double) count);
}

// A shifter as a stage gets it: on the heap (it holds about 110 kB) and prepared.
std::unique_ptr<PhaseVocoderPitchShifter> preparedShifter()
{
    auto shifter = std::make_unique<PhaseVocoderPitchShifter>();
    shifter->prepare ({ sampleRate, 512, 1 });
    return shifter;
}

class PhaseVocoderPitchShifterTest : public testing::Test
{
protected:
    std::unique_ptr<PhaseVocoderPitchShifter> shifter = preparedShifter();
};
} // namespace

TEST_F (PhaseVocoderPitchShifterTest, ZeroSemitonesDelaysInputBy2047Samples)
{
    const auto x = noise (10000, 1);
    const auto y = run (*shifter, x, 0.0f);
    for (size_t n = 0; n < y.size(); ++n)
        ASSERT_EQ (y[n], n < (size_t) dryLatency ? 0.0f : x[n - (size_t) dryLatency]) << "sample " << n;
}

TEST_F (PhaseVocoderPitchShifterTest, IsSilentUntilThePrimingCount)
{
    struct Case
    {
        float semitones;
        int firstSound;
    };
    const Case cases[] = { { 0.0f, dryLatency }, { 7.0f, activeLatency }, { -12.0f, activeLatency } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        shifter->reset();
        const auto y = run (*shifter, noise (6000, 2), c.semitones);
        for (int n = 0; n < c.firstSound; ++n)
            ASSERT_EQ (y[(size_t) n], 0.0f) << "sample " << n;
        EXPECT_GT (rms (y, (size_t) c.firstSound, 2048), 0.05);
    }
}

TEST_F (PhaseVocoderPitchShifterTest, MovesASineByTheRequestedInterval)
{
    struct Case
    {
        double input;
        float semitones;
    };
    const Case cases[] = { { 1000.0, 12.0f }, { 1000.0, -12.0f }, { 440.0, 7.0f }, { 3000.0, -7.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.input << " Hz " << c.semitones << " st");
        shifter->reset();
        const auto y = run (*shifter, sine (32768, c.input), c.semitones);
        const double expected = c.input * std::pow (2.0, c.semitones / 12.0);
        const double cents = 1200.0 * std::log2 (peakFrequency (y, 12000) / expected);
        EXPECT_LT (std::abs (cents), 1.0);
        EXPECT_NEAR (rms (y, 12000, 16384), 0.5 / std::sqrt (2.0), 0.05);
    }
}

TEST_F (PhaseVocoderPitchShifterTest, SwitchesPathsWithHysteresis)
{
    struct Step
    {
        float semitones;
        bool idle;
    };
    const Step steps[] = {
        { 0.015f, true }, { 0.021f, false }, { 0.01f, false },  { -0.006f, false },
        { 0.004f, true }, { -0.019f, true }, { -0.03f, false }, { 0.0f, true },
    };

    for (const auto& s : steps)
    {
        shifter->processSample (0.1f, s.semitones);
        EXPECT_EQ (shifter->isIdle(), s.idle) << s.semitones;
    }
}

TEST_F (PhaseVocoderPitchShifterTest, CrossfadesPathsOver128Samples)
{
    const auto x = noise (30000, 3);
    size_t n = 0;
    for (; n < 5000; ++n)
        shifter->processSample (x[n], 0.0f);

    for (int i = 1; i <= 128; ++i, ++n)
    {
        shifter->processSample (x[n], 7.0f);
        ASSERT_NEAR (shifter->getDryCrossfade(), 1.0f - (float) i / 128.0f, 1.0e-5f) << i;
    }
    for (; n < 15000; ++n)
        shifter->processSample (x[n], 7.0f);

    for (int i = 1; i <= 128; ++i, ++n)
    {
        const float y = shifter->processSample (x[n], 0.0f);
        ASSERT_NEAR (shifter->getDryCrossfade(), (float) i / 128.0f, 1.0e-5f) << i;
        if (i < 128)
        {
            ASSERT_NE (y, x[n - (size_t) dryLatency]) << "still mixing the vocoder at " << i;
        }
    }
    for (int i = 0; i < 1000; ++i, ++n)
        ASSERT_EQ (shifter->processSample (x[n], 0.0f), x[n - (size_t) dryLatency]);
}

TEST_F (PhaseVocoderPitchShifterTest, TransientResetsPhasesForThatFrameAndTheNext)
{
    // Frames run at samples 2047 + 512·k. The click lands 256 samples before frame 20, where
    // the window still hides most of it; frame 21 sees it rise and is the transient, frame 22
    // (same window weight, so little flux) is held, frame 23 is not.
    auto x = noise (2047 + 512 * 24 + 1, 4, 0.05f);
    const size_t click = 2047 + 512 * 20 - 256;
    x[click] = 2.0f;

    std::vector<bool> transient;
    for (size_t n = 0; n < x.size(); ++n)
    {
        shifter->processSample (x[n], 5.0f);
        if (n >= 2047 && (n - 2047) % 512 == 0)
            transient.push_back (shifter->lastFrameWasTransient());
    }

    for (size_t k = 12; k <= 20; ++k)
        EXPECT_FALSE (transient[k]) << "frame " << k;
    EXPECT_TRUE (transient[21]);
    EXPECT_TRUE (transient[22]);
    EXPECT_FALSE (transient[23]);
}

TEST_F (PhaseVocoderPitchShifterTest, ResetRestoresTheInitialState)
{
    const auto x = noise (8000, 5);
    const auto fresh = preparedShifter();
    const auto expected = run (*fresh, x, 7.0f);

    run (*shifter, noise (5000, 6), -5.0f);
    shifter->reset();
    EXPECT_TRUE (shifter->isIdle());
    EXPECT_EQ (shifter->getDryCrossfade(), 1.0f);
    EXPECT_EQ (run (*shifter, x, 7.0f), expected);
}

TEST_F (PhaseVocoderPitchShifterTest, KeepsItsTimingAcrossRepeatedPathSwitches)
{
    // Toggling in and out of the idle path must not move the vocoder's output against its
    // overlap-add writes: the steady output after many switches matches an uninterrupted run.
    const auto x = sine (60000, 700.0);
    const auto steady = preparedShifter();
    const auto reference = run (*steady, x, 7.0f);

    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        const bool toggledOff = n < 40000 && (n / 1700) % 2 == 1;
        y[n] = shifter->processSample (x[n], toggledOff ? 0.0f : 7.0f);
    }

    const double expectedLevel = rms (reference, 50000, 8192);
    EXPECT_NEAR (rms (y, 50000, 8192), expectedLevel, 0.05 * expectedLevel);
    EXPECT_NEAR (peakFrequency (y, 43000), 700.0 * std::pow (2.0, 7.0 / 12.0), 1.0);
}

TEST_F (PhaseVocoderPitchShifterTest, KeepsPhasePrecisionOverLongRuns)
{
    // Two minutes of a high tone: accumulated synthesis phases must not lose float precision.
    const double input = 8000.0;
    const float semitones = 12.0f;
    const auto x = sine (48000 * 120 + 20000, input);
    const auto y = run (*shifter, x, semitones);
    EXPECT_GT (toneShare (y, 20000, input * 2.0), 0.9999);
    EXPECT_GT (toneShare (y, y.size() - 16384, input * 2.0), 0.9999);
}

TEST_F (PhaseVocoderPitchShifterTest, ProcessBlockIsProcessSampleForEveryBlockSize)
{
    // Blocks longer than the input ring, single samples and odd sizes, through idle stretches,
    // starts and stops of the transposition: the same output to the bit.
    const auto x = noise (60000, 8);
    for (const int blockSize : { 1, 37, 512, 3000 })
    {
        // Each block keeps the transposition of its first sample.
        const auto semitonesAt = [blockSize] (size_t n) {
            return ((n / (size_t) blockSize * (size_t) blockSize) / 9000) % 3 == 1 ? -4.0f : 0.0f;
        };
        const auto bySample = preparedShifter();
        std::vector<float> expected (x.size());
        for (size_t n = 0; n < x.size(); ++n)
            expected[n] = bySample->processSample (x[n], semitonesAt (n));

        const auto byBlock = preparedShifter();
        auto y = x;
        for (size_t start = 0; start < y.size(); start += (size_t) blockSize)
            byBlock->processBlock (y.data() + start, std::min (blockSize, (int) (y.size() - start)),
                                   semitonesAt (start));
        for (size_t n = 0; n < y.size(); ++n)
            ASSERT_EQ (y[n], expected[n]) << blockSize << " " << n;
    }
}

TEST_F (PhaseVocoderPitchShifterTest, AllocatesNothingAfterPreparation)
{
    const auto x = noise (20000, 7);
    AllocationCounter allocations;
    shifter->reset();
    for (size_t n = 0; n < x.size(); ++n)
        shifter->processSample (x[n], n < 8000 ? 7.0f : (n < 12000 ? 0.0f : -12.0f));
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (PhaseVocoderPitchShifterPath, FollowsTheCpuUnlessTheBaselineIsForced)
{
    // The baseline run of this suite sets the switch; without it an AVX2 CPU gets AVX2 frames.
    const bool baselineForced = juce::SystemStats::getEnvironmentVariable ("CORVANE_VECTOR_PATH", {}) == "baseline";
    EXPECT_EQ (PhaseVocoderPitchShifter::usesAvx2(), juce::SystemStats::hasAVX2() && ! baselineForced);
}

// A non-finite input sample, whether it went in through the idle shifter's block path (which
// notes finiteness as it passes samples) or sample by sample, is silenced by the next
// clearNonFinite: once it would have come out, the output is finite and the delayed input
// continues around it.
TEST (PhaseVocoderPitchShifter, ClearNonFiniteSilencesWhatEitherPathTookIn)
{
    for (const bool byBlock : { true, false })
    {
        SCOPED_TRACE (byBlock ? "block path" : "per-sample path");
        PhaseVocoderPitchShifter shifter;
        shifter.prepare ({ sampleRate, 256, 1 });
        constexpr int block = 256;
        constexpr int numBlocks = 24, poisoned = 14 * block + 17; // after the shifter settled
        const auto x = noise (numBlocks * block, 5, 0.5f);
        std::vector<float> in (x), out (x.size());
        in[(size_t) poisoned] = std::numeric_limits<float>::quiet_NaN();

        for (int b = 0; b < numBlocks; ++b)
        {
            float* samples = out.data() + b * block;
            std::copy_n (in.data() + b * block, block, samples);
            if (byBlock)
                shifter.processBlock (samples, block, 0.0f);
            else
                for (int n = 0; n < block; ++n)
                    samples[n] = shifter.processSample (samples[n], 0.0f);
            shifter.clearNonFinite (block);
        }

        // The dry path repeats the input 2047 samples late; the poisoned sample was silenced.
        for (size_t n = (size_t) dryLatency; n < out.size(); ++n)
        {
            const size_t source = n - (size_t) dryLatency;
            ASSERT_EQ (out[n], source == (size_t) poisoned ? 0.0f : in[source]) << n;
        }
    }
}
