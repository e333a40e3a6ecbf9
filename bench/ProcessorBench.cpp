#include "BenchUtils.h"

// The default state: four objects, Binaural output, 48 kHz, 512-sample blocks.
static void BM_ProcessBlockDefaultState (benchmark::State& state)
{
    CorvaneProcessor p;
    benchutils::prepare (p, juce::AudioChannelSet::stereo());
    benchutils::runBlocks (state, p);
}
BENCHMARK (BM_ProcessBlockDefaultState)->Unit (benchmark::kMicrosecond);
