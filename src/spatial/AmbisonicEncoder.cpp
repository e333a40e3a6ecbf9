#include "spatial/AmbisonicEncoder.h"

#include "engine/GenericVectors.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double speedOfSound = 343.0; // m/s
// Reference radius 1.5 m: 343 / (2 pi 1.5) Hz per order.
constexpr double referenceFrequency = 36.39343;
constexpr float distanceSmoothing = 0.15f; // per block
constexpr float rebuildThreshold = 0.01f;  // metres

using genericvectors::Floats8;

// Up to three output channels of one order over one chunk. A channel's gain for object c ramps
// from[t][c] + delta[t][c] x ramp[j], so it adds the sum over c of from[t][c] x in[c][j] plus
// ramp[j] times the sum over c of delta[t][c] x in[c][j]: each object's signal is loaded once for
// the whole tile, and the tile's two sums per channel are independent chains that overlap. An
// object that does not move (every delta 0) adds nothing to the second sum and is skipped there.
template <int tile>
__attribute__ ((always_inline)) inline void
encodeTile (float* const* out, const float* const* in, const float* const* from, const float* const* delta,
            const bool* moving, int count, const float* ramp, int len) noexcept
{
    constexpr int width = 8;
    int j = 0;
    for (; j + 2 * width <= len; j += 2 * width)
    {
        Floats8 still[(size_t) tile][2] {}, ramped[(size_t) tile][2] {};
        for (int c = 0; c < count; ++c)
        {
            Floats8 x0, x1;
            std::memcpy (&x0, in[c] + j, sizeof (x0));
            std::memcpy (&x1, in[c] + j + width, sizeof (x1));
            for (int t = 0; t < tile; ++t)
            {
                still[t][0] += from[t][c] * x0;
                still[t][1] += from[t][c] * x1;
            }
            if (moving[c])
                for (int t = 0; t < tile; ++t)
                {
                    ramped[t][0] += delta[t][c] * x0;
                    ramped[t][1] += delta[t][c] * x1;
                }
        }
        Floats8 r0, r1;
        std::memcpy (&r0, ramp + j, sizeof (r0));
        std::memcpy (&r1, ramp + j + width, sizeof (r1));
        for (int t = 0; t < tile; ++t)
        {
            Floats8 o0, o1;
            std::memcpy (&o0, out[t] + j, sizeof (o0));
            std::memcpy (&o1, out[t] + j + width, sizeof (o1));
            o0 += still[t][0] + ramped[t][0] * r0;
            o1 += still[t][1] + ramped[t][1] * r1;
            std::memcpy (out[t] + j, &o0, sizeof (o0));
            std::memcpy (out[t] + j + width, &o1, sizeof (o1));
        }
    }

    for (; j < len; ++j)
        for (int t = 0; t < tile; ++t)
        {
            float stillSum = 0.0f, rampedSum = 0.0f;
            for (int c = 0; c < count; ++c)
            {
                stillSum += from[t][c] * in[c][j];
                rampedSum += delta[t][c] * in[c][j];
            }
            out[t][j] += stillSum + rampedSum * ramp[j];
        }
}

// The channels [first, last) of one order: tiles of three, then the one or two left.
CORVANE_AVX2_CLONES void encodeOrder (float* const* out, int numChannels, const float* const* in,
                                      const float* const* from, const float* const* delta, const bool* moving,
                                      int count, const float* ramp, int len) noexcept
{
    int k = 0;
    for (; k + 3 <= numChannels; k += 3)
        encodeTile<3> (out + k, in, from + k, delta + k, moving, count, ramp, len);
    if (numChannels - k == 2)
        encodeTile<2> (out + k, in, from + k, delta + k, moving, count, ramp, len);
    else if (numChannels - k == 1)
        encodeTile<1> (out + k, in, from + k, delta + k, moving, count, ramp, len);
}

// Chunks move between one signal per object and the objects side by side a whole vector at a
// time, by a 4 x 4 transpose, instead of one sample at a time.
using Floats4 = genericvectors::Floats;
} // namespace

float AmbisonicEncoder::orderWeight (int order, int maxOrder) noexcept
{
    return (float) std::cos ((double) order * pi / (2.0 * (double) maxOrder + 2.0));
}

AmbisonicEncoder::NearFieldCoefficients AmbisonicEncoder::nearFieldCoefficients (int order, float distanceMetres,
                                                                                 double sampleRate) noexcept
{
    return nearFieldCoefficients (order, distanceMetres, sampleRate, referenceTangent (order, sampleRate));
}

double AmbisonicEncoder::referenceTangent (int order, double sampleRate) noexcept
{
    const double f2 = std::min (sampleRate / 4.0, order * referenceFrequency);
    return std::tan (pi * f2 / sampleRate);
}

