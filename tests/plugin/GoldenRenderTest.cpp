#include "GoldenRenderFile.h"
#include "ProcessorTestUtils.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

// Golden renders: short scenes through the whole processor, every output channel compared
// sample by sample with the render stored under tests/golden. They pin the sound of every
// render branch while code moves or gets faster.
namespace
{
// Largest accepted |rendered - stored| per output family (full scale 1.0).
namespace tolerance
{
constexpr float parametricBinaural = 1.0e-6f;
// The measured set's long convolutions, followed by its +12 dB shelf, come out up to about
// 2e-5 apart whenever their float arithmetic is reordered (other FFT plans or partitions).
constexpr float hrtfBinaural = 3.0e-5f;
constexpr float stereo = 1.0e-6f;
constexpr float speakers = 1.0e-6f;
constexpr float ambisonic = 1.0e-6f;
// Scenes with transposed objects: the vocoder's transforms run on FFTW's vector kernels and
// its phases through polynomials (FastTrig), which round differently from the libm and
// in-place transforms of the stored renders (up to 2.6e-6 measured, the same on the AVX2 and
// the baseline build).
constexpr float pitchShifted = 1.0e-5f;

// Any family, against renders stored on a machine whose FFTW picks other codelets (AVX or
// not): the measured HRTF set's long convolutions then differ by up to about 2e-5.
constexpr float otherFftCodelets = 5.0e-5f;
} // namespace tolerance

constexpr double sampleRate = 48000.0;

using Set = juce::AudioChannelSet;

// The processor of one scene, under a temporary HOME so no user preset is read.
struct SceneRig
{
    TemporaryHome home;
    CorvaneProcessor processor;

    void set (const juce::String& id, float value) { testutils::setParameter (processor, id, value); }
    void setObject (int object, const char* name, float value) { set (ParamIDs::objectParam (object, name), value); }

    // A trajectory (TrajectoryShapes shape) at `speed` cycles per second, with Doppler.
    void move (int object, int shape, float speed, float doppler)
    {
        setObject (object, ParamIDs::trajectoryShape, (float) shape);
        setObject (object, ParamIDs::trajectorySpeed, speed);
        setObject (object, ParamIDs::dopplerAmount, doppler);
    }
};

// The samples one block covers; scenes change settings at given samples through it.
struct BlockSpan
{
    int start, length;

    bool contains (int sample) const { return sample >= start && sample < start + length; }
};

struct Scene
{
    const char* name;
    float tolerance;
    int format;    // output format id
    int algorithm; // stored index of the panner or stereo encoding, as --algorithm takes it
    int hrtfProfile;
    Set (*bus)();                  // the host's output bus
    int length;                    // samples rendered
    std::vector<int> blocks;       // block sizes, repeated to the end
    float delayMs;                 // base delay: all twelve echoes fall inside the render
    void (*configure) (SceneRig&); // settings before prepareToPlay
    void (*beforeBlock) (SceneRig&, BlockSpan) = nullptr;
};

void PrintTo (const Scene& scene, std::ostream* os)
{
    *os << scene.name;
}

// Sixth order: JUCE names Ambisonic channels up to number 35; the rest are discrete.
Set sixthOrderBus()
{
    juce::Array<Set::ChannelType> types;
    for (int acn = 0; acn < 49; ++acn)
        types.add ((Set::ChannelType) (acn < 4        ? Set::ambisonicACN0 + acn
                                           : acn < 36 ? Set::ambisonicACN4 + acn - 4
                                                      : Set::discreteChannel0 + acn));
    return Set::channelSetWithChannels (types);
}

// Every object somewhere else, at its own distance: azimuth, elevation (degrees), 0..1.
struct Placement
{
    float azimuth, elevation, distance;
};
constexpr Placement placements[ParamIDs::numObjects] = {
    { -45.0f, 0.0f, 0.15f }, { 45.0f, 15.0f, 0.25f },  { -135.0f, -10.0f, 0.4f }, { 135.0f, 30.0f, 0.55f },
    { 0.0f, 0.0f, 0.7f },    { 90.0f, 45.0f, 0.85f },  { -90.0f, -20.0f, 0.2f },  { 180.0f, 10.0f, 0.35f },
    { -30.0f, 60.0f, 0.5f }, { 30.0f, -30.0f, 0.65f }, { -60.0f, 0.0f, 0.8f },    { 60.0f, 20.0f, 0.95f },
};

void applyCommonSettings (const Scene& scene, SceneRig& rig)
{
    auto& p = rig.processor;
    p.getSession().setOutputFormat (scene.format);
    p.getSession().setAlgorithm (RenderAlgorithm::fromStoredIndex (scene.algorithm));
    p.getSession().setHrtfProfile (scene.hrtfProfile);
    rig.set (ParamIDs::delayTime, scene.delayMs);
    rig.set (ParamIDs::feedback, 0.5f);
    rig.set (ParamIDs::dryWet, 1.0f);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        rig.setObject (i, ParamIDs::enabled, 1.0f);
        rig.setObject (i, ParamIDs::azimuth, placements[i].azimuth);
        rig.setObject (i, ParamIDs::elevation, placements[i].elevation);
        rig.setObject (i, ParamIDs::distance, placements[i].distance);
    }
}

