#include "AllocationCounter.h"

#include "spatial/BinauralRenderer.h"
#include "spatial/BinauralRendererPair.h"
#include "spatial/OnsetAlignment.h"

#include "SignalTestUtils.h"
#include "TestFolder.h"
#include "TestSofaSets.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include <mysofa.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace signaltest;

namespace
{
constexpr int numSources = BinauralRenderer::numSources;

struct Ears
{
    std::vector<float> left, right;

    void append (const float* l, const float* r, int n)
    {
        left.insert (left.end(), l, l + n);
        right.insert (right.end(), r, r + n);
    }
};

std::vector<float> sine (int length, double frequency, double sampleRate)
{
    std::vector<float> v ((size_t) length);
    for (size_t j = 0; j < v.size(); ++j)
        v[j] = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) j / sampleRate);
    return v;
}

// Renders `signal` as object 0 (the only active source), in blocks of blockSize.
Ears renderSource0 (BinauralRenderer& renderer, const std::vector<float>& signal, int blockSize)
{
    Ears out;
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    const float* sources[numSources] {};
    bool active[numSources] {};
    active[0] = true;

    for (size_t offset = 0; offset < signal.size(); offset += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, signal.size() - offset);
        sources[0] = signal.data() + offset;
        renderer.renderSourceBuffers (sources, active, n, l.data(), r.data());
        out.append (l.data(), r.data(), n);
    }
    return out;
}

std::vector<float> impulse (int length)
{
    std::vector<float> v ((size_t) length, 0.0f);
    v[0] = 1.0f;
    return v;
}

void loadOrFail (BinauralRenderer& renderer, int profile, double sampleRate, int blockSize = 512)
{
    renderer.setProcessingSpecs (sampleRate, blockSize);
    ASSERT_TRUE (renderer.loadProfile (profile)) << "profile " << profile << " at " << sampleRate;
}

float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t j = 0; j < std::min (a.size(), b.size()); ++j)
        worst = std::max (worst, std::abs (a[j] - b[j]));
    return worst;
}

float degrees (float d)
{
    return juce::degreesToRadians (d);
}

// What libmysofa gives for one direction, aligned as OnsetAlignment says and scaled: the
// responses a renderer convolves, and each ear's interaural delay (samples, at most maxDelay).
struct AlignedResponses
{
    std::vector<float> h[2];
    float delay[2] {};
};

AlignedResponses alignedResponses (MYSOFA_EASY* sofa, int length, float normGain, float maxDelay, float azimuth,
                                   float elevation)
{
    AlignedResponses r;
    for (auto& h : r.h)
        h.assign ((size_t) length, 0.0f);
    float stored[2] {};
    const float cosEl = std::cos (elevation);
    mysofa_getfilter_float (sofa, cosEl * std::cos (azimuth), cosEl * std::sin (azimuth), std::sin (elevation),
                            r.h[0].data(), r.h[1].data(), &stored[0], &stored[1]);

    const auto alignment = OnsetAlignment::compute (r.h[0].data(), r.h[1].data(), length, stored[0], stored[1]);
    const int shifts[2] { alignment.shiftL, alignment.shiftR };
    r.delay[0] = std::min (alignment.delayL, maxDelay);
    r.delay[1] = std::min (alignment.delayR, maxDelay);
    for (size_t ear = 0; ear < 2; ++ear)
    {
        auto& h = r.h[ear];
        if (shifts[ear] > 0 && shifts[ear] < length)
        {
            std::copy (h.begin() + shifts[ear], h.end(), h.begin());
            std::fill (h.end() - shifts[ear], h.end(), 0.0f);
        }
        for (auto& tap : h)
            tap *= normGain;
    }
    return r;
}

// One ear of one object as the renderer is meant to hear it, in double precision: the input
// behind an interaural delay ramped per sample to the newest direction's, then convolved with
// the responses of the convolver's crossfade (one warm-up block of the old, then the new one's
// gain rising by 1/fadeLength per sample, the old one's falling alike, until the block that
// reaches fadeLength lands on 1; a response arriving meanwhile waits, the newest wins), each a
// convolution of the whole delayed input.
struct ReferenceEar
{
    int fadeLength = 1;
    std::vector<double> delayed;
    std::vector<float> active, incoming, pending;
    bool fading = false, warming = false, hasPending = false;
    int fadeDone = 0;
    double previous = 0.0; // the new response's gain at the end of the last block
    float delayCurrent = 0.0f, delayTarget = 0.0f;

    void setResponse (const std::vector<float>& h, float delay, bool first)
    {
        delayTarget = delay;
        if (first)
        {
            delayCurrent = delay;
            active = h;
        }
        else if (fading || warming)
        {
            pending = h;
            hasPending = true;
        }
        else
        {
            incoming = h;
            warming = true;
        }
    }

    static double convolveAt (const std::vector<double>& x, const std::vector<float>& h, size_t t)
    {
        double y = 0.0;
        for (size_t k = 0; k < h.size() && k <= t; ++k)
            y += (double) h[k] * x[t - k];
        return y;
    }

