#include "BenchUtils.h"

#include "spatial/BinauralRendererPair.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int numSources = BinauralRenderer::numSources;

// Twelve enabled, active sources of noise-like content, with directions that move by
// 0.05 rad per block, well past the response-update threshold, so every block fetches 24 new
// responses and every convolver is crossfading.
struct MovingSources
{
    std::vector<std::vector<float>> data =
        std::vector<std::vector<float>> (numSources, std::vector<float> (benchutils::blockSize));
    const float* pointers[numSources] {};
    bool active[numSources] {};
    SourcePosition directions[numSources] {};
    std::vector<float> outL = std::vector<float> (benchutils::blockSize),
                       outR = std::vector<float> (benchutils::blockSize);

    MovingSources()
    {
        for (int i = 0; i < numSources; ++i)
        {
            for (int j = 0; j < benchutils::blockSize; ++j)
                data[(size_t) i][(size_t) j] = std::sin (0.013f * (float) ((i + 1) * j)) * 0.25f;
            pointers[i] = data[(size_t) i].data();
            active[i] = true;
            directions[i] = { (float) i * 0.5f, 0.1f * (float) (i % 3) };
        }
    }

    void move()
    {
        for (auto& d : directions)
            d.azimuth = std::remainder (d.azimuth + 0.05f, juce::MathConstants<float>::twoPi);
    }

    void render (BinauralRendererPair& pair, bool moving = true)
    {
        if (moving)
            move();
        pair.render (pointers, active, directions, active, benchutils::blockSize, outL.data(), outR.data());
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

// range(0): profile; range(1): 1 = every object moves every block, 0 = all stand still.
void BM_BinauralHrtfObjects (benchmark::State& state)
{
    const int profile = (int) state.range (0);
    const bool moving = state.range (1) != 0;
    BinauralRendererPair pair;
    pair.prepare ({ benchutils::sampleRate, (juce::uint32) benchutils::blockSize, 2 });
    select (pair, 0);
    select (pair, profile); // lands in the renderer the audio thread used last: no switch

    MovingSources sources;
    for (auto _ : state)
    {
        pair.beginBlock (profile);
        sources.render (pair, moving);
    }
    benchutils::reportRealtime (state);
}
BENCHMARK (BM_BinauralHrtfObjects)
    ->Args ({ 1, 1 })
    ->Args ({ 5, 1 })
    ->Args ({ 1, 0 })
    ->Args ({ 5, 0 })
    ->Unit (benchmark::kMicrosecond);

// Every block runs inside an eight-block renderer switch between two sets, so the old
// renderer renders too (48 convolutions a block); the loads between switches are not timed.
void BM_BinauralHrtfMovingObjectsDuringSwitch (benchmark::State& state)
{
    BinauralRendererPair pair;
    pair.prepare ({ benchutils::sampleRate, (juce::uint32) benchutils::blockSize, 2 });
    select (pair, 0);
    select (pair, 5);
    int profile = 5;

    MovingSources sources;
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
        sources.render (pair);
    }
    benchutils::reportRealtime (state);
}
BENCHMARK (BM_BinauralHrtfMovingObjectsDuringSwitch)->Unit (benchmark::kMicrosecond);

// Loading a set into a renderer on the message thread: open and resample, normalise,
// prepare 24 convolvers.
void BM_BinauralProfileLoad (benchmark::State& state)
{
    const int profile = (int) state.range (0);
    BinauralRenderer renderer;
    renderer.setProcessingSpecs (state.range (1), benchutils::blockSize);
    for (auto _ : state)
        benchmark::DoNotOptimize (renderer.loadProfile (profile));
}
BENCHMARK (BM_BinauralProfileLoad)
    ->Args ({ 1, 48000 })
    ->Args ({ 5, 48000 })
    ->Args ({ 5, 44100 })
    ->Args ({ 1, 96000 })
    ->Unit (benchmark::kMillisecond);

// The whole block loop in Binaural with HRTF profile range(0): twelve objects on circles.
void BM_ProcessorBinauralHrtf (benchmark::State& state)
{
    const int profile = (int) state.range (0);
    CorvaneProcessor processor;
    processor.hrtfProfileIndex = profile;
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        benchutils::setParameter (processor, ParamIDs::objectParam (i, ParamIDs::enabled), 1.0f);
        benchutils::setParameter (processor, ParamIDs::objectParam (i, ParamIDs::trajectoryShape), 2.0f); // Circle
        benchutils::setParameter (processor, ParamIDs::objectParam (i, ParamIDs::trajectorySpeed), 2.0f);
    }
    benchutils::prepare (processor, juce::AudioChannelSet::stereo());

    juce::AudioBuffer<float> buffer (2, benchutils::blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        processor.timerCallback();
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    if (processor.getBinauralRenderers().getActiveRenderer().getLoadedProfile() != profile)
        state.SkipWithError ("the HRTF set did not load");

    benchutils::runBlocks (state, processor);
}
BENCHMARK (BM_ProcessorBinauralHrtf)->Arg (1)->Arg (5)->Unit (benchmark::kMicrosecond);
} // namespace