// Two decaying noise bursts (at the start and half way) and a click, different on each side.
// Plain float arithmetic only, so the input is the same on every machine.
juce::AudioBuffer<float> makeInput (int length)
{
    constexpr int burstLength = 1500;
    juce::AudioBuffer<float> input (2, length);
    input.clear();

    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = input.getWritePointer (ch);
        std::uint32_t state = ch == 0 ? 0x2545f491u : 0x9e3779b9u;
        for (const int start : { 0, length / 2 })
        {
            float envelope = 0.6f;
            for (int n = start; n < std::min (length, start + burstLength); ++n)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                x[n] = envelope * ((float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f);
                envelope *= 0.997f;
            }
        }
        x[ch == 0 ? 700 : 900] += 0.6f;
    }
    return input;
}

// Prepares the scene's processor and runs it block by block; returns the output bus.
juce::AudioBuffer<float> render (const Scene& scene, SceneRig& rig)
{
    auto& p = rig.processor;
    applyCommonSettings (scene, rig);
    scene.configure (rig);

    const int maxBlock = *std::max_element (scene.blocks.begin(), scene.blocks.end());
    if (! testutils::configure (p, juce::AudioChannelSet::stereo(), scene.bus(), sampleRate, maxBlock))
        return {};

    const auto input = makeInput (scene.length);
    const int outChannels = p.getTotalNumOutputChannels();
    juce::AudioBuffer<float> output (outChannels, scene.length);
    juce::AudioBuffer<float> block (std::max (2, outChannels), maxBlock);
    juce::MidiBuffer midi;

    for (int start = 0, index = 0; start < scene.length; ++index)
    {
        const int n = std::min (scene.blocks[(size_t) index % scene.blocks.size()], scene.length - start);
        if (scene.beforeBlock != nullptr)
            scene.beforeBlock (rig, { start, n });

        // The timer runs between blocks, as corvane-render runs it; it loads requested HRTF sets.
        p.timerCallback();

        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        p.processBlock (block, midi);
        for (int ch = 0; ch < outChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
        start += n;
    }
    return output;
}

// Block sizes: one size throughout, or a repeated pattern.
std::vector<int> every (int blockSize)
{
    return { blockSize };
}
const std::vector<int> irregularBlocks { 37, 511, 1, 128 };
const std::vector<int> automationBlocks { 100, 300, 17 };

Set firstOrderBus()
{
    return Set::ambisonic (1);
}

// Name, tolerance, output format, algorithm, HRTF profile, output bus, length, blocks, base
// delay, settings; some scenes also change settings before given blocks.
const std::vector<Scene> scenes = {
    { "BinauralSimple", tolerance::parametricBinaural, 0, 1, 0, Set::stereo, 12288, every (512), 10.0f,
      [] (SceneRig& r) {
          r.set (ParamIDs::dryWet, 0.7f);
          r.set (ParamIDs::outputGain, -3.0f);
      } },
    // Mono input mode, objects on single input channels, two of them moving.
    { "BinauralSimpleMonoInputMoving", tolerance::parametricBinaural, 0, 1, 0, Set::stereo, 12288, irregularBlocks,
      10.0f,
      [] (SceneRig& r) {
          r.processor.getSession().setInputFormat (0);
          for (int i = 0; i < 8; ++i)
              r.setObject (i, ParamIDs::inputChannel, i < 4 ? 1.0f : 2.0f);
          r.move (0, TrajectoryShapes::circle, 2.0f, 0.5f);
          r.move (5, TrajectoryShapes::figure8, 3.0f, 1.0f);
      } },
    // Modelled set, most objects moving, a soft reset (the preset-load clear) in the middle.
    { "HrtfModelledMovingSoftReset", tolerance::hrtfBinaural, 0, 1, 1, Set::stereo, 12288, every (512), 10.0f,
      [] (SceneRig& r) {
          r.set (ParamIDs::feedback, 0.7f);
          const int shapes[] = { TrajectoryShapes::circle, TrajectoryShapes::helix,  TrajectoryShapes::orbit,
                                 TrajectoryShapes::bounce, TrajectoryShapes::spiral, TrajectoryShapes::triangle };
          for (int i = 0; i < 6; ++i)
              r.move (i * 2, shapes[i], 1.0f + 0.5f * (float) i, 0.3f + 0.1f * (float) i);
      },
      [] (SceneRig& r, BlockSpan span) {
          if (span.contains (4000))
              r.processor.requestSoftReset();
      } },
    // Measured set: still objects but two, pitch-shifted objects. The measured set's
    // tolerance is the wider one and covers the vocoder's rounding too.
    { "HrtfMeasuredPitch", std::max (tolerance::hrtfBinaural, tolerance::pitchShifted), 0, 1, 5, Set::stereo, 12288,
      every (64), 10.0f,
      [] (SceneRig& r) {
          r.move (3, TrajectoryShapes::cross, 2.0f, 0.5f);
          r.move (9, TrajectoryShapes::heart, 1.5f, 0.0f);
          r.setObject (2, ParamIDs::pitchShift, 5.0f);
          r.setObject (7, ParamIDs::pitchShift, -5.0f);
      } },
    // A profile switch half way: the renderers crossfade for about 85 ms.
    { "HrtfProfileSwitch", tolerance::hrtfBinaural, 0, 1, 2, Set::stereo, 12288, every (256), 10.0f, [] (SceneRig&) {},
      [] (SceneRig& r, BlockSpan span) {
          if (span.contains (6144))
              r.processor.getSession().setHrtfProfile (5);
      } },
    { "StereoEqualPowerFiltersAir", tolerance::stereo, 1, 7, 0, Set::stereo, 12288, every (512), 10.0f,
      [] (SceneRig& r) {
          r.set (ParamIDs::feedback, 0.7f);
          r.set (ParamIDs::filterEnabled, 1.0f);
          r.set (ParamIDs::filterHP, 200.0f);
          r.set (ParamIDs::filterHPQ, 2.0f);
          r.set (ParamIDs::filterLP, 3000.0f);
          r.set (ParamIDs::filterLPQ, 0.9f);
          r.set (ParamIDs::airAbsorption, 1.0f);
      } },
    { "StereoMsPitchDoppler", tolerance::pitchShifted, 1, 10, 0, Set::stereo, 12288, irregularBlocks, 10.0f,
      [] (SceneRig& r) {
          const float shifts[] = { 5.0f, -5.0f, 12.0f, -12.0f, 7.0f, 0.0f, 3.0f, -3.0f, 0.0f, 1.0f, -7.0f, 0.0f };
          for (int i = 0; i < ParamIDs::numObjects; ++i)
              r.setObject (i, ParamIDs::pitchShift, shifts[i]);
          r.move (1, TrajectoryShapes::line, 2.0f, 1.0f);
          r.move (4, TrajectoryShapes::square, 3.0f, 0.7f);
      } },
    // Automation while running: base delay, feedback, gains, an object off and on again
    // (the feedback tap follows the highest active object) and another encoding.
    { "StereoAutomation", tolerance::stereo, 1, 9, 0, Set::stereo, 12288, automationBlocks, 10.0f, [] (SceneRig&) {},
      [] (SceneRig& r, BlockSpan span) {
          if (span.contains (3000))
              r.set (ParamIDs::delayTime, 14.0f);
          if (span.contains (4000))
          {
              r.setObject (11, ParamIDs::enabled, 0.0f);
              r.set (ParamIDs::feedback, 0.2f);
          }
          if (span.contains (6000))
          {
              r.set (ParamIDs::dryWet, 0.4f);
              r.set (ParamIDs::outputGain, 4.0f);
              r.set (ParamIDs::inputGain, -6.0f);
          }
          if (span.contains (7000))
              r.processor.getSession().setAlgorithm (StereoEncoding::blumlein);
          if (span.contains (8000))
              r.setObject (11, ParamIDs::enabled, 1.0f);
      } },
    { "Surround51Wobble", tolerance::speakers, 4, 1, 0, Set::create5point1, 8192, every (512), 5.0f,
      [] (SceneRig& r) {
          r.set (ParamIDs::wobbleEnabled, 1.0f);
          r.set (ParamIDs::wobbleAmount, 60.0f);
          r.set (ParamIDs::wobbleMorph, 40.0f);
          r.set (ParamIDs::dryWet, 0.5f);
          r.set (ParamIDs::outputGain, 2.0f);
      } },
    { "Atmos714VbapMoving", tolerance::speakers, 12, 5, 0, Set::create7point1point4, 6144, every (64), 5.0f,
      [] (SceneRig& r) {
          r.move (0, TrajectoryShapes::helix, 3.0f, 0.5f);
          r.move (5, TrajectoryShapes::orbit, 2.0f, 0.5f);
          r.move (8, TrajectoryShapes::circle, 4.0f, 1.0f);
      } },
    { "Atmos714MdapFilters", tolerance::speakers, 12, 4, 0, Set::create7point1point4, 6144, irregularBlocks, 5.0f,
      [] (SceneRig& r) {
          r.set (ParamIDs::filterEnabled, 1.0f);
          r.set (ParamIDs::filterHP, 120.0f);
          r.set (ParamIDs::filterLP, 8000.0f);
      } },
    { "QuadAmbisonicDecoding", tolerance::speakers, 2, 0, 0, Set::quadraphonic, 8192, every (512), 5.0f,
      [] (SceneRig&) {} },
    // Every loudspeaker panner in turn, switched while running.
    { "QuadPannerCycle", tolerance::speakers, 2, 1, 0, Set::quadraphonic, 8192, every (128), 5.0f, [] (SceneRig&) {},
      [] (SceneRig& r, BlockSpan span) {
          r.processor.getSession().setAlgorithm ((Panner) (1 + (span.start / 1024) % 6));
      } },
    { "Ambisonic1Feedback", tolerance::ambisonic, 17, 1, 0, firstOrderBus, 12288, every (512), 10.0f,
      [] (SceneRig& r) {
          r.set (ParamIDs::feedback, 0.7f);
          r.set (ParamIDs::dryWet, 0.6f);
      } },
    // Near-field filters follow objects whose distance changes.
    { "Ambisonic6Moving", tolerance::ambisonic, 22, 1, 0, sixthOrderBus, 4608, irregularBlocks, 3.0f,
      [] (SceneRig& r) {
          r.move (2, TrajectoryShapes::bounce, 3.0f, 0.5f);
          r.move (6, TrajectoryShapes::line, 4.0f, 1.0f);
          r.move (10, TrajectoryShapes::spiral, 2.0f, 0.5f);
      } },
};

bool updateRequested()
{
    return juce::SystemStats::getEnvironmentVariable ("CORVANE_UPDATE_GOLDEN", {}) == "1";
}

juce::File storedRenderFile (const Scene& scene)
{
    return juce::File (CORVANE_GOLDEN_DIR).getChildFile (juce::String (scene.name) + ".f32.gz");
}
} // namespace

