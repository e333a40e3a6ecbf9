#pragma once

// What both real-host tests check of a bypass switch, on the output of a run that was processed,
// bypassed from sample `enter` on and processed again from `leave` on, at 48 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace BypassChecks
{
constexpr double sampleRate = 48000.0;
constexpr long long latency = 2048;
constexpr size_t maxFade = 480;                         // 10 ms
constexpr float clickThreshold = 0.25f * 3.1622777e-4f; // -70 dB re the input's amplitude

// The input: a 440 Hz sine of amplitude 0.25, faded in over 100 ms (an abrupt start would click
// in every echo).
inline float input (long long n)
{
    const double pi = 3.14159265358979323846, fadeIn = 0.1 * sampleRate;
    const double gain = n >= (long long) fadeIn ? 1.0 : 0.5 - 0.5 * std::cos (pi * (double) n / fadeIn);
    return (float) (0.25 * gain * std::sin (2.0 * pi * 440.0 * (double) n / sampleRate));
}

// Samples of [from, to) where the output is not the input delayed by the latency.
inline int samplesOffTheDelayedInput (const std::vector<float>& x, size_t from, size_t to)
{
    int off = 0;
    for (size_t n = from; n < to; ++n)
        off += std::abs (x[n] - input ((long long) n - latency)) > 1.0e-6f ? 1 : 0;
    return off;
}

// The largest |fourth difference| over [from, to): a high-pass that leaves the 440 Hz input
// 99 dB down and shows a step or a corner anywhere in the signal as a broadband click.
inline float clickPeak (const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t n = std::max<size_t> (from, 4); n < std::min (to, x.size()); ++n)
        peak = std::max (peak, std::abs (x[n] - 4.0f * x[n - 1] + 6.0f * x[n - 2] - 4.0f * x[n - 3] + x[n - 4]));
    return peak;
}

// Processed, the output is not the delayed input; bypassed, it is, after a crossfade of at most
// 10 ms; neither switch nor the echoes that start again afterwards click.
inline void expectSwitch (const std::vector<float>& x, size_t enter, size_t leave)
{
    EXPECT_GT (samplesOffTheDelayedInput (x, enter - 2048, enter), 1000);
    EXPECT_EQ (samplesOffTheDelayedInput (x, enter + maxFade, leave), 0);
    EXPECT_GT (samplesOffTheDelayedInput (x, leave + maxFade, x.size()), 1000);
    EXPECT_LT (clickPeak (x, enter - 1024, enter + 2 * maxFade), clickThreshold) << "entering";
    EXPECT_LT (clickPeak (x, leave - 1024, x.size()), clickThreshold) << "leaving";
}
} // namespace BypassChecks
