/*
 * Benchmarks one processBlock of the whole plugin at the shared rate and block size, with every
 * engine feature switched on. configureFullLoad sets the stereo bus layout and the parameters
 * before prepareToPlay runs. Each timed iteration then restores the same noise block into the
 * working buffer and processes it in place, so the real-time factor reflects a steady full load.
 */
#include "RealtimeCounter.h"

#include "core/PluginProcessor.h"

namespace
{
using benchutils::blockSize;
using benchutils::sampleRate;

void setParameter (CorvaneProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    // Parameters are given as plain values here; convertTo0to1 maps each into the normalised range
    // that setValueNotifyingHost expects.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Every engine feature on: twelve objects with trajectories, feedback, filters, air, wobble.
void configureFullLoad (CorvaneProcessor& p)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p.setBusesLayout (layout);

    setParameter (p, ParamIDs::feedback, 0.5f);
    setParameter (p, ParamIDs::delayTime, 180.0f);
    setParameter (p, ParamIDs::filterEnabled, 1.0f);
    setParameter (p, ParamIDs::airAbsorption, 1.0f);
    setParameter (p, ParamIDs::wobbleEnabled, 1.0f);
    setParameter (p, ParamIDs::wobbleAmount, 60.0f);
    setParameter (p, ParamIDs::wobbleMorph, 40.0f);

    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        setParameter (p, ParamIDs::objectParam (i, ParamIDs::enabled), 1.0f);
        // Shapes start at 1, so no object gets shape 0: object 0 gets 1 and object 11 gets 12.
        setParameter (p, ParamIDs::objectParam (i, ParamIDs::trajectoryShape), (float) (1 + i % 13));
        setParameter (p, ParamIDs::objectParam (i, ParamIDs::trajectorySpeed), 0.5f);
        setParameter (p, ParamIDs::objectParam (i, ParamIDs::dopplerAmount), 0.5f);
        setParameter (p, ParamIDs::objectParam (i, ParamIDs::inputChannel), (float) (i % 3));
    }
}

void BM_ProcessBlockFullLoad (benchmark::State& state)
{
    CorvaneProcessor processor;
    configureFullLoad (processor);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            input.setSample (ch, n, noise.nextFloat() * 0.5f - 0.25f);

    for (auto _ : state)
    {
        // processBlock overwrites the buffer in place, so the untouched input is copied back
        // before every iteration; without this, the engine would keep reprocessing its own output.
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    benchutils::reportRealtime (state);
    processor.releaseResources();
}
} // namespace

BENCHMARK (BM_ProcessBlockFullLoad)->Unit (benchmark::kMicrosecond);