    // Renders samples [start, start + n) of x into out (added).
    void render (const std::vector<float>& x, size_t start, int n, std::vector<double>& out)
    {
        // The delay positions are the renderer's own float ramp; what is read there is exact.
        const float ramp = n > 1 ? (delayTarget - delayCurrent) / (float) (n - 1) : 0.0f;
        const float first = n > 1 ? delayCurrent : delayTarget;
        auto input = [&x] (std::int64_t t) { return t >= 0 ? (double) x[(size_t) t] : 0.0; };
        for (int j = 0; j < n; ++j)
        {
            const float m = first + ramp * (float) j;
            const int whole = (int) m;
            const double frac = (double) m - whole;
            const auto t = (std::int64_t) start + j;
            delayed.push_back (input (t - whole) * (1.0 - frac) + input (t - whole - 1) * frac);
        }
        delayCurrent = delayTarget;

        if (fading)
            fadeDone += n;
        const double target = ! fading ? 0.0 : fadeDone >= fadeLength ? 1.0 : (double) fadeDone / fadeLength;
        for (int j = 0; j < n; ++j)
        {
            const size_t t = start + (size_t) j;
            const double g = previous + (target - previous) * (double) (j + 1) / n;
            double y = convolveAt (delayed, active, t) * (1.0 - g);
            if (fading)
                y += convolveAt (delayed, incoming, t) * g;
            out[t] += y;
        }
        previous = target;

        if (warming)
        {
            warming = false;
            fading = true;
            fadeDone = 0;
        }
        else if (fading && fadeDone >= fadeLength)
        {
            fading = false;
            active = incoming;
            previous = 0.0;
            if (hasPending)
            {
                hasPending = false;
                incoming = pending;
                warming = true;
            }
        }
    }
};

// Transposed direct form II in double, with the float coefficients b0, b1, b2, a1, a2.
void shelve (std::vector<double>& x, const float* c)
{
    double s1 = 0.0, s2 = 0.0;
    for (auto& v : x)
    {
        const double y = c[0] * v + s1;
        s1 = c[1] * v - c[3] * y + s2;
        s2 = c[2] * v - c[4] * y;
        v = y;
    }
}
} // namespace

//==============================================================================
TEST (BinauralRendererLoad, OpensEverySetAtTheHostRateWithUnitAverageEnergy)
{
    struct Case
    {
        double rate;
        std::vector<int> profiles;
    };

    for (const auto& c :
         { Case { 48000.0, { 1, 2, 3, 4, 5 } }, Case { 44100.0, { 1, 5 } }, Case { 96000.0, { 2, 5 } } })
    {
        const double rate = c.rate;
        for (int profile : c.profiles)
        {
            SCOPED_TRACE (testing::Message() << "profile " << profile << " at " << rate);
            BinauralRenderer renderer;
            loadOrFail (renderer, profile, rate);

            int size = 0;
            const char* bytes = BinauralRenderer::profileData (profile, size);
            int length = 0, error = 0;
            MYSOFA_EASY* sofa = mysofa_open_data (bytes, size, (float) rate, &length, &error);
            ASSERT_NE (sofa, nullptr);

            EXPECT_EQ (renderer.getLoadedProfile(), profile);
            EXPECT_TRUE (renderer.hasDataSet());
            EXPECT_EQ (renderer.getFilterLength(), length);
            EXPECT_EQ (renderer.getNumMeasurements(), (int) sofa->hrtf->M);
            EXPECT_GE (renderer.getMaxDelay(), length / 2);

            const float directions[6][3] = { { 1, 0, 0 },
                                             { -1, 0, 0 },
                                             { 0, 1, 0 },
                                             { 0, -1, 0 },
                                             { 0.70710677f, 0, 0.70710677f },
                                             { 0.70710677f, 0, -0.70710677f } };
            std::vector<float> l ((size_t) length), r ((size_t) length);
            double e = 0.0;
            for (const auto& d : directions)
            {
                float dl = 0, dr = 0;
                mysofa_getfilter_float (sofa, d[0], d[1], d[2], l.data(), r.data(), &dl, &dr);
                e += energy (l) + energy (r);
            }
            mysofa_close (sofa);

            const double gain = renderer.getNormGain();
            EXPECT_NEAR (gain * gain * e / 12.0, 1.0, 1.0e-3);
        }
    }
}

TEST (BinauralRendererLoad, FilterLengthFollowsTheSampleRate)
{
    BinauralRenderer at48, at96;
    loadOrFail (at48, 5, 48000.0);
    loadOrFail (at96, 5, 96000.0);
    EXPECT_NEAR ((double) at96.getFilterLength() / at48.getFilterLength(), 2.0, 0.05);
}

TEST (BinauralRendererLoad, SimpleAndOutOfRangeProfiles)
{
    BinauralRenderer renderer;
    renderer.setProcessingSpecs (48000.0, 512);

    EXPECT_FALSE (renderer.loadProfile (0));
    EXPECT_EQ (renderer.getLoadedProfile(), 0);
    EXPECT_EQ (renderer.getNormGain(), 1.0f);

    EXPECT_FALSE (renderer.loadProfile (-7));
    EXPECT_EQ (renderer.getLoadedProfile(), 0);

    // Values above the table clamp to the custom profile, which has no embedded set.
    EXPECT_FALSE (renderer.loadProfile (1000));
    EXPECT_EQ (renderer.getLoadedProfile(), 0);
    EXPECT_TRUE (renderer.loadProfile (5));
    EXPECT_EQ (renderer.getLoadedProfile(), 5);
}

