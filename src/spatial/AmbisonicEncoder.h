#pragma once

#include "spatial/ObjectBlock.h"
#include "spatial/SpatializationAlgorithm.h"
#include "spatial/SphericalHarmonics.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// Encodes the twelve objects into Ambisonics of order 1..6 (ACN, SN3D, max-rE weighted) with
// a first-order near-field filter per object and order, driven by the object's distance.
class AmbisonicEncoder
{
public:
    static constexpr int numObjects = ObjectBlock::numObjects;

    // Bilinear transform of (s + K2) / (s + K1): y = b0 x + b1 x[-1] - a1 y[-1].
    struct NearFieldCoefficients
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float a1 = 0.0f;
    };

    // Max-rE style taper w_n = cos (n pi / (2N + 2)) for order n of a maximum order N.
    static float orderWeight (int order, int maxOrder) noexcept;

    // Near-field filter of `order` for a source at `distanceMetres`.
    static NearFieldCoefficients nearFieldCoefficients (int order, float distanceMetres, double sampleRate) noexcept;

    // Forgets all distance and filter state at the prepared sample rate; the first block of each
    // object builds its filters.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Once per block: this block's gains of every object and the distance filters of the
    // active ones. `positions` holds radians and normalised distance (metres = 10 x distance).
    void update (int order, const SourcePosition* positions, const bool* active) noexcept;

    // Adds the encoded objects to the first min((N+1)^2, numOutputChannels) outputs, gains
    // ramped from the previous block's; afterwards this block's gains become the previous ones.
    void render (const ObjectBlock& block, float* const* outputs, int numOutputChannels) noexcept;

    int getOrder() const noexcept { return encoderOrder; }
    int numEncodedChannels() const noexcept { return encoderOrder < 0 ? 0 : (encoderOrder + 1) * (encoderOrder + 1); }
    const std::array<float, maxAmbisonicChannels>& gains (int object) const noexcept
    {
        return currentGains[(size_t) object];
    }
    float getFilterDistance (int object) const noexcept { return objects[(size_t) object].filterDistance; }
    float getFilterDistanceUsed (int object) const noexcept { return objects[(size_t) object].filterDistanceUsed; }
    const NearFieldCoefficients& filterCoefficients (int object, int order) const noexcept
    {
        return objects[(size_t) object].filters[(size_t) (order - 1)].coefficients;
    }

private:
    static constexpr int chunkSize = 256;

    struct NearFieldFilter
    {
        NearFieldCoefficients coefficients;
        float state = 0.0f;
    };

    struct ObjectState
    {
        float filterDistance = 0.0f;      // metres, smoothed per block
        float filterDistanceUsed = -1.0f; // the distance the filters were built for
        std::array<NearFieldFilter, maxAmbisonicOrder> filters {};
    };

    // Runs the object's six order filters side by side over one chunk of its signal: the
    // recursions are independent, so their latencies overlap. Unused orders keep following it.
    void filterOrders (ObjectState& object, const float* signal, int len) noexcept;

    // out[j] += (from + (to - from) x ramp[j]) x in[j]
    void addRamped (float* out, const float* in, float from, float to, int len) const noexcept;

    double sampleRate = 44100.0;
    int encoderOrder = -1;
    std::array<float, maxAmbisonicOrder + 1> orderWeights {};
    std::array<ObjectState, numObjects> objects {};
    std::array<std::array<float, maxAmbisonicChannels>, numObjects> currentGains {};
    std::array<std::array<float, maxAmbisonicChannels>, numObjects> previousGains {};
    std::array<float, chunkSize> ramp {}; // n / (N - 1) of the chunk's samples
    std::array<std::array<float, chunkSize>, maxAmbisonicOrder> filtered {};
};
