#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

// The dry path: the raw input delayed by exactly the reported latency, so that dry and
// processed signals stay aligned in hosts with latency compensation.
class DryDelay
{
public:
    static constexpr int length = 2048;

    // Silent line; the length does not depend on the prepared rate or block size.
    void prepare (const juce::dsp::ProcessSpec& processSpec) noexcept;
    // Silent line (a host's reset): nothing of the earlier input comes out.
    void clear() noexcept;

    // Writes the input delayed by `length` samples to outL/outR.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;

private:
    std::array<float, length> lineL {}, lineR {};
    int index = 0;
};
