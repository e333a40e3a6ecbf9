/*
 * Drives SpeakerMixer::render through a fixture holding per-object signals, active flags and the
 * previous and current gain tables, then inspects the channel outputs. The tests check that each
 * speaker lands on its own channel, that gains ramp linearly over a block, and that inactive
 * objects and channels beyond the host's count or the sixteenth stay silent. They also check that
 * the LFE carries the 120 Hz low-passed object sum at about -10 dB.
 */
#include "SpatialTestSupport.h"

#include "spatial/SpeakerMixer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace spatialtest;

namespace
{
constexpr int numObjects = ObjectBlock::numObjects;

struct MixerFixture
{
    SpeakerMixer mixer;
    // Empty signals reach the mixer as null pointers, so only objects given a signal through
    // setObject carry audio.
    std::vector<std::vector<float>> signals = std::vector<std::vector<float>> (numObjects);
    bool active[numObjects] {};
    // For each object, the mixer ramps each speaker's gain from prevGains to curGains over the
    // block. The fixture never copies one into the other, so every render starts from the same
    // values.
    std::array<SpeakerMixer::Gains, numObjects> prevGains {}, curGains {};
    std::vector<std::vector<float>> out;

    explicit MixerFixture (double rate = 48000.0) { mixer.prepare ({ rate, 512, 16 }); }

    void setObject (int i, std::vector<float> signal)
    {
        signals[(size_t) i] = std::move (signal);
        active[i] = true;
    }

    // Renders numSamples into `channels` fresh outputs.
    void render (const SpeakerLayout& layout, int channels, int numSamples)
    {
        out.assign ((size_t) channels, std::vector<float> ((size_t) numSamples, 0.0f));
        std::vector<float*> outPtrs;
        for (auto& c : out)
            outPtrs.push_back (c.data());
        const float* sig[numObjects] {};
        for (int i = 0; i < numObjects; ++i)
            sig[i] = signals[(size_t) i].empty() ? nullptr : signals[(size_t) i].data();
        mixer.render ({ sig, active, numSamples }, prevGains.data(), curGains.data(), layout, outPtrs.data(), channels);
    }

    // from lets a test skip the start of the output, before the low-pass filter settles.
    float peak (int channel, int from = 0) const
    {
        float p = 0.0f;
        for (size_t j = (size_t) from; j < out[(size_t) channel].size(); ++j)
            p = std::max (p, std::abs (out[(size_t) channel][j]));
        return p;
    }
};

std::vector<float> constant (int n, float v)
{
    return std::vector<float> ((size_t) n, v);
}

std::vector<float> sine (int n, double hz, double rate)
{
    std::vector<float> s ((size_t) n);
    for (int j = 0; j < n; ++j)
        s[(size_t) j] = (float) std::sin (2.0 * M_PI * hz * j / rate);
    return s;
}
} // namespace

TEST (SpeakerMixer, EachSpeakerFeedsItsChannel)
{
    for (auto format : speakerFormats())
    {
        SCOPED_TRACE (outputFormatInfo ((int) format).displayName);
        const auto layout = LayoutBuilder::speakerLayout (format);
        for (int s = 0; s < layout.numSpeakers; ++s)
        {
            MixerFixture f;
            f.setObject (2, constant (64, 1.0f));
            // Only speaker s gets unit gain, held for the whole block, so its channel must peak at
            // exactly 1 and every other speaker channel must stay at 0.
            f.prevGains[2][(size_t) s] = f.curGains[2][(size_t) s] = 1.0f;
            f.render (layout, layout.numChannels, 64);
            for (int ch = 0; ch < layout.numChannels; ++ch)
            {
                // The LFE carries the low-passed sum of the objects whatever their gains, so it is
                // not silent here.
                if (ch == layout.lfeChannel)
                    continue;
                EXPECT_FLOAT_EQ (f.peak (ch), ch == layout.speakers[(size_t) s].channel ? 1.0f : 0.0f)
                    << "channel " << ch;
            }
        }
    }
}