class GoldenRender : public ::testing::TestWithParam<Scene>
{
};

TEST_P (GoldenRender, MatchesTheStoredRender)
{
    const auto& scene = GetParam();
    SceneRig rig;
    const auto rendered = render (scene, rig);
    ASSERT_GT (rendered.getNumChannels(), 0) << "the output bus was refused";
    const auto file = storedRenderFile (scene);

    const bool withAvx = juce::SystemStats::hasAVX();

    if (updateRequested())
    {
        ASSERT_TRUE (GoldenRenderFile::write (file, { rendered, withAvx })) << file.getFullPathName();
        return;
    }

    const auto stored = GoldenRenderFile::read (file);
    ASSERT_TRUE (stored.has_value()) << "no readable stored render " << file.getFullPathName()
                                     << "; CORVANE_UPDATE_GOLDEN=1 writes it";
    ASSERT_EQ (rendered.getNumChannels(), stored->audio.getNumChannels());
    ASSERT_EQ (rendered.getNumSamples(), stored->audio.getNumSamples());

    const float limit =
        stored->withAvx == withAvx ? scene.tolerance : std::max (scene.tolerance, tolerance::otherFftCodelets);
    for (const auto& m : GoldenRenderFile::compare (rendered, stored->audio, limit))
        ADD_FAILURE() << scene.name << ", channel " << m.channel << ": " << m.samplesOver
                      << " samples differ by more than " << juce::String (limit, 2, true) << "; first at sample "
                      << m.firstSample << " (rendered " << m.rendered << ", stored " << m.stored << "), max abs error "
                      << juce::String (m.maxError, 2, true) << " at sample " << m.maxErrorSample;
}

