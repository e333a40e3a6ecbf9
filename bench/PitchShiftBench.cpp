#include "BenchUtils.h"

#include "engine/PhaseVocoderPitchShifter.h"

#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (size_t length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.25f, 0.25f);
    std::vector<float> v (length);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

// Every object transposed, each by its own interval (semitones).
constexpr float twelveShifts[ParamIDs::numObjects] = { -6.0f, -5.0f, -4.0f, -3.0f, -2.0f, -1.0f,
                                                       1.0f,  2.0f,  3.0f,  4.0f,  5.0f,  6.0f };

// Twelve enabled still objects on Stereo output, optionally transposed; range(0) is the
// block size.
void runTwelveStereo (benchmark::State& state, bool pitchShifted)
{
    const int samplesPerBlock = (int) state.range (0);
    CorvaneProcessor p;
    p.getSession().setOutputFormat (1);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        benchutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), 1.0f);
        if (pitchShifted)
            benchutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::pitchShift), twelveShifts[i]);
    }
    benchutils::prepare (p, juce::AudioChannelSet::stereo(), samplesPerBlock);

    // Sixteen blocks of noise, cycled, so the loop measures processBlock and a copy only.
    constexpr int numInputBlocks = 16;
    const auto input = noise ((size_t) (2 * numInputBlocks * samplesPerBlock), 1);
    juce::AudioBuffer<float> buffer (2, samplesPerBlock);
    juce::MidiBuffer midi;
    int index = 0;
    auto nextInput = [&] {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + (size_t) ((2 * index + ch) * samplesPerBlock), samplesPerBlock);
        index = (index + 1) % numInputBlocks;
    };

    // A second of warm-up: the shifters are past their priming and every page is touched.
    for (int n = 0; n < (int) benchutils::sampleRate; n += samplesPerBlock)
    {
        nextInput();
        p.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        nextInput();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime_x"] = benchmark::Counter (
        (double) state.iterations() * samplesPerBlock / benchutils::sampleRate, benchmark::Counter::kIsRate);
}

// One shifter fed sample by sample, as an object's tap feeds it, transposing by range(0)
// semitones (a frame every 512 samples); 0 leaves it idle (the plain delay path).
void runShifter (benchmark::State& state)
{
    const auto semitones = (float) state.range (0);
    auto shifter = std::make_unique<PhaseVocoderPitchShifter>();
    shifter->prepare ({ benchutils::sampleRate, (juce::uint32) benchutils::blockSize, 1 });
    const auto input = noise ((size_t) benchutils::blockSize * 64, 2);
    std::vector<float> output ((size_t) benchutils::blockSize);
    size_t offset = 0;
    for (int n = 0; n < 4 * PhaseVocoderPitchShifter::frameSize; ++n)
        shifter->processSample (input[(size_t) n], semitones);

    for (auto _ : state)
    {
        for (size_t n = 0; n < output.size(); ++n)
            output[n] = shifter->processSample (input[offset + n], semitones);
        benchmark::DoNotOptimize (output.data());
        offset = (offset + output.size()) % input.size();
    }

    state.counters["realtime_x"] = benchmark::Counter (
        (double) state.iterations() * benchutils::blockSize / benchutils::sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

static void BM_ProcessBlockTwelvePitchShiftedStereo (benchmark::State& state)
{
    runTwelveStereo (state, true);
}
BENCHMARK (BM_ProcessBlockTwelvePitchShiftedStereo)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

// The same scene untransposed: what the tap core and the stereo branch cost without frames.
static void BM_ProcessBlockTwelveStereo (benchmark::State& state)
{
    runTwelveStereo (state, false);
}
BENCHMARK (BM_ProcessBlockTwelveStereo)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

// One object's shifter over 512 samples: idle, and transposing up and down.
static void BM_PitchShifterPerObject (benchmark::State& state)
{
    runShifter (state);
}
BENCHMARK (BM_PitchShifterPerObject)->Arg (0)->Arg (5)->Arg (-5)->Unit (benchmark::kMicrosecond);
