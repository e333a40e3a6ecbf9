#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Small signal helpers shared by the convolution and binaural tests.
namespace signaltest
{
// Uniform noise in -1..1, reproducible from the seed.
inline std::vector<float> randomSignal (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) length);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

// Sum of squares from sample `from` on.
inline double energy (const std::vector<float>& v, size_t from = 0)
{
    double e = 0.0;
    for (size_t j = from; j < v.size(); ++j)
        e += (double) v[j] * v[j];
    return e;
}

// The first sample that reaches a tenth of the signal's peak magnitude, or -1 for silence.
inline int onset (const std::vector<float>& v)
{
    float peak = 0.0f;
    for (float s : v)
        peak = std::max (peak, std::abs (s));
    for (size_t j = 0; j < v.size(); ++j)
        if (peak > 0.0f && std::abs (v[j]) >= 0.1f * peak)
            return (int) j;
    return -1;
}
} // namespace signaltest
