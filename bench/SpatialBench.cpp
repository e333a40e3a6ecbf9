/*
 * Google Benchmark timings for the spatial stages, each in isolation: layout activation, the MDAP
 * and VBAP gain searches for every object, sixth-order Ambisonic encoding of moving objects, and
 * the speaker mixer on 9.1.6. ObjectSignals and Outputs build fixed input signals and zeroed
 * output channels once, outside the timed loops, and hand out the pointer arrays the stages take.
 * Inside each loop a running value t moves the object positions, so no iteration repeats the
 * previous one's input. Each result goes to DoNotOptimize, so the work that produces it is never
 * dropped.
 */
#include "RealtimeCounter.h"

#include "spatial/AmbisonicEncoder.h"
#include "spatial/LayoutBuilder.h"
#include "spatial/LayoutPublisher.h"
#include "spatial/MDAPAlgorithm.h"
#include "spatial/SpeakerMixer.h"
#include "spatial/VBAPAlgorithm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using benchutils::blockSize;
using benchutils::sampleRate;
// Taken from ObjectBlock, so every array here has exactly as many slots as the renderer's object
// block.
constexpr int numObjects = ObjectBlock::numObjects;

// Twelve objects' signals, all active.
struct ObjectSignals
{
    // Object i holds sin(0.01·(i+1)·j): object 0 advances 0.01 rad per sample and object 3
    // advances 0.04, so no two objects carry the same signal.
    std::vector<std::vector<float>> data = std::vector<std::vector<float>> (numObjects, std::vector<float> (blockSize));
    // These point into the inner vectors of data, which are never resized after the constructor,
    // so the pointers stay valid for the object's life.
    const float* pointers[numObjects] {};
    bool active[numObjects] {};

    ObjectSignals()
    {
        for (int i = 0; i < numObjects; ++i)
        {
            for (int j = 0; j < blockSize; ++j)
                data[(size_t) i][(size_t) j] = std::sin (0.01f * (float) ((i + 1) * j));
            pointers[i] = data[(size_t) i].data();
            active[i] = true;
        }
    }

    // Returns a view over the arrays above; the ObjectSignals must outlive the block.
    ObjectBlock block() const { return { pointers, active, blockSize }; }
};

struct Outputs
{
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;

    // Every channel starts at zero and holds blockSize samples; the pointer list is filled only
    // after data is built, so no later reallocation moves it.
    explicit Outputs (int channels) : data ((size_t) channels, std::vector<float> (blockSize, 0.0f))
    {
        for (auto& c : data)
            pointers.push_back (c.data());
    }
};

void BM_ActivateLayout (benchmark::State& state)
{
    LayoutPublisher publisher;
    // range(0) carries an OutputFormat value cast to int, as the Arg list below passes it.
    const auto format = (OutputFormat) state.range (0);
    for (auto _ : state)
    {
        publisher.activate (format);
        // Reading the active layout's triangle data keeps the activation from being optimised
        // away.
        benchmark::DoNotOptimize (publisher.active().triangles.data());
    }
    state.SetLabel (outputFormatInfo ((int) format).displayName);
}
BENCHMARK (BM_ActivateLayout)
    ->Arg ((int) OutputFormat::atmos916)
    ->Arg ((int) OutputFormat::hollowfield131)
    ->Unit (benchmark::kMillisecond);

void BM_MDAPTwelveObjects (benchmark::State& state)
{
    LayoutSlot slot;
    LayoutBuilder::fill (slot, OutputFormat::atmos714);
    const auto context = LayoutContext::of (slot);
    const MDAPAlgorithm mdap;
    // One row of gains per object, wide enough for the largest layout; only the first numSpeakers
    // entries are written.
    float gains[numObjects][SpeakerLayout::maxSpeakers];
    float t = 0.0f;
    for (auto _ : state)
    {
        // Each object sits 0.5 apart in azimuth, and its elevation swings by ±0.3 with t at a
        // fixed distance of 0.5.
        t += 0.01f;
        for (int i = 0; i < numObjects; ++i)
            mdap.computeGains ({ t + (float) i * 0.5f, 0.3f * std::sin (t + (float) i), 0.5f }, context, gains[i],
                               slot.layout.numSpeakers);
        benchmark::DoNotOptimize (gains);
    }
}
BENCHMARK (BM_MDAPTwelveObjects)->Unit (benchmark::kMicrosecond);

