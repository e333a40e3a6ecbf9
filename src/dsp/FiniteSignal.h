#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Tests and repairs of float signals that a non-finite value (NaN or infinity) must never
// poison for good. They read the bit pattern (exponent all ones means NaN or infinity), so
// they hold under any floating-point mode and vectorise as integer operations.
namespace FiniteSignal
{
constexpr std::uint32_t exponentMask = 0x7f800000u;

inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline bool isFinite (float x) noexcept
{
    return (bitsOf (x) & exponentMask) != exponentMask;
}

// x, or silence when x is not finite.
inline float finiteOrZero (float x) noexcept
{
    return isFinite (x) ? x : 0.0f;
}

// True when all n samples are finite; one pass without an early exit, so it vectorises. The
// flags are or-ed rather than a maximum kept: SSE2 has no unsigned maximum, and the emulated
// one made a chain four instructions long per vector.
inline bool allFinite (const float* x, std::size_t n) noexcept
{
    std::uint32_t nonFinite = 0;
    for (std::size_t i = 0; i < n; ++i)
        nonFinite |= (bitsOf (x[i]) & exponentMask) == exponentMask ? 1u : 0u;
    return nonFinite == 0;
}

// Replaces every non-finite sample of x by 0; finite samples keep every bit.
inline void zeroNonFinite (float* x, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        x[i] = finiteOrZero (x[i]);
}

// Repairs x only when it holds a non-finite sample; returns whether it did.
inline bool repair (float* x, std::size_t n) noexcept
{
    if (allFinite (x, n))
        return false;
    zeroNonFinite (x, n);
    return true;
}
} // namespace FiniteSignal