TEST (BinauralRendererLoad, TruncatedSetLeavesTheRendererWithoutASet)
{
    int size = 0;
    const char* bytes = BinauralRenderer::profileData (5, size);
    ASSERT_NE (bytes, nullptr);

    BinauralRenderer renderer;
    loadOrFail (renderer, 2, 48000.0);

    for (int keep : { 0, 16, size / 3, size - 1 })
    {
        SCOPED_TRACE (keep);
        EXPECT_FALSE (renderer.loadProfileFromData (5, bytes, (size_t) keep));
        EXPECT_FALSE (renderer.hasDataSet());
        EXPECT_EQ (renderer.getLoadedProfile(), 0); // the block loop takes the parametric model
        EXPECT_FALSE (renderer.hasLowShelf());

        renderer.updateSourceHRIR (0, degrees (90.0f), 0.0f);
        EXPECT_FALSE (renderer.isSourceSet (0));
        const Ears out = renderSource0 (renderer, randomSignal (1024, 3), 512);
        EXPECT_EQ (energy (out.left) + energy (out.right), 0.0);
    }
}

//==============================================================================
TEST (BinauralRendererRender, LateralSourcesAreLouderAndEarlierInTheNearEar)
{
    struct Case
    {
        int profile;
        double rate;
    };

    for (const Case c : { Case { 1, 48000.0 }, Case { 3, 44100.0 }, Case { 5, 44100.0 }, Case { 5, 96000.0 } })
    {
        for (float azimuth : { 90.0f, -90.0f, 0.0f })
        {
            SCOPED_TRACE (testing::Message() << "profile " << c.profile << " at " << c.rate << ", azimuth " << azimuth);
            BinauralRenderer renderer;
            loadOrFail (renderer, c.profile, c.rate);
            renderer.updateSourceHRIR (0, degrees (azimuth), 0.0f);

            const Ears out = renderSource0 (renderer, impulse (4096), 512);
            const double levelDb = 10.0 * std::log10 (energy (out.left) / energy (out.right));
            const int lead = onset (out.right) - onset (out.left); // samples the left ear is ahead

            if (azimuth > 0.0f)
            {
                EXPECT_GT (levelDb, 6.0);
                EXPECT_GT (lead, 0.0003 * c.rate);
            }
            else if (azimuth < 0.0f)
            {
                EXPECT_LT (levelDb, -6.0);
                EXPECT_LT (lead, -0.0003 * c.rate);
            }
            else
            {
                EXPECT_NEAR (levelDb, 0.0, 1.0);
                EXPECT_LE (std::abs (lead), 1);
            }
        }
    }
}

TEST (BinauralRendererRender, LongDelaysAtHighRatesDoNotWrap)
{
    // At 192 kHz the onsets of the measured set run past 64 samples; the delay lines are
    // sized when the set loads, so the output stays a delayed copy of the response.
    BinauralRenderer renderer;
    loadOrFail (renderer, 5, 192000.0, 256);
    EXPECT_GE (renderer.getMaxDelay(), renderer.getFilterLength() / 2);

    renderer.updateSourceHRIR (0, degrees (-90.0f), 0.0f);
    const Ears out = renderSource0 (renderer, impulse (8192), 256);
    EXPECT_GT (onset (out.left), 64);
    EXPECT_GT (onset (out.left) - onset (out.right), 0.0003 * 192000.0);
    EXPECT_GT (energy (out.right), 4.0 * energy (out.left));
}

TEST (BinauralRendererRender, MovementBelowTheThresholdKeepsTheResponses)
{
    const auto signal = randomSignal (8 * 512, 11);

    auto renderAfterMove = [&] (float moveRadians) {
        BinauralRenderer renderer;
        loadOrFail (renderer, 1, 48000.0);
        renderer.updateSourceHRIR (0, degrees (30.0f), degrees (10.0f));
        renderer.updateSourceHRIR (0, degrees (30.0f) + moveRadians, degrees (10.0f));
        return renderSource0 (renderer, signal, 512);
    };

    const Ears still = renderAfterMove (0.0f);
    EXPECT_EQ (renderAfterMove (0.016f).left, still.left);
    EXPECT_EQ (renderAfterMove (0.016f).right, still.right);
    EXPECT_NE (renderAfterMove (0.1f).left, still.left);
}

