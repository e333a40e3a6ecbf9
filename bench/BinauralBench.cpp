#include "BenchUtils.h"

#include "spatial/BinauralRendererPair.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int numSources = BinauralRenderer::numSources;
const std::vector<int64_t> blockSizes { 64, 512, 2048 };

// Twelve enabled, active sources of noise-like content. Moving ones turn by 0.05 rad per
// 512 samples, well past the response-update threshold, so at blocks of 512 every block
// fetches 24 new responses and every convolver is crossfading.
struct Sources
{
    int blockSize;
    std::vector<std::vector<float>> data;
    const float* pointers[numSources] {};
    bool active[numSources] {};
    SourcePosition directions[numSources] {};
    std::vector<float> outL, outR;

    explicit Sources (int block) :
        blockSize (block),
        data (numSources, std::vector<float> ((size_t) block)),
        outL ((size_t) block),
        outR ((size_t) block)
    {
        for (int i = 0; i < numSources; ++i)
        {
            for (int j = 0; j < blockSize; ++j)
                data[(size_t) i][(size_t) j] = std::sin (0.013f * (float) ((i + 1) * j)) * 0.25f;
            pointers[i] = data[(size_t) i].data();
            active[i] = true;
            directions[i] = { (float) i * 0.5f, 0.1f * (float) (i % 3) };
        }
    }

    void render (BinauralRendererPair& pair, bool moving)
    {
        if (moving)
            for (auto& d : directions)
                d.azimuth =
                    std::remainder (d.azimuth + 0.05f * (float) blockSize / 512.0f, juce::MathConstants<float>::twoPi);
        pair.render (pointers, active, directions, active, blockSize, outL.data(), outR.data());
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }
};

// Loads `profile` the way the processor does: a block records the request, the timer loads it.
void select (BinauralRendererPair& pair, int profile)
{
    pair.beginBlock (profile);
    pair.loadRequestedProfile();
}

// The renderer pair alone. range(0): profile; range(1): 1 = every object moves, 0 = all
// stand still; range(2): block size.
void BM_BinauralRenderer (benchmark::State& state)
{
    const int profile = (int) state.range (0);
    const bool moving = state.range (1) != 0;
    const int blockSize = (int) state.range (2);
    BinauralRendererPair pair;
    pair.prepare ({ benchutils::sampleRate, (juce::uint32) blockSize, 2 });
    select (pair, 0);
    select (pair, profile); // lands in the renderer the audio thread used last: no switch

    Sources sources (blockSize);
    for (auto _ : state)
    {
        pair.beginBlock (profile);
        sources.render (pair, moving);
    }
    benchutils::reportRealtime (state, blockSize);
}
BENCHMARK (BM_BinauralRenderer)
    ->ArgsProduct ({ { 1, 5 }, { 1, 0 }, blockSizes })
    ->ArgNames ({ "profile", "moving", "block" })
    ->Unit (benchmark::kMicrosecond);

// Every block runs inside a renderer switch between two sets, so the old renderer renders
// too; the loads between switches are not timed. range(0): block size.
void BM_BinauralRendererDuringSwitch (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    BinauralRendererPair pair;
    pair.prepare ({ benchutils::sampleRate, (juce::uint32) blockSize, 2 });
    select (pair, 0);
    select (pair, 5);
    int profile = 5;

    Sources sources (blockSize);
    for (auto _ : state)
    {
        if (! pair.isSwitching())
        {
            state.PauseTiming();
            profile = profile == 5 ? 1 : 5;
            select (pair, profile);
            state.ResumeTiming();
        }
        pair.beginBlock (profile);
        sources.render (pair, true);
    }
    benchutils::reportRealtime (state, blockSize);
}
// Loading the measured set takes about 0.4 s, so the count of switches is fixed: 24 whole
// switches at each block size.
int switchBlocksTimed (int blockSize)
{
    const int switchLength = (int) std::lround (BinauralRendererPair::switchFadeMs * 0.001 * benchutils::sampleRate);
    return 24 * ((switchLength + blockSize - 1) / blockSize);
}

// Registers a switch benchmark once per block size, each timing its own count of blocks.
template <typename Function>
bool registerSwitchBenchmark (const char* name, Function function)
{
    for (const auto block : blockSizes)
        benchmark::RegisterBenchmark (name, function)
            ->Arg (block)
            ->ArgNames ({ "block" })
            ->Iterations (switchBlocksTimed ((int) block))
            ->Unit (benchmark::kMicrosecond);
    return true;
}

