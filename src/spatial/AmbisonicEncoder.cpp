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

    for (auto& object : objects)
    {
        object.filterDistance = 0.0f;
        object.filterDistanceUsed = -1.0f;
        for (auto& filter : object.filters)
            filter = { allPass, 0.0f };
    }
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
                object.filters[(size_t) (n - 1)].coefficients =
                    nearFieldCoefficients (n, object.filterDistance, sampleRate);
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

        for (int i = 0; i < numObjects; ++i)
        {
            if (! block.active[i] || block.signals[i] == nullptr)
                continue;

            const float* signal = block.signals[i] + start;
            const auto& gPrev = previousGains[(size_t) i];
            const auto& gCur = currentGains[(size_t) i];
            if (channels > 0)
                addRamped (outputs[0] + start, signal, gPrev[0], gCur[0], len);

            filterOrders (objects[(size_t) i], signal, len);
            for (int n = 1; n <= encoderOrder; ++n)
            {
                const int last = std::min ((n + 1) * (n + 1), channels);
                for (int k = n * n; k < last; ++k)
                    addRamped (outputs[k] + start, filtered[(size_t) (n - 1)].data(), gPrev[(size_t) k],
                               gCur[(size_t) k], len);
            }
        }
    }

    previousGains = currentGains;
}

void AmbisonicEncoder::filterOrders (ObjectState& object, const float* signal, int len) noexcept
{
    constexpr int orders = maxAmbisonicOrder;
    float b0[orders], b1[orders], a1[orders], z[orders];
    for (int n = 0; n < orders; ++n)
    {
        const auto& f = object.filters[(size_t) n];
        b0[n] = f.coefficients.b0;
        b1[n] = f.coefficients.b1;
        a1[n] = f.coefficients.a1;
        z[n] = f.state;
    }

    for (int j = 0; j < len; ++j)
    {
        const float x = signal[j];
        for (int n = 0; n < orders; ++n)
        {
            const float y = b0[n] * x + z[n];
            z[n] = b1[n] * x - a1[n] * y;
            filtered[(size_t) n][(size_t) j] = y;
        }
    }

    for (int n = 0; n < orders; ++n)
        object.filters[(size_t) n].state = z[n];
}

void AmbisonicEncoder::addRamped (float* out, const float* in, float from, float to, int len) const noexcept
{
    const float delta = to - from;
    for (int j = 0; j < len; ++j)
        out[j] += (from + delta * ramp[(size_t) j]) * in[j];
}