// Sets without data below their lowest ring (the KEMAR set of "Studio Ref" stops at -40
// degrees; a user's set here at -30) hear a source straight below on neither side, the same
// for every azimuth, and approach that answer gradually: the interaural lead shrinks as the
// source goes down under the lowest ring.
TEST (BinauralRendererRender, StraightBelowASetWithoutDataIsOnNeitherSide)
{
    const auto dir = makeTestFolder ("binaural-below");
    const auto file = dir.getChildFile ("rings.sofa");
    ASSERT_TRUE (testsofa::write (file, testsofa::makeSet ({ 48000.0, 128, 15, { -30, 0, 30 } })));
    juce::MemoryBlock custom;
    ASSERT_TRUE (file.loadFileAsData (custom));
    dir.deleteRecursively();

    for (const int profile : { 5, BinauralRenderer::customProfile })
    {
        SCOPED_TRACE (testing::Message() << "profile " << profile);
        BinauralRenderer renderer;
        renderer.setProcessingSpecs (48000.0, 512);
        if (profile == BinauralRenderer::customProfile)
            ASSERT_TRUE (renderer.loadProfileFromData (profile, custom.getData(), custom.getSize()));
        else
            ASSERT_TRUE (renderer.loadProfile (profile));

        auto render = [&renderer] (float azimuth, float elevation) {
            renderer.reset();
            renderer.updateSourceHRIR (0, degrees (azimuth), degrees (elevation));
            return renderSource0 (renderer, impulse (2048), 512);
        };
        auto leftLead = [] (const Ears& e) { return onset (e.right) - onset (e.left); }; // samples

        const Ears ahead = render (0.0f, -90.0f);
        const float peak = std::max (maxAbsDifference (ahead.left, std::vector<float> (ahead.left.size())),
                                     maxAbsDifference (ahead.right, std::vector<float> (ahead.right.size())));
        ASSERT_GT (peak, 0.0f);
        EXPECT_LE (std::abs (leftLead (ahead)), 1);
        EXPECT_NEAR (10.0 * std::log10 (energy (ahead.left) / energy (ahead.right)), 0.0, 0.5);
        for (float azimuth : { 45.0f, 90.0f, 135.0f, 180.0f, -45.0f, -90.0f, -170.0f })
        {
            const Ears below = render (azimuth, -90.0f);
            EXPECT_LT (maxAbsDifference (below.left, ahead.left), 1.0e-5f * peak) << "azimuth " << azimuth;
            EXPECT_LT (maxAbsDifference (below.right, ahead.right), 1.0e-5f * peak) << "azimuth " << azimuth;
        }

        // On the left, from the lowest ring down: the lead never grows and is gone near the pole.
        const float lowest = profile == 5 ? -40.0f : -30.0f;
        int previous = leftLead (render (90.0f, lowest));
        EXPECT_GT (previous, 0);
        for (float elevation = lowest - 5.0f; elevation >= -89.0f; elevation -= 7.0f)
        {
            const int lead = leftLead (render (90.0f, elevation));
            EXPECT_LE (lead, previous + 1) << "elevation " << elevation;
            EXPECT_GE (lead, -1) << "elevation " << elevation;
            previous = lead;
        }
        EXPECT_LE (leftLead (render (90.0f, -88.0f)), 2);
        EXPECT_GE (leftLead (render (-90.0f, -88.0f)), -2);
    }
}

// The movement test compares the dot product with a limit found at start-up instead of taking
// its arc cosine: it must decide as the arc cosine does for every float near the threshold.
TEST (BinauralRendererRender, MovementTestDecidesAsTheArcCosineDoes)
{
    const auto byAngle = [] (float dot) {
        return std::acos (std::clamp (dot, -1.0f, 1.0f)) < BinauralRenderer::movementThreshold;
    };
    int mismatches = 0;
    for (float dot = 0.99f; dot <= 1.0f; dot = std::nextafter (dot, 2.0f))
        mismatches += BinauralRenderer::keepsResponses (dot) != byAngle (dot) ? 1 : 0;
    for (float dot : { -2.0f, -1.0f, 0.0f, 0.5f, 0.9f, 1.0000001f, 1.5f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN() })
        mismatches += BinauralRenderer::keepsResponses (dot) != byAngle (dot) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
    EXPECT_FALSE (BinauralRenderer::keepsResponses (std::cos (0.0175f)));
    EXPECT_TRUE (BinauralRenderer::keepsResponses (std::cos (0.0165f)));
}

TEST (BinauralRendererRender, StudioReferenceBoostsLowFrequencies)
{
    int size = 0;
    const char* bytes = BinauralRenderer::profileData (5, size);
    const double rate = 48000.0;

    BinauralRenderer shelved, plain;
    loadOrFail (shelved, 5, rate);
    plain.setProcessingSpecs (rate, 512);
    ASSERT_TRUE (plain.loadProfileFromData (4, bytes, (size_t) size)); // same set, no shelf
    EXPECT_TRUE (shelved.hasLowShelf());
    EXPECT_FALSE (plain.hasLowShelf());

    const auto reference =
        juce::dsp::IIR::Coefficients<float>::makeLowShelf (rate, 200.0f, 0.7f, 1.9952624f * 1.9952624f);

    for (double frequency : { 50.0, 100.0, 5000.0 })
    {
        SCOPED_TRACE (frequency);
        shelved.reset();
        plain.reset();
        shelved.updateSourceHRIR (0, degrees (40.0f), 0.0f);
        plain.updateSourceHRIR (0, degrees (40.0f), 0.0f);

        const auto signal = sine (48000, frequency, rate);
        const Ears a = renderSource0 (shelved, signal, 512);
        const Ears b = renderSource0 (plain, signal, 512);
        const double measured = std::sqrt (energy (a.left, 24000) / energy (b.left, 24000));
        EXPECT_NEAR (juce::Decibels::gainToDecibels (measured),
                     juce::Decibels::gainToDecibels (reference->getMagnitudeForFrequency (frequency, rate)), 0.2);
    }

    // The boost approaches +12 dB towards DC.
    EXPECT_GT (juce::Decibels::gainToDecibels (reference->getMagnitudeForFrequency (20.0, rate)), 11.0);
}

