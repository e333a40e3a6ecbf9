#pragma once

#include <juce_dsp/juce_dsp.h>

#include <map>
#include <memory>

// One process-wide set of FFT engines keyed by order, so that every convolver and pitch
// shifter of one size shares one FFT object. The FFT objects are used read-only once created.
class SharedFFTCache
{
public:
    // Returns the shared FFT of size 2^order, creating it on first request. Call from
    // preparation code only: it may allocate, and takes a spin lock around lookup and insert.
    static std::shared_ptr<juce::dsp::FFT> getOrCreate (int order);

private:
    SharedFFTCache() = default;
    static SharedFFTCache& instance();

    juce::SpinLock lock;
    std::map<int, std::shared_ptr<juce::dsp::FFT>> ffts;
};
