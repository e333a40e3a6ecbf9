#include "spatial/AmbisonicEncoder.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double speedOfSound = 343.0; // m/s
// Reference radius 1.5 m: 343 / (2 pi 1.5) Hz per order.
constexpr double referenceFrequency = 36.39343;
constexpr float distanceSmoothing = 0.15f; // per block
constexpr float rebuildThreshold = 0.01f;  // metres
} // namespace

float AmbisonicEncoder::orderWeight (int order, int maxOrder) noexcept
{
    return (float) std::cos ((double) order * pi / (2.0 * (double) maxOrder + 2.0));
}

AmbisonicEncoder::NearFieldCoefficients AmbisonicEncoder::nearFieldCoefficients (int order, float distanceMetres,
                                                                                 double sampleRate) noexcept
{
    const double nyquistHalf = sampleRate / 4.0;
    const double f1 =
        std::min (nyquistHalf, order * speedOfSound / (2.0 * pi * std::max ((double) distanceMetres, 0.05)));
    const double f2 = std::min (nyquistHalf, order * referenceFrequency);
    const double k1 = std::tan (pi * f1 / sampleRate);
    const double k2 = std::tan (pi * f2 / sampleRate);
    const double q = 1.0 / (1.0 + k1);
    return { (float) ((1.0 + k2) * q), (float) ((k2 - 1.0) * q), (float) ((k1 - 1.0) * q) };
}

void AmbisonicEncoder::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;

    // 1 kHz all-pass until the first block builds the real filters.
    const double k = std::tan (pi * 1000.0 / sampleRate);
    const NearFieldCoefficients allPass { (float) ((k - 1.0) / (k + 1.0)), 1.0f, (float) ((k - 1.0) / (k + 1.0)) };

    for (int i = 0; i < numObjects; ++i)
    {
        objects[(size_t) i] = {};
        for (int n = 1; n <= maxAmbisonicOrder; ++n)
            setFilter (i, n, allPass);
    }
    for (auto& memories : nearField.state)
        memories.fill (0.0f);
    for (auto& g : currentGains)
        g.fill (0.0f);
    for (auto& g : previousGains)
        g.fill (0.0f);
}

void AmbisonicEncoder::update (int order, const SourcePosition* positions, const bool* active) noexcept
{
    order = std::clamp (order, 1, maxAmbisonicOrder);
    if (order != encoderOrder)
    {
        for (int n = 0; n <= maxAmbisonicOrder; ++n)
            orderWeights[(size_t) n] = n <= order ? orderWeight (n, order) : 0.0f;
        encoderOrder = order;
    }

    const int channels = (order + 1) * (order + 1);
    for (int i = 0; i < numObjects; ++i)
    {
        auto& gains = currentGains[(size_t) i];
        gains.fill (0.0f);
        if (! active[i])
            continue;

        const SourcePosition& p = positions[i];
        for (int k = 0; k < channels; ++k)
        {
            const int n = (int) std::sqrt ((float) k + 0.5f);
            gains[(size_t) k] = orderWeights[(size_t) n] * evalSH (k, p.azimuth, p.elevation);
        }

        auto& object = objects[(size_t) i];
        const float target = 10.0f * p.distance;
        object.filterDistance += distanceSmoothing * (target - object.filterDistance);
        if (std::abs (object.filterDistance - object.filterDistanceUsed) > rebuildThreshold)
        {
            // Every order is rebuilt, not only those of the current format, so that a later
            // switch to a higher order finds filters that match the distance.
            for (int n = 1; n <= maxAmbisonicOrder; ++n)
                setFilter (i, n, nearFieldCoefficients (n, object.filterDistance, sampleRate));
            object.filterDistanceUsed = object.filterDistance;
        }
    }
}

void AmbisonicEncoder::render (const ObjectBlock& block, float* const* outputs, int numOutputChannels) noexcept
{
    if (encoderOrder < 1)
        return;

    const int channels = std::min ((encoderOrder + 1) * (encoderOrder + 1), std::max (numOutputChannels, 0));
    const int numSamples = block.numSamples;
    const float step = block.rampStep();

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = std::min (chunkSize, numSamples - start);
        for (int j = 0; j < len; ++j)
            ramp[(size_t) j] = (float) (start + j) * step;

        filterOrders (block, start, len);
        for (int i = 0; i < numObjects; ++i)
        {
            if (! block.active[i] || block.signals[i] == nullptr)
                continue;

            const float* signal = block.signals[i] + start;
            const auto& gPrev = previousGains[(size_t) i];
            const auto& gCur = currentGains[(size_t) i];
            if (channels > 0)
                addRamped (outputs[0] + start, signal, gPrev[0], gCur[0], len);

            for (int n = 1; n <= encoderOrder; ++n)
            {
                const float* orderSignal = filtered[(size_t) i][(size_t) (n - 1)].data();
                const int last = std::min ((n + 1) * (n + 1), channels);
                for (int k = n * n; k < last; ++k)
                    addRamped (outputs[k] + start, orderSignal, gPrev[(size_t) k], gCur[(size_t) k], len);
            }
        }
    }

    previousGains = currentGains;
}

void AmbisonicEncoder::setFilter (int object, int order, const NearFieldCoefficients& c) noexcept
{
    const auto n = (size_t) (order - 1), i = (size_t) object;
    nearField.b0[n][i] = c.b0;
    nearField.b1[n][i] = c.b1;
    nearField.a1[n][i] = c.a1;
}

void AmbisonicEncoder::filterOrders (const ObjectBlock& block, int start, int len) noexcept
{
    constexpr auto orders = (size_t) maxAmbisonicOrder;
    constexpr auto count = (size_t) numObjects;

    // An inactive object runs on silence, and its memories are put back afterwards.
    std::array<const float*, count> inputs {};
    std::array<bool, count> running {};
    for (size_t i = 0; i < count; ++i)
    {
        running[i] = block.active[i] && block.signals[i] != nullptr;
        inputs[i] = running[i] ? block.signals[i] + start : silence.data();
    }

    alignas (16) PerOrderAndObject<float> z = nearField.state;
    alignas (16) std::array<float, count> x {};
    alignas (16) PerOrderAndObject<float> y {};
    for (int j = 0; j < len; ++j)
    {
        for (size_t i = 0; i < count; ++i)
            x[i] = inputs[i][j];

        for (size_t n = 0; n < orders; ++n)
            for (size_t i = 0; i < count; ++i)
            {
                const float out = nearField.b0[n][i] * x[i] + z[n][i];
                z[n][i] = nearField.b1[n][i] * x[i] - nearField.a1[n][i] * out;
                y[n][i] = out;
            }

        for (size_t i = 0; i < count; ++i)
            for (size_t n = 0; n < orders; ++n)
                filtered[i][n][(size_t) j] = y[n][i];
    }

    for (size_t i = 0; i < count; ++i)
        if (running[i])
            for (size_t n = 0; n < orders; ++n)
                nearField.state[n][i] = z[n][i];
}

void AmbisonicEncoder::addRamped (float* out, const float* in, float from, float to, int len) const noexcept
{
    // A still gain (a still object) needs no ramp.
    if (from == to)
    {
        for (int j = 0; j < len; ++j)
            out[j] += from * in[j];
        return;
    }

    const float delta = to - from;
    for (int j = 0; j < len; ++j)
        out[j] += (from + delta * ramp[(size_t) j]) * in[j];
}