TEST (BinauralRendererRender, ResetClearsTheConvolutionAndDelayState)
{
    BinauralRenderer renderer;
    loadOrFail (renderer, 3, 48000.0);
    renderer.updateSourceHRIR (0, degrees (90.0f), 0.0f);
    renderSource0 (renderer, randomSignal (512, 5), 512);

    renderer.reset();
    EXPECT_FALSE (renderer.isSourceSet (0));

    // Tails of the noise would ring on without the reset.
    renderer.updateSourceHRIR (0, degrees (90.0f), 0.0f);
    const Ears out = renderSource0 (renderer, std::vector<float> (1024, 0.0f), 512);
    EXPECT_EQ (energy (out.left) + energy (out.right), 0.0);
}

// Every object's products are summed per ear before the inverse transforms, response
// crossfades included: the mix of moving objects, one of them joining late and one leaving
// early, in calls of irregular length, is the sum of each object rendered alone.
TEST (BinauralRendererRender, MixIsTheSumOfEachObjectAlone)
{
    for (int profile : { 1, 5 })
    {
        SCOPED_TRACE (testing::Message() << "profile " << profile);
        BinauralRenderer renderer;
        loadOrFail (renderer, profile, 48000.0, 511);

        const std::vector<int> calls { 37, 511, 1, 128, 300 };
        constexpr int numCalls = 40;
        std::vector<std::vector<float>> signals;
        for (int i = 0; i < numSources; ++i)
            signals.push_back (randomSignal (511 * numCalls, (unsigned) (40 + i)));

        // Renders the objects for which `include` is true; returns both ears.
        auto run = [&] (auto include) {
            renderer.reset();
            Ears out;
            std::vector<float> l (511), r (511);
            size_t position = 0;
            for (int call = 0; call < numCalls; ++call)
            {
                const int n = calls[(size_t) call % calls.size()];
                const float* sources[numSources];
                bool active[numSources];
                for (int i = 0; i < numSources; ++i)
                {
                    // Every object turns by 0.05 rad per call; object 3 joins at call 7,
                    // object 8 leaves at call 20.
                    renderer.updateSourceHRIR (i, 0.5f * (float) i + 0.05f * (float) call, 0.1f * (float) (i % 3));
                    sources[i] = signals[(size_t) i].data() + position;
                    active[i] = include (i) && ! (i == 3 && call < 7) && ! (i == 8 && call >= 20);
                }
                renderer.renderSourceBuffers (sources, active, n, l.data(), r.data());
                out.append (l.data(), r.data(), n);
                position += (size_t) n;
            }
            return out;
        };

        const Ears mix = run ([] (int) { return true; });
        Ears sum { std::vector<float> (mix.left.size()), std::vector<float> (mix.right.size()) };
        for (int object = 0; object < numSources; ++object)
        {
            const Ears alone = run ([object] (int i) { return i == object; });
            for (size_t j = 0; j < sum.left.size(); ++j)
            {
                sum.left[j] += alone.left[j];
                sum.right[j] += alone.right[j];
            }
        }

        // Float rounding, relative to the mix's peak (the +12 dB shelf and twelve full-scale
        // noises take it well above 1).
        const float peak = std::max (maxAbsDifference (mix.left, std::vector<float> (mix.left.size())),
                                     maxAbsDifference (mix.right, std::vector<float> (mix.right.size())));
        EXPECT_GT (peak, 0.5f);
        EXPECT_LT (maxAbsDifference (mix.left, sum.left), 3.0e-5f * peak);
        EXPECT_LT (maxAbsDifference (mix.right, sum.right), 3.0e-5f * peak);
    }
}

