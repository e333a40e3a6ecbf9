/*
 * Times the heavy DSP pieces on their own: a 2048-point real FFT round trip, twelve phase-vocoder
 * pitch shifters and twenty-four partitioned convolvers. Each benchmark builds its state once. It
 * then loops over blocks of fixed pseudo-random noise, stepping an offset through a 64-block input
 * so that successive iterations see different samples.
 */
#include "RealtimeCounter.h"

#include "dsp/SharedFFTCache.h"
#include "engine/PhaseVocoderPitchShifter.h"
#include "spatial/PartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace
{
using benchutils::blockSize;

// A fixed seed gives the same sequence on every run, so results stay comparable between runs.
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v ((size_t) length);
    for (auto& s : v)
        s = dist (rng);
    return v;
}
} // namespace

static void FftRealForwardInverse2048 (benchmark::State& state)
{
    const auto fft = SharedFFTCache::getOrCreate (11);
    // Order 11 means 2048 points. JUCE's real-only transforms work in place on twice the FFT size,
    // which is why the buffer holds 4096 floats.
    auto data = noise (4096, 1);
    for (auto _ : state)
    {
        fft->performRealOnlyForwardTransform (data.data(), true);
        fft->performRealOnlyInverseTransform (data.data());
        benchmark::DoNotOptimize (data.data());
    }
}
BENCHMARK (FftRealForwardInverse2048);

// Twelve objects' pitch shifters, half at +7 and half at -7 semitones, one block each.
static void PitchShifters12 (benchmark::State& state)
{
    std::vector<std::unique_ptr<PhaseVocoderPitchShifter>> shifters;
    for (int i = 0; i < 12; ++i)
    {
        shifters.push_back (std::make_unique<PhaseVocoderPitchShifter>());
        shifters.back()->prepare ({ benchutils::sampleRate, (juce::uint32) benchutils::blockSize, 1 });
    }

    const auto input = noise (blockSize * 64, 2);
    std::vector<float> output ((size_t) blockSize);
    size_t offset = 0;

    for (auto _ : state)
    {
        for (size_t i = 0; i < shifters.size(); ++i)
        {
            // Even indices shift up and odd ones down, six of each.
            const float semitones = i % 2 == 0 ? 7.0f : -7.0f;
            auto& shifter = *shifters[i];
            for (int n = 0; n < blockSize; ++n)
                output[(size_t) n] = shifter.processSample (input[offset + (size_t) n], semitones);
            benchmark::DoNotOptimize (output.data());
        }
        // The input holds exactly 64 blocks, so the offset wraps to 0 after 64 iterations and
        // offset + n stays in bounds: at most 63 × 512 + 511 = 32767.
        offset = (offset + blockSize) % input.size();
    }
    benchutils::reportRealtime (state);
}
BENCHMARK (PitchShifters12)->Unit (benchmark::kMicrosecond);

// The binaural renderer's load: 24 convolvers with 256-tap responses. With range(0) = 1 every
// convolver receives a new response every block, so it is always crossfading (worst case).
static void Convolvers24 (benchmark::State& state)
{
    const bool swapEveryBlock = state.range (0) != 0;
    std::array<PartitionedConvolver, 24> convolvers;
    const auto responseA = noise (256, 3), responseB = noise (256, 4);
    for (auto& c : convolvers)
    {
        c.prepare (blockSize, 256, 4 * blockSize);
        c.setIR (responseA.data(), 256);
    }

    const auto input = noise (blockSize * 64, 5);
    std::vector<float> output ((size_t) blockSize);
    size_t offset = 0;
    bool useB = false;

    for (auto _ : state)
    {
        // The toggle comes before the inner loop, so all 24 convolvers get the same response in a
        // block. The responses alternate A, B, A, so each block's response differs from the
        // previous block's.
        useB = ! useB;
        for (auto& c : convolvers)
        {
            if (swapEveryBlock)
                c.setIR ((useB ? responseB : responseA).data(), 256);
            c.process (input.data() + offset, output.data(), blockSize);
            benchmark::DoNotOptimize (output.data());
        }
        offset = (offset + blockSize) % input.size();
    }
    benchutils::reportRealtime (state);
}
BENCHMARK (Convolvers24)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