INSTANTIATE_TEST_SUITE_P (Scenes, GoldenRender, ::testing::ValuesIn (scenes),
                          [] (const ::testing::TestParamInfo<Scene>& p) { return std::string (p.param.name); });

TEST (GoldenRenderFile, WritesAndReadsBackEveryBit)
{
    const juce::TemporaryFile folder;
    const auto file = folder.getFile().getChildFile ("Scene.f32.gz");
    juce::AudioBuffer<float> audio (3, 1000);
    for (int ch = 0; ch < 3; ++ch)
        for (int n = 0; n < 1000; ++n)
            audio.setSample (ch, n, std::ldexp ((float) ((n * 7919 + ch * 104729) % 2001 - 1000), -(n % 140)));

    for (const bool withAvx : { false, true })
    {
        ASSERT_TRUE (GoldenRenderFile::write (file, { audio, withAvx }));
        EXPECT_TRUE (file.withFileExtension ("").withFileExtension ("txt").existsAsFile());
        const auto back = GoldenRenderFile::read (file);
        ASSERT_TRUE (back.has_value());
        EXPECT_EQ (back->withAvx, withAvx);
        ASSERT_EQ (back->audio.getNumChannels(), 3);
        ASSERT_EQ (back->audio.getNumSamples(), 1000);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ (std::memcmp (back->audio.getReadPointer (ch), audio.getReadPointer (ch), 1000 * sizeof (float)),
                       0);
    }

    // A cut-off file and a missing one read as nothing.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    EXPECT_FALSE (GoldenRenderFile::read (file).has_value());
    EXPECT_FALSE (GoldenRenderFile::read (folder.getFile().getChildFile ("Missing.f32.gz")).has_value());
    folder.getFile().deleteRecursively();
}