// The renderer's model: each object's input behind an interaural delay ramped per sample to
// the newest direction's, per ear; then the crossfaded convolutions with its responses; then,
// for "Studio Ref", the low shelf. The render of moving and of still objects, one to nine
// partitions per response, equals that model computed in double precision, sample by sample.
TEST (BinauralRendererRender, EqualsTheDelayThenConvolutionThenShelfModel)
{
    struct Case
    {
        int profile;
        int blockSize;
        float turnPerBlock; // radians
    };

    for (const Case c : { Case { BinauralRenderer::customProfile, 512, 0.06f }, Case { 5, 64, 0.03f },
                          Case { 5, 512, 0.0f }, Case { 1, 256, 0.09f } })
    {
        SCOPED_TRACE (testing::Message() << "profile " << c.profile << ", block " << c.blockSize << ", turn "
                                         << c.turnPerBlock);
        // A user's set: the responses of profile 5 without its shelf.
        const int dataProfile = c.profile == BinauralRenderer::customProfile ? 5 : c.profile;
        int size = 0;
        const char* bytes = BinauralRenderer::profileData (dataProfile, size);
        BinauralRenderer renderer;
        renderer.setProcessingSpecs (48000.0, c.blockSize);
        ASSERT_TRUE (renderer.loadProfileFromData (c.profile, bytes, (size_t) size));

        int length = 0, error = 0;
        MYSOFA_EASY* sofa = mysofa_open_data (bytes, size, 48000.0f, &length, &error);
        ASSERT_NE (sofa, nullptr);
        ASSERT_EQ (length, renderer.getFilterLength());

        // Two objects, so the per-ear sums are tested too; the second turns the other way.
        constexpr int objects = 2;
        const int blocks = 12288 / c.blockSize;
        std::vector<float> x[objects] { randomSignal (blocks * c.blockSize, 21),
                                        randomSignal (blocks * c.blockSize, 22) };
        ReferenceEar reference[objects][2];
        for (auto& object : reference)
            for (auto& ear : object)
                ear.fadeLength = renderer.getResponseFadeLength();
        std::vector<double> expected[2] { std::vector<double> (x[0].size()), std::vector<double> (x[0].size()) };

        std::vector<float> l ((size_t) c.blockSize), r ((size_t) c.blockSize);
        const float* sources[numSources] {};
        bool active[numSources] {};
        Ears out;
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = (size_t) (b * c.blockSize);
            for (int i = 0; i < objects; ++i)
            {
                const float azimuth = (i == 0 ? 0.4f : -2.0f) + (i == 0 ? 1.0f : -1.0f) * c.turnPerBlock * (float) b;
                const float elevation = i == 0 ? 0.1f : -0.2f;
                renderer.updateSourceHRIR (i, azimuth, elevation);
                if (b == 0 || c.turnPerBlock > 0.0f)
                {
                    const auto h = alignedResponses (sofa, length, renderer.getNormGain(),
                                                     (float) renderer.getMaxDelay(), azimuth, elevation);
                    for (size_t ear = 0; ear < 2; ++ear)
                        reference[i][ear].setResponse (h.h[ear], h.delay[ear], b == 0);
                }
                for (size_t ear = 0; ear < 2; ++ear)
                    reference[i][ear].render (x[i], start, c.blockSize, expected[ear]);
                sources[i] = x[i].data() + start;
                active[i] = true;
            }
            renderer.renderSourceBuffers (sources, active, c.blockSize, l.data(), r.data());
            out.append (l.data(), r.data(), c.blockSize);
        }
        mysofa_close (sofa);

        if (renderer.hasLowShelf())
            for (auto& ear : expected)
                shelve (ear, renderer.getShelfCoefficients());

        double worst = 0.0, peak = 0.0;
        for (size_t j = 0; j < out.left.size(); ++j)
        {
            worst =
                std::max ({ worst, std::abs (out.left[j] - expected[0][j]), std::abs (out.right[j] - expected[1][j]) });
            peak = std::max ({ peak, std::abs (expected[0][j]), std::abs (expected[1][j]) });
        }
        EXPECT_GT (peak, 0.1);
        EXPECT_LT (worst, 1.0e-6 * peak); // float rounding: -120 dB below the peak
    }
}

TEST (BinauralRendererRender, UpdatesAndRenderingAllocateNothingAfterLoading)
{
    for (int profile : { 1, 5 })
    {
        BinauralRenderer renderer;
        loadOrFail (renderer, profile, 48000.0);

        std::vector<std::vector<float>> signals;
        const float* sources[numSources];
        bool active[numSources];
        for (int i = 0; i < numSources; ++i)
        {
            signals.push_back (randomSignal (2048, (unsigned) i));
            sources[i] = signals.back().data();
            active[i] = true;
        }
        std::vector<float> l (2048), r (2048);

        AllocationCounter allocations;
        for (int block = 0; block < 12; ++block)
        {
            for (int i = 0; i < numSources; ++i)
                renderer.updateSourceHRIR (i, degrees ((float) (block * 7 + i * 30)), degrees ((float) block));
            for (int n : { 512, 1, 300, 2048 }) // a call may exceed the prepared block
                renderer.renderSourceBuffers (sources, active, n, l.data(), r.data());
        }
        renderer.reset();
        EXPECT_EQ (allocations.count(), 0u) << "profile " << profile;
    }
}

//==============================================================================
namespace
{
struct PairRig
{
    static constexpr int blockSize = 512;
    BinauralRendererPair pair;
    std::vector<std::vector<float>> signals;
    const float* sources[numSources] {};
    bool active[numSources] {};
    SourcePosition directions[numSources] {};
    std::vector<float> l = std::vector<float> (blockSize), r = std::vector<float> (blockSize);
    int renderedBlocks = 0; // blocks of the signal rendered so far (HRTF path only)

    PairRig()
    {
        pair.prepare ({ 48000.0, (juce::uint32) blockSize, 2 });
        signals.push_back (randomSignal (64 * blockSize, 21));
        active[0] = true;
        directions[0] = { degrees (60.0f), 0.0f };
    }

    // One audio block; returns whether it took the HRTF path.
    bool runBlock (int profile)
    {
        const bool hrtf = pair.beginBlock (profile);
        if (hrtf)
        {
            sources[0] = signals[0].data() + renderedBlocks * blockSize;
            pair.render (sources, active, directions, active, blockSize, l.data(), r.data());
            ++renderedBlocks;
        }
        return hrtf;
    }

    // Selects a profile the way the processor does: a block records it, the timer loads it.
    bool select (int profile)
    {
        runBlock (profile);
        return pair.loadRequestedProfile();
    }
};
} // namespace

