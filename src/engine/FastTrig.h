#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Phase arithmetic for per-bin loops over spectra: polynomials instead of libm, and selects
// instead of branches, so that a loop over 1025 bins vectorises (the sources using it are
// compiled without errno and trapping-math assumptions, which would otherwise block it).
// The error bounds against libm are pinned by FastTrigTest.
namespace fasttrig
{
constexpr float pi = 3.14159265358979323846f;
constexpr float halfPi = pi / 2.0f;
constexpr float twoPi = 2.0f * pi;

// Subtracts the nearest whole number of turns (halves away from zero), leaving the phase in
// [-pi, pi]. |phase| < 2^31 turns.
inline float wrapPhase (float phase) noexcept
{
    const float turns = phase * (1.0f / twoPi);
    return phase - twoPi * (float) (int) (turns + std::copysign (0.5f, turns));
}

inline std::int32_t bitsOf (float v) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

inline float floatOf (std::int32_t bits) noexcept
{
    float v;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

// atan2 (y, x) in radians; atan2 (0, 0) is 0.
inline float atan2 (float y, float x) noexcept
{
    const float ax = std::abs (x), ay = std::abs (y);
    // The smaller and the larger of |x| and |y| (at least 1e-30) are taken on their bit
    // patterns, which order like the values for non-negative floats. As float selects they
    // would test what the octant select below tests, and compilers then duplicate the
    // division and the polynomial into both outcomes.
    const std::int32_t bx = bitsOf (ax), by = bitsOf (ay);
    const float a = floatOf (std::min (bx, by)) / floatOf (std::max (std::max (bx, by), bitsOf (1.0e-30f)));
    const float s = a * a;
    const float octant = a *
        (0.99997726f +
         s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    const float quadrant = ay > ax ? halfPi - octant : octant;
    const float half = x < 0.0f ? pi - quadrant : quadrant;
    return std::copysign (half, y);
}

// Sine and cosine of a phase in [-pi, pi] (as wrapPhase leaves it).
inline void sinCosWrapped (float phase, float& sine, float& cosine) noexcept
{
    // Folded into [-pi/2, pi/2], where the Taylor series converge fast enough.
    const bool outer = std::abs (phase) > halfPi;
    const float x = outer ? std::copysign (pi, phase) - phase : phase;
    const float x2 = x * x;
    sine = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
    const float c = 1.0f +
        x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f + x2 * (-1.0f / 3628800.0f)))));
    cosine = outer ? -c : c;
}

// Sine and cosine of any phase (|phase| < 2^31 turns).
inline void sinCos (float phase, float& sine, float& cosine) noexcept
{
    sinCosWrapped (wrapPhase (phase), sine, cosine);
}
} // namespace fasttrig
