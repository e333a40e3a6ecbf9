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

    // Silences the near-field filters' memories; their coefficients and the gains stay.
    void clearFilterMemories() noexcept;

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
    NearFieldCoefficients filterCoefficients (int object, int order) const noexcept
    {
        const auto n = (size_t) (order - 1), i = (size_t) object;
        return { nearField.b0[n][i], nearField.b1[n][i], nearField.a1[n][i] };
    }

private:
    // K2 of an order's near-field filter, the tangent of its reference-radius frequency. It
    // depends only on the order and the rate, so a moving object's rebuilds take it ready made.
    static double referenceTangent (int order, double sampleRate) noexcept;
    static NearFieldCoefficients nearFieldCoefficients (int order, float distanceMetres, double sampleRate,
                                                        double k2) noexcept;

    // A chunk's filtered signals of every object and order stay in the first-level cache.
    static constexpr int chunkSize = 64;

    struct ObjectState
    {
        float filterDistance = 0.0f;      // metres, smoothed per block
        float filterDistanceUsed = -1.0f; // the distance the filters were built for
        // The direction and order currentGains were computed for; order -1 when they are not
        // an encoding (a silent object, or none yet).
        float gainAzimuth = 0.0f, gainElevation = 0.0f;
        int gainOrder = -1;
    };

    // One value per order and object, the objects side by side: a single pass runs every
    // order of every object, twelve independent recursions per order in whole vectors.
    template <typename T>
    using PerOrderAndObject = std::array<std::array<T, numObjects>, maxAmbisonicOrder>;
    struct NearFieldBank
    {
        alignas (16) PerOrderAndObject<float> b0 {}, b1 {}, a1 {}, state {};
    };

    void setFilter (int object, int order, const NearFieldCoefficients& c) noexcept;

    // Runs the near-field filters of all orders of all active objects over one chunk; an
    // inactive object's memories hold. Unused orders keep following their object, though only
    // the first usedOrders orders' signals are kept.
    void filterOrders (const ObjectBlock& block, int start, int len, int usedOrders) noexcept;

    double sampleRate = 44100.0;
    std::array<double, maxAmbisonicOrder> referenceTangents {}; // K2 of each order at the rate
    int encoderOrder = -1;
    std::array<float, maxAmbisonicOrder + 1> orderWeights {};
    std::array<ObjectState, numObjects> objects {};
    std::array<std::array<float, maxAmbisonicChannels>, numObjects> currentGains {};
    std::array<std::array<float, maxAmbisonicChannels>, numObjects> previousGains {};
    NearFieldBank nearField;
    std::array<float, chunkSize> ramp {}; // n / (N - 1) of the chunk's samples
    std::array<float, chunkSize> silence {};
    // A chunk's object signals side by side, and one pass's filtered signals the same way.
    static constexpr int ordersPerPass = 3;
    alignas (16) std::array<std::array<float, numObjects>, chunkSize> sideBySide {};
    alignas (16) std::array<std::array<std::array<float, numObjects>, chunkSize>, ordersPerPass> orderOutput {};
    // Per object and order, the chunk's filtered signal.
    std::array<std::array<std::array<float, chunkSize>, maxAmbisonicOrder>, numObjects> filtered {};
};