TEST (BinauralRendererPair, FirstMeasuredProfileReplacesTheParametricModelAtOnce)
{
    PairRig rig;
    ASSERT_TRUE (rig.select (0)); // start-up: "Simple" lands in renderer 1
    EXPECT_EQ (rig.pair.getActiveRendererIndex(), 1);
    EXPECT_FALSE (rig.runBlock (0));
    EXPECT_FALSE (rig.pair.loadRequestedProfile()); // nothing new requested

    ASSERT_TRUE (rig.select (5));
    EXPECT_EQ (rig.pair.getActiveRendererIndex(), 0);
    EXPECT_TRUE (rig.runBlock (5));
    EXPECT_FALSE (rig.pair.isSwitching());
    EXPECT_GT (energy (rig.l) + energy (rig.r), 0.0);
}

// The new set's gain rises linearly per sample over the switch's length (eight blocks of 512
// at 48 kHz), the old set's falls alike: the two always sum to 1.
TEST (BinauralRendererPair, SwitchingSetsCrossfadesWithGainsThatSumToOne)
{
    PairRig rig;
    ASSERT_TRUE (rig.select (0));
    ASSERT_TRUE (rig.select (5)); // renderer 0, at once
    for (int i = 0; i < 3; ++i)
        rig.runBlock (5);

    // Stand-alone copies of both sets, fed the same blocks, give the expected outputs.
    BinauralRenderer oldSet, newSet;
    loadOrFail (oldSet, 5, 48000.0);
    loadOrFail (newSet, 1, 48000.0);

    ASSERT_TRUE (rig.select (1)); // renderer 1
    oldSet.updateSourceHRIR (0, rig.directions[0].azimuth, 0.0f);
    newSet.updateSourceHRIR (0, rig.directions[0].azimuth, 0.0f);
    const auto history =
        std::vector<float> (rig.signals[0].begin(), rig.signals[0].begin() + rig.renderedBlocks * PairRig::blockSize);
    renderSource0 (oldSet, history, PairRig::blockSize); // the new renderer saw none of these blocks

    for (int b = 1; b <= 10; ++b)
    {
        const int start = rig.renderedBlocks * PairRig::blockSize;
        const std::vector<float> blockSignal (rig.signals[0].begin() + start,
                                              rig.signals[0].begin() + start + PairRig::blockSize);
        ASSERT_TRUE (rig.runBlock (1));
        const Ears o = renderSource0 (oldSet, blockSignal, PairRig::blockSize);
        const Ears n = renderSource0 (newSet, blockSignal, PairRig::blockSize);

        EXPECT_EQ (rig.pair.isSwitching(), b < 8) << "block " << b;
        if (b < 8)
        {
            rig.pair.beginBlock (3);
            EXPECT_FALSE (rig.pair.loadRequestedProfile()); // the loader waits for the fade
        }

        for (size_t j = 0; j < (size_t) PairRig::blockSize; ++j)
        {
            const float gNew = std::min ((float) ((b - 1) * PairRig::blockSize + (int) j + 1) / 4096.0f, 1.0f);
            ASSERT_NEAR (rig.l[j], o.left[j] * (1.0f - gNew) + n.left[j] * gNew, 1.0e-5f)
                << "block " << b << " sample " << j;
            ASSERT_NEAR (rig.r[j], o.right[j] * (1.0f - gNew) + n.right[j] * gNew, 1.0e-5f)
                << "block " << b << " sample " << j;
        }
        if (b > 8)
        {
            EXPECT_EQ (rig.l, n.left);
            EXPECT_EQ (rig.r, n.right);
        }
    }

    EXPECT_TRUE (rig.select (3));
}

TEST (BinauralRendererPair, LoaderWaitsUntilTheAudioThreadTakesUpAPublication)
{
    PairRig rig;
    ASSERT_TRUE (rig.select (0));
    ASSERT_TRUE (rig.select (5));

    // Renderer 0 is published, but no block has started with it yet: a block that began
    // before may still read renderer 1, so it must not be reloaded.
    rig.pair.prepare ({ 48000.0, (juce::uint32) PairRig::blockSize, 2 }); // marks the profile for reload
    EXPECT_FALSE (rig.pair.loadRequestedProfile());
    EXPECT_EQ (rig.pair.getLoadedProfileMarker(), -1);

    rig.runBlock (5);
    EXPECT_TRUE (rig.pair.loadRequestedProfile());
    EXPECT_EQ (rig.pair.getLoadedProfileMarker(), 5);
}

TEST (BinauralRendererPair, ProfileRequestsAreClampedAndPrepareReloads)
{
    PairRig rig;
    rig.runBlock (42);
    EXPECT_EQ (rig.pair.getRequestedProfile(), BinauralRenderer::customProfile);
    rig.runBlock (-3);
    EXPECT_EQ (rig.pair.getRequestedProfile(), 0);

    ASSERT_TRUE (rig.select (0));
    ASSERT_TRUE (rig.select (3));
    rig.runBlock (3);
    EXPECT_FALSE (rig.pair.loadRequestedProfile());

    rig.pair.prepare ({ 96000.0, 256, 2 });
    ASSERT_TRUE (rig.pair.loadRequestedProfile());
    EXPECT_EQ (rig.pair.getActiveRenderer().getSampleRate(), 96000.0);
    EXPECT_EQ (rig.pair.getActiveRenderer().getLoadedProfile(), 3);
}