const bool rendererSwitchRegistered =
    registerSwitchBenchmark ("BM_BinauralRendererDuringSwitch", BM_BinauralRendererDuringSwitch);

// Loading a set into a renderer on the message thread: open and resample, normalise,
// prepare 24 convolvers. range(0): profile; range(1): sample rate.
void BM_BinauralProfileLoad (benchmark::State& state)
{
    const int profile = (int) state.range (0);
    BinauralRenderer renderer;
    renderer.setProcessingSpecs ((double) state.range (1), 512);
    for (auto _ : state)
        benchmark::DoNotOptimize (renderer.loadProfile (profile));
}
BENCHMARK (BM_BinauralProfileLoad)
    ->Args ({ 1, 48000 })
    ->Args ({ 5, 48000 })
    ->Args ({ 5, 44100 })
    ->Args ({ 1, 96000 })
    ->Unit (benchmark::kMillisecond);

// The whole block loop in Binaural with default parameters otherwise: twelve enabled
// objects, on circles when moving, at the given block size.
struct BinauralProcessor
{
    CorvaneProcessor processor;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    benchutils::NoiseFeed feed;

    BinauralProcessor (int profile, bool moving, int block) : blockSize (block), buffer (2, block), feed (block)
    {
        processor.getSession().setHrtfProfile (profile);
        for (int i = 0; i < ParamIDs::numObjects; ++i)
        {
            set (ParamIDs::objectParam (i, ParamIDs::enabled), 1.0f);
            if (moving)
            {
                set (ParamIDs::objectParam (i, ParamIDs::trajectoryShape), 2.0f); // Circle
                set (ParamIDs::objectParam (i, ParamIDs::trajectorySpeed), 2.0f);
            }
        }

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (benchutils::sampleRate, blockSize);
        processor.prepareToPlay (benchutils::sampleRate, blockSize);

        // The timer loads the requested set between blocks, as corvane-render runs it.
        for (int i = 0; i < 4; ++i)
            runBlock (true);
    }

    void set (const juce::String& id, float value) { benchutils::setParameter (processor, id, value); }

    void runBlock (bool withTimer)
    {
        if (withTimer)
            processor.timerCallback();
        feed.fill (buffer);
        processor.processBlock (buffer, midi);
    }

    void runTimedBlock()
    {
        feed.fill (buffer);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    int loadedProfile() { return processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile(); }
};

// range(0): profile; range(1): 1 = twelve objects on circles, 0 = standing; range(2): block.
void BM_ProcessorBinauralHrtf (benchmark::State& state)
{
    const int profile = (int) state.range (0);
    const int blockSize = (int) state.range (2);
    BinauralProcessor p (profile, state.range (1) != 0, blockSize);
    if (p.loadedProfile() != profile)
        state.SkipWithError ("the HRTF set did not load");

    for (auto _ : state)
        p.runTimedBlock();
    benchutils::reportRealtime (state, blockSize);
}
BENCHMARK (BM_ProcessorBinauralHrtf)
    ->ArgsProduct ({ { 1, 2, 3, 4, 5 }, { 1 }, { 512 } })
    ->ArgsProduct ({ { 1, 5 }, { 1, 0 }, blockSizes })
    ->ArgNames ({ "profile", "moving", "block" })
    ->Unit (benchmark::kMicrosecond);

// The whole block loop while the renderers switch between profiles 5 and 1 with twelve
// objects on circles: every timed block is inside a switch. range(0): block.
void BM_ProcessorBinauralHrtfSwitch (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    BinauralProcessor p (5, true, blockSize);
    auto& pair = p.processor.getBinauralRenderers();

    for (auto _ : state)
    {
        if (! pair.isSwitching())
        {
            state.PauseTiming();
            auto& session = p.processor.getSession();
            session.setHrtfProfile (session.getSettings().hrtfProfile == 5 ? 1 : 5);
            p.runBlock (false);          // records the request
            p.processor.timerCallback(); // loads and publishes it
            state.ResumeTiming();
        }
        p.runTimedBlock();
    }
    benchutils::reportRealtime (state, blockSize);
}
const bool processorSwitchRegistered =
    registerSwitchBenchmark ("BM_ProcessorBinauralHrtfSwitch", BM_ProcessorBinauralHrtfSwitch);
} // namespace