TEST (SpeakerMixer, GainsRampAcrossTheBlock)
{
    const auto layout = LayoutBuilder::speakerLayout (OutputFormat::surround50);
    MixerFixture f;
    f.setObject (0, constant (100, 2.0f));
    f.prevGains[0][3] = 0.0f;
    f.curGains[0][3] = 0.8f;
    f.setObject (1, constant (100, 1.0f));
    f.prevGains[1][3] = f.curGains[1][3] = 0.25f;
    f.render (layout, 5, 100);
    for (int j = 0; j < 100; ++j)
    {
        // t reaches 1 on the last sample, so the ramp ends on curGains. At j = 99 the output is 2
        // x 0.8 + 0.25 = 1.85; at j = 0 only object 1's steady 0.25 remains.
        const float t = (float) j / 99.0f;
        EXPECT_NEAR (f.out[3][(size_t) j], 2.0f * (0.8f * t) + 0.25f, 1e-5f);
    }

    // A one-sample block uses the previous values.
    f.render (layout, 5, 1);
    // Object 0 adds 2 x 0 and object 1 adds 0.25.
    EXPECT_NEAR (f.out[3][0], 0.25f, 1e-7f);
}

TEST (SpeakerMixer, InactiveObjectsAndMissingChannelsAreSkipped)
{
    const auto layout = LayoutBuilder::speakerLayout (OutputFormat::surround51);
    MixerFixture f;
    f.setObject (0, constant (32, 1.0f));
    f.active[0] = false;
    f.curGains[0].fill (1.0f);
    f.prevGains[0].fill (1.0f);
    f.render (layout, 6, 32);
    for (int ch = 0; ch < 6; ++ch)
        EXPECT_EQ (f.peak (ch), 0.0f);

    // Host with three channels: the surrounds (4, 5) and the LFE (3) are not written.
    f.active[0] = true;
    f.render (layout, 3, 32);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_FLOAT_EQ (f.peak (ch), 1.0f);
}

TEST (SpeakerMixer, AtMostSixteenChannelsAreAddressed)
{
    SpeakerLayout layout;
    layout.numSpeakers = 2;
    layout.speakers[0].channel = 3;
    layout.speakers[1].channel = 16;
    layout.lfeChannel = 17;
    MixerFixture f;
    f.setObject (0, constant (16, 1.0f));
    f.prevGains[0].fill (1.0f);
    f.curGains[0].fill (1.0f);
    f.render (layout, 20, 16);
    EXPECT_FLOAT_EQ (f.peak (3), 1.0f);
    // Index 16, the seventeenth channel, and the LFE at 17 lie beyond the sixteen the mixer
    // addresses, although the host offers twenty.
    EXPECT_EQ (f.peak (16), 0.0f);
    EXPECT_EQ (f.peak (17), 0.0f);
}

TEST (SpeakerMixer, LfeCarriesTheLowPassedSumAtMinusTenDecibels)
{
    const auto layout = LayoutBuilder::speakerLayout (OutputFormat::atmos714);
    MixerFixture f;
    // Two objects at DC, no spatial gains: the LFE settles at 0.316 x (0.5 + 0.25).
    f.setObject (0, constant (48000, 0.5f));
    f.setObject (4, constant (48000, 0.25f));
    f.render (layout, 12, 48000);
    // 0.316 is about -10 dB. One second of DC lets the low-pass settle at 0.316 x 0.75 = 0.237,
    // and the zero gains keep the speaker channels silent.
    EXPECT_NEAR (f.out[3].back(), 0.316f * 0.75f, 1e-5f);
    EXPECT_EQ (f.peak (0), 0.0f);
}

TEST (SpeakerMixer, LfeCutoffIs120Hz)
{
    struct Case
    {
        double hz;
        float expected; // amplitude relative to 0.316
        float tolerance;
    };
    // Expected: full level well below the cutoff, -3 dB (0.707) at 120 Hz and -40 dB (0.01) a
    // decade above. The two rates check that the cutoff does not move with the sample rate.
    const Case cases[] = { { 20.0, 1.0f, 0.01f }, { 120.0, 0.70710677f, 0.01f }, { 1200.0, 0.01f, 0.002f } };
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            MixerFixture f (rate);
            const int n = (int) rate;
            f.setObject (0, sine (n, c.hz, rate));
            f.render (LayoutBuilder::speakerLayout (OutputFormat::surround51), 6, n);
            // Each sine lasts one second, and its peak is taken over the second half, after the
            // filter's onset.
            EXPECT_NEAR (f.peak (3, n / 2) / 0.316f, c.expected, c.tolerance) << c.hz << " Hz at " << rate;
        }
}

TEST (SpeakerMixer, HollowfieldLfeIsTheLastChannel)
{
    const auto layout = LayoutBuilder::speakerLayout (OutputFormat::hollowfield131);
    MixerFixture f;
    f.setObject (0, constant (48000, 1.0f));
    f.render (layout, 14, 48000);
    // Channel 13, the last of fourteen, is the LFE, and a constant 1 settles there at 0.316.
    EXPECT_NEAR (f.out[13].back(), 0.316f, 1e-5f);
}