// The audio thread's whole share, from the first block a set is published: responses
// installed, moving objects, a renderer switch with both renderers rendering, a soft reset.
TEST (BinauralRendererPair, AllocatesNothingFromTheFirstBlock)
{
    PairRig rig;
    ASSERT_TRUE (rig.select (0));
    rig.pair.beginBlock (5);
    ASSERT_TRUE (rig.pair.loadRequestedProfile());

    for (int i = 0; i < numSources; ++i)
    {
        rig.active[i] = true;
        rig.directions[i] = { degrees (25.0f * (float) i), degrees (5.0f * (float) (i % 4)) };
    }
    for (int i = 1; i < numSources; ++i)
        rig.signals.push_back (randomSignal (64 * PairRig::blockSize, (unsigned) (40 + i)));

    auto runMovingBlock = [&rig] (int profile) {
        for (auto& d : rig.directions)
            d.azimuth += 0.05f;
        const bool hrtf = rig.pair.beginBlock (profile);
        const float* sources[numSources];
        for (int i = 0; i < numSources; ++i)
            sources[i] = rig.signals[(size_t) i].data() + rig.renderedBlocks * PairRig::blockSize;
        if (hrtf)
            rig.pair.render (sources, rig.active, rig.directions, rig.active, PairRig::blockSize, rig.l.data(),
                             rig.r.data());
        ++rig.renderedBlocks;
        return hrtf;
    };

    size_t allocations = 0;
    auto counted = [&allocations] (auto&& step) {
        AllocationCounter counter;
        step();
        allocations += counter.count();
    };

    for (int b = 0; b < 6; ++b)
        counted ([&] { EXPECT_TRUE (runMovingBlock (5)); });

    runMovingBlock (1); // requests the modelled set, which the timer loads (not counted)
    ASSERT_TRUE (rig.pair.loadRequestedProfile());
    for (int b = 0; b < 12; ++b)
    {
        counted ([&] { runMovingBlock (1); });
        EXPECT_EQ (rig.pair.isSwitching(), (b + 1) * PairRig::blockSize < rig.pair.getSwitchLength()) << "block " << b;
    }

    counted ([&] {
        rig.pair.resetActive();
        runMovingBlock (1);
    });
    EXPECT_EQ (allocations, 0u);
}

TEST (BinauralRendererPair, ResetClearsTheActiveRenderer)
{
    PairRig rig;
    ASSERT_TRUE (rig.select (0));
    ASSERT_TRUE (rig.select (2));
    ASSERT_TRUE (rig.runBlock (2));
    EXPECT_TRUE (rig.pair.getActiveRenderer().isSourceSet (0));

    rig.pair.resetActive();
    EXPECT_FALSE (rig.pair.getActiveRenderer().isSourceSet (0));
}

// Hosts prepare on threads of their own while the timer loads: a host thread prepares at
// changing rates and block sizes and renders a few blocks each time, while another thread
// runs the loader every 0.2 ms. Neither waits on the other's good timing; afterwards the
// published renderer holds the last requested set at the last prepared specs.
TEST (BinauralRendererPair, PreparingWhileTheTimerLoadsIsSafe)
{
    struct Host
    {
        BinauralRendererPair& pair;
        std::vector<float> signal = randomSignal (2048, 31);
        const float* sources[numSources] {};
        bool active[numSources] {};
        SourcePosition directions[numSources] {};
        std::vector<float> l = std::vector<float> (2048), r = std::vector<float> (2048);

        explicit Host (BinauralRendererPair& p) : pair (p)
        {
            for (int i = 0; i < numSources; ++i)
            {
                sources[i] = signal.data();
                active[i] = true;
                directions[i] = { degrees (30.0f * (float) i), 0.0f };
            }
        }

        void runBlock (int profile, int block)
        {
            if (pair.beginBlock (profile))
                pair.render (sources, active, directions, active, block, l.data(), r.data());
        }
    };

    BinauralRendererPair pair;
    Host host (pair);
    std::atomic<bool> hostDone { false };

    std::thread hostThread ([&] {
        for (int round = 0; round < 24; ++round)
        {
            const int block = round % 3 == 0 ? 64 : round % 3 == 1 ? 512 : 256;
            pair.prepare ({ round % 2 == 0 ? 48000.0 : 44100.0, (juce::uint32) block, 2 });
            for (int b = 0; b < 6; ++b)
                host.runBlock (2 + round % 2, block);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        pair.prepare ({ 48000.0, 512, 2 });
        hostDone = true;
    });

    // A timer far faster than the processor's 16 ms.
    while (! hostDone)
    {
        pair.loadRequestedProfile();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    hostThread.join();

    // Prepared for the last time: the next ticks publish the request at the last specs.
    for (int tick = 0; tick < 20; ++tick)
    {
        host.runBlock (3, 512);
        pair.loadRequestedProfile();
    }
    host.runBlock (3, 512);
    EXPECT_EQ (pair.getLoadedProfileMarker(), 3);
    const auto& renderer = pair.getActiveRenderer();
    EXPECT_EQ (renderer.getLoadedProfile(), 3);
    EXPECT_EQ (renderer.getSampleRate(), 48000.0);
    EXPECT_EQ (renderer.getBlockSize(), 512);
}
