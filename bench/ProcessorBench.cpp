#include "BenchUtils.h"

// The default state: four objects, Binaural output, 48 kHz; range(0) is the block size.
static void BM_ProcessBlockDefaultState (benchmark::State& state)
{
    const int samplesPerBlock = (int) state.range (0);
    CorvaneProcessor p;
    benchutils::prepare (p, juce::AudioChannelSet::stereo(), samplesPerBlock);
    benchutils::runBlocks (state, p, samplesPerBlock);
}
BENCHMARK (BM_ProcessBlockDefaultState)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

// Twelve still objects on Stereo output with the tone filters and air absorption on: every
// tap runs its three filter sections; range(0) is the block size.
static void BM_ProcessBlockTwelveStereoFiltered (benchmark::State& state)
{
    const int samplesPerBlock = (int) state.range (0);
    CorvaneProcessor p;
    p.getSession().setOutputFormat (1);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
        benchutils::setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), 1.0f);
    benchutils::setParameter (p, ParamIDs::filterEnabled, 1.0f);
    benchutils::setParameter (p, ParamIDs::filterLP, 6000.0f);
    benchutils::setParameter (p, ParamIDs::filterHP, 120.0f);
    benchutils::setParameter (p, ParamIDs::airAbsorption, 1.0f);
    benchutils::prepare (p, juce::AudioChannelSet::stereo(), samplesPerBlock);
    benchutils::runBlocks (state, p, samplesPerBlock);
}
BENCHMARK (BM_ProcessBlockTwelveStereoFiltered)->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);