AmbisonicEncoder::NearFieldCoefficients AmbisonicEncoder::nearFieldCoefficients (int order, float distanceMetres,
                                                                                 double sampleRate, double k2) noexcept
{
    const double f1 =
        std::min (sampleRate / 4.0, order * speedOfSound / (2.0 * pi * std::max ((double) distanceMetres, 0.05)));
    const double k1 = std::tan (pi * f1 / sampleRate);
    const double q = 1.0 / (1.0 + k1);
    return { (float) ((1.0 + k2) * q), (float) ((k2 - 1.0) * q), (float) ((k1 - 1.0) * q) };
}

void AmbisonicEncoder::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    for (int n = 1; n <= maxAmbisonicOrder; ++n)
        referenceTangents[(size_t) (n - 1)] = referenceTangent (n, sampleRate);

    // 1 kHz all-pass until the first block builds the real filters.
    const double k = std::tan (pi * 1000.0 / sampleRate);
    const NearFieldCoefficients allPass { (float) ((k - 1.0) / (k + 1.0)), 1.0f, (float) ((k - 1.0) / (k + 1.0)) };

    for (int i = 0; i < numObjects; ++i)
    {
        objects[(size_t) i] = {};
        for (int n = 1; n <= maxAmbisonicOrder; ++n)
            setFilter (i, n, allPass);
    }
    clearFilterMemories();
    for (auto& g : currentGains)
        g.fill (0.0f);
    for (auto& g : previousGains)
        g.fill (0.0f);
}