// VBAP's search alone for twelve objects per block on 9.1.6 (355 triangles): range(0) 0 pans
// on the horizon, as the orbiting objects of the render benchmark do; 1 pans anywhere above
// it. range(1) 1 scans every triangle, 0 only those the layout's index lists.
void BM_VBAPTwelveObjects (benchmark::State& state)
{
    LayoutSlot slot;
    LayoutBuilder::fill (slot, OutputFormat::atmos916);
    auto context = LayoutContext::of (slot);
    // range(1) drops the layout's triangle index, which makes panDirection scan every triangle.
    if (state.range (1) != 0)
        context.triangleIndex = nullptr;
    const bool raised = state.range (0) != 0;
    float gains[numObjects][SpeakerLayout::maxSpeakers];
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.01f;
        for (int i = 0; i < numObjects; ++i)
            VBAPAlgorithm::panDirection (t + (float) i * 0.5f, raised ? 0.7f + 0.6f * std::sin (t + (float) i) : 0.0f,
                                         context, gains[i], slot.layout.numSpeakers);
        benchmark::DoNotOptimize (gains);
    }
}
// The three cases run as horizon with the index, raised with the index, and horizon with the full
// scan.
BENCHMARK (BM_VBAPTwelveObjects)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Unit (benchmark::kMicrosecond);

void BM_AmbisonicEncoderSixthOrder (benchmark::State& state)
{
    AmbisonicEncoder encoder;
    // 49 channels is (6+1)², the channel count for sixth order.
    encoder.prepare ({ sampleRate, (juce::uint32) blockSize, 49 });
    ObjectSignals objects;
    Outputs outputs (49);
    SourcePosition positions[numObjects];
    float t = 0.0f;
    for (auto _ : state)
    {
        // Moving objects: new directions and distances every block, so the near-field
        // filters are rebuilt as well.
        t += 0.02f;
        for (int i = 0; i < numObjects; ++i)
            positions[i] = { t + (float) i * 0.5f, 0.4f * std::sin (t + (float) i),
                             0.5f + 0.45f * std::sin (3.0f * t + (float) i) };
        // update receives the new positions before render uses them, once per block.
        encoder.update (6, positions, objects.active, blockSize);
        encoder.render (objects.block(), outputs.pointers.data(), 49);
        benchmark::DoNotOptimize (outputs.pointers[48][blockSize - 1]);
    }
}
BENCHMARK (BM_AmbisonicEncoderSixthOrder)->Unit (benchmark::kMicrosecond);

void BM_SpeakerMixerNineOneSix (benchmark::State& state)
{
    SpeakerMixer mixer;
    mixer.prepare ({ sampleRate, (juce::uint32) blockSize, 16 });
    const auto layout = LayoutBuilder::speakerLayout (OutputFormat::atmos916);
    ObjectSignals objects;
    Outputs outputs (16);
    std::array<SpeakerMixer::Gains, numObjects> previous {}, current {};
    for (int i = 0; i < numObjects; ++i)
        for (int s = 0; s < layout.numSpeakers; ++s)
        {
            // Both gain sets take values from 0 to 0.4 in steps of 0.1 but follow different
            // patterns. For example, object 1 on speaker 2 has a previous gain of 0.1·(3 % 5) =
            // 0.3 and a current gain of 0.1·(5 % 5) = 0, so the two sets differ.
            previous[(size_t) i][(size_t) s] = 0.1f * (float) ((i + s) % 5);
            current[(size_t) i][(size_t) s] = 0.1f * (float) ((i + 2 * s) % 5);
        }
    for (auto _ : state)
    {
        // The same gain pair is passed on every iteration, so the timing covers mixing alone.
        mixer.render (objects.block(), previous.data(), current.data(), layout, outputs.pointers.data(), 16);
        benchmark::DoNotOptimize (outputs.pointers[15][blockSize - 1]);
    }
}
BENCHMARK (BM_SpeakerMixerNineOneSix)->Unit (benchmark::kMicrosecond);
} // namespace
