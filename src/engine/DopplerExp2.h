#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// 2^x for the Doppler pitch ratio, in the steps of the C library's table-driven exp2f: x is
// split into k/32 plus a remainder r with |r| <= 1/64, 2^(k/32) comes from a table and 2^r
// from a cubic, all in double precision, rounded to float once. The result carries the bits
// std::exp2 gives (DopplerExp2Test pins it over [-1, 1], every transposition of +-12
// semitones), so the drift a moving object accumulates keeps its sound; what it adds is a
// form the compiler vectorises, block by block. Valid for |x| <= 64.
namespace dopplerexp2
{
constexpr int tableBits = 5;
constexpr int tableSize = 1 << tableBits;

// Entry i: the bits of 2^(i/32) less i / 32 in the exponent field, so that adding k << 47 to
// entry (k mod 32) makes the bits of 2^(k/32) for any whole k.
extern const std::array<std::uint64_t, tableSize> table;
// 2^r ~= 1 + c2 r + c1 r^2 + c0 r^3 on |r| <= 1/64.
constexpr double coefficients[3] = { 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1 };

inline float exp2 (float x) noexcept
{
    constexpr double shift = 0x1.8p+52 / tableSize; // rounds x to k/32 in the low mantissa bits

    const double xd = x;
    double kd = xd + shift;
    std::uint64_t ki;
    std::memcpy (&ki, &kd, sizeof (ki));
    kd -= shift;
    const double r = xd - kd;
    const std::uint64_t bits = table[(size_t) (ki % tableSize)] + (ki << (52 - tableBits));
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    const double z = coefficients[0] * r + coefficients[1];
    const double r2 = r * r;
    double y = coefficients[2] * r + 1.0;
    y = z * r2 + y;
    return (float) (y * scale);
}

// out[n] = 1 - exp2 ((from + change * (n * invN)) / 12) for n in [0, numSamples): the drift
// each sample of a block adds while the transposition glides from `from` semitones by
// `change` across the block, invN being 1 / the block's length.
void driftSteps (float from, float change, float invN, int numSamples, float* out) noexcept;
} // namespace dopplerexp2