TEST (GoldenRenderFile, ComparisonReportsFirstAndLargestErrorPerChannel)
{
    struct Change
    {
        int channel, sample;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Change> changes;
        int samplesOver, firstSample, maxErrorSample; // on the changed channel; 0 over: no mismatch
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = { { "within the tolerance", { { 1, 40, 0.9e-6f } }, 0, 0, 0 },
                           { "two over", { { 1, 40, 2.0e-6f }, { 1, 60, -5.0e-6f }, { 1, 70, 0.5e-6f } }, 2, 40, 60 },
                           { "a NaN", { { 0, 99, nan } }, 1, 99, 99 } };

    const juce::AudioBuffer<float> stored = [] {
        juce::AudioBuffer<float> b (2, 100);
        b.clear();
        return b;
    }();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto rendered = stored;
        for (const auto& change : c.changes)
            rendered.setSample (change.channel, change.sample, change.value);

        const auto mismatches = GoldenRenderFile::compare (rendered, stored, 1.0e-6f);
        ASSERT_EQ (mismatches.size(), c.samplesOver > 0 ? 1u : 0u);
        if (c.samplesOver == 0)
            continue;
        const auto& m = mismatches.front();
        EXPECT_EQ (m.channel, c.changes.front().channel);
        EXPECT_EQ (m.samplesOver, c.samplesOver);
        EXPECT_EQ (m.firstSample, c.firstSample);
        EXPECT_EQ (m.maxErrorSample, c.maxErrorSample);
    }
}