void AmbisonicEncoder::clearFilterMemories() noexcept
{
    for (auto& memories : nearField.state)
        memories.fill (0.0f);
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
        auto& object = objects[(size_t) i];
        if (! active[i])
        {
            gains.fill (0.0f);
            object.gainOrder = -1;
            continue;
        }

        // A still object keeps its gains: the harmonics are computed only when it moves.
        const SourcePosition& p = positions[i];
        if (object.gainOrder != order || object.gainAzimuth != p.azimuth || object.gainElevation != p.elevation)
        {
            std::array<float, maxAmbisonicChannels> harmonics {};
            evalSHUpTo (order, p.azimuth, p.elevation, harmonics.data());
            for (int n = 0; n <= order; ++n)
                for (int k = n * n; k < (n + 1) * (n + 1); ++k)
                    gains[(size_t) k] = orderWeights[(size_t) n] * harmonics[(size_t) k];
            std::fill (gains.begin() + channels, gains.end(), 0.0f);
            object.gainOrder = order;
            object.gainAzimuth = p.azimuth;
            object.gainElevation = p.elevation;
        }

        const float target = 10.0f * p.distance;
        object.filterDistance += distanceSmoothing * (target - object.filterDistance);
        if (std::abs (object.filterDistance - object.filterDistanceUsed) > rebuildThreshold)
        {
            // Every order is rebuilt, not only those of the current format, so that a later
            // switch to a higher order finds filters that match the distance.
            for (int n = 1; n <= maxAmbisonicOrder; ++n)
                setFilter (
                    i, n,
                    nearFieldCoefficients (n, object.filterDistance, sampleRate, referenceTangents[(size_t) (n - 1)]));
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

    // The audible objects, in object order, with each channel's gain and gain step.
    std::array<int, numObjects> audible {};
    int count = 0;
    for (int i = 0; i < numObjects; ++i)
        if (block.active[i] && block.signals[i] != nullptr)
            audible[(size_t) count++] = i;

    std::array<std::array<float, numObjects>, maxAmbisonicChannels> from {}, delta {};
    std::array<const float*, maxAmbisonicChannels> fromRows {}, deltaRows {};
    std::array<bool, numObjects> moving {};
    for (int k = 0; k < channels; ++k)
    {
        for (int c = 0; c < count; ++c)
        {
            const auto i = (size_t) audible[(size_t) c];
            from[(size_t) k][(size_t) c] = previousGains[i][(size_t) k];
            delta[(size_t) k][(size_t) c] = currentGains[i][(size_t) k] - previousGains[i][(size_t) k];
            moving[(size_t) c] = moving[(size_t) c] || delta[(size_t) k][(size_t) c] != 0.0f;
        }
        fromRows[(size_t) k] = from[(size_t) k].data();
        deltaRows[(size_t) k] = delta[(size_t) k].data();
    }

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = std::min (chunkSize, numSamples - start);
        for (int j = 0; j < len; ++j)
            ramp[(size_t) j] = (float) (start + j) * step;

        filterOrders (block, start, len, encoderOrder);
        std::array<const float*, numObjects> inputs {};
        for (int n = 0; n <= encoderOrder && n * n < channels; ++n)
        {
            // Order 0 (W) takes the signal itself, every higher order its near-field filtered one.
            for (int c = 0; c < count; ++c)
            {
                const auto i = (size_t) audible[(size_t) c];
                inputs[(size_t) c] = n == 0 ? block.signals[i] + start : filtered[i][(size_t) (n - 1)].data();
            }
            const int first = n * n, last = std::min ((n + 1) * (n + 1), channels);
            std::array<float*, 2 * maxAmbisonicOrder + 1> outs {};
            for (int k = first; k < last; ++k)
                outs[(size_t) (k - first)] = outputs[k] + start;
            encodeOrder (outs.data(), last - first, inputs.data(), fromRows.data() + first, deltaRows.data() + first,
                         moving.data(), count, ramp.data(), len);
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

void AmbisonicEncoder::filterOrders (const ObjectBlock& block, int start, int len, int usedOrders) noexcept
{
    constexpr size_t lanes = 4;
    constexpr auto count = (size_t) numObjects;
    constexpr size_t groups = count / lanes;
    static_assert (count % lanes == 0, "the objects fill whole vectors");

    // The chunk's input, the objects side by side; an inactive object runs on silence, and its
    // memories are put back afterwards.
    std::array<bool, count> running {};
    std::array<const float*, count> inputs {};
    for (size_t i = 0; i < count; ++i)
    {
        running[i] = block.active[i] && block.signals[i] != nullptr;
        inputs[i] = running[i] ? block.signals[i] + start : silence.data();
    }
    const size_t whole = (size_t) len & ~(lanes - 1);
    for (size_t g = 0; g < groups; ++g)
    {
        for (size_t j = 0; j < whole; j += lanes)
        {
            Floats4 rows[lanes];
            for (size_t m = 0; m < lanes; ++m)
                std::memcpy (&rows[m], inputs[g * lanes + m] + j, sizeof (Floats4));
            genericvectors::transpose (rows[0], rows[1], rows[2], rows[3]);
            for (size_t k = 0; k < lanes; ++k)
                std::memcpy (&sideBySide[j + k][g * lanes], &rows[k], sizeof (Floats4));
        }
        for (size_t j = whole; j < (size_t) len; ++j)
            for (size_t m = 0; m < lanes; ++m)
                sideBySide[j][g * lanes + m] = inputs[g * lanes + m][j];
    }

    // Three orders at a time over the whole chunk, their memories in registers: 36 independent
    // recursions in whole vectors, enough to hide each one's latency.
    static_assert (maxAmbisonicOrder % ordersPerPass == 0, "the orders fill whole passes");
    for (size_t first = 0; first < (size_t) maxAmbisonicOrder; first += ordersPerPass)
    {
        Floats4 z[ordersPerPass][groups];
        std::memcpy (z, &nearField.state[first], sizeof (z));

        for (size_t j = 0; j < (size_t) len; ++j)
        {
            Floats4 x[groups];
            std::memcpy (x, &sideBySide[j], sizeof (x));
            for (size_t o = 0; o < ordersPerPass; ++o)
                for (size_t g = 0; g < groups; ++g)
                {
                    Floats4 b0, b1, a1;
                    std::memcpy (&b0, &nearField.b0[first + o][g * lanes], sizeof (b0));
                    std::memcpy (&b1, &nearField.b1[first + o][g * lanes], sizeof (b1));
                    std::memcpy (&a1, &nearField.a1[first + o][g * lanes], sizeof (a1));
                    const Floats4 out = b0 * x[g] + z[o][g];
                    z[o][g] = b1 * x[g] - a1 * out;
                    std::memcpy (&orderOutput[o][j][g * lanes], &out, sizeof (out));
                }
        }

        for (size_t o = 0; o < ordersPerPass; ++o)
        {
            const size_t n = first + o;
            alignas (16) std::array<float, count> memories;
            std::memcpy (memories.data(), z[o], sizeof (memories));
            for (size_t i = 0; i < count; ++i)
                if (running[i])
                    nearField.state[n][i] = memories[i];

            // Unused orders run only to keep their memories.
            if (n >= (size_t) usedOrders)
                continue;
            for (size_t g = 0; g < groups; ++g)
            {
                for (size_t j = 0; j < whole; j += lanes)
                {
                    Floats4 rows[lanes];
                    for (size_t k = 0; k < lanes; ++k)
                        std::memcpy (&rows[k], &orderOutput[o][j + k][g * lanes], sizeof (Floats4));
                    genericvectors::transpose (rows[0], rows[1], rows[2], rows[3]);
                    for (size_t m = 0; m < lanes; ++m)
                        std::memcpy (&filtered[g * lanes + m][n][j], &rows[m], sizeof (Floats4));
                }
                for (size_t j = whole; j < (size_t) len; ++j)
                    for (size_t m = 0; m < lanes; ++m)
                        filtered[g * lanes + m][n][j] = orderOutput[o][j][g * lanes + m];
            }
        }
    }
}
