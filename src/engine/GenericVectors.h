#pragma once

#include <cstdint>
#include <cstring>

// Vectors in the compiler's generic vector extension (GCC and Clang): SSE2 registers on the
// x86-64 baseline, wider ones in an AVX2 clone, NEON on ARM. Arithmetic on them rounds lane by
// lane exactly as the same float or double expression does.
//
// Eight-lane vectors are AVX-sized, and passing them by value follows another calling
// convention in a build with AVX than without. The helpers below are always inlined, so no
// call ever passes one, and the compiler's warning about that convention does not apply to
// them (nor to the kernels that call them).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace genericvectors
{
typedef float Floats __attribute__ ((vector_size (16)));
typedef std::int32_t Ints __attribute__ ((vector_size (16)));
typedef double Doubles __attribute__ ((vector_size (32)));
typedef double Doubles2 __attribute__ ((vector_size (16)));
typedef std::uint64_t Bits __attribute__ ((vector_size (32)));
typedef float Floats8 __attribute__ ((vector_size (32)));

template <typename Vector, typename Element>
__attribute__ ((always_inline)) inline Vector load (const Element* from) noexcept
{
    Vector v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

template <typename Vector, typename Element>
__attribute__ ((always_inline)) inline void store (Element* to, const Vector& v) noexcept
{
    std::memcpy (to, &v, sizeof (v));
}

// a where the mask lane is all ones, b where it is zero.
inline Floats select (Ints mask, Floats a, Floats b) noexcept
{
    return (Floats) (((Ints) a & mask) | ((Ints) b & ~mask));
}

// Rows a, b, c, d of four become columns: on return a holds the first lanes of all four, and so on.
inline void transpose (Floats& a, Floats& b, Floats& c, Floats& d) noexcept
{
    const Floats abLow = __builtin_shufflevector (a, b, 0, 4, 1, 5);
    const Floats cdLow = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const Floats abHigh = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Floats cdHigh = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (abLow, cdLow, 0, 1, 4, 5);
    b = __builtin_shufflevector (abLow, cdLow, 2, 3, 6, 7);
    c = __builtin_shufflevector (abHigh, cdHigh, 0, 1, 4, 5);
    d = __builtin_shufflevector (abHigh, cdHigh, 2, 3, 6, 7);
}

// Two four-lane halves as one eight-lane vector, and back.
__attribute__ ((always_inline)) inline Floats8 join (Floats low, Floats high) noexcept
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

__attribute__ ((always_inline)) inline Floats lowHalf (const Floats8& v) noexcept
{
    return __builtin_shufflevector (v, v, 0, 1, 2, 3);
}

__attribute__ ((always_inline)) inline Floats highHalf (const Floats8& v) noexcept
{
    return __builtin_shufflevector (v, v, 4, 5, 6, 7);
}

// Four complex values as (re, im) pairs in eight lanes.
namespace pairs
{
// (re, im) becomes (im, re) in every pair.
__attribute__ ((always_inline)) inline Floats8 swap (const Floats8& v) noexcept
{
    return __builtin_shufflevector (v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}

// The pairs in reverse order, each pair kept as (re, im).
__attribute__ ((always_inline)) inline Floats8 reverse (const Floats8& v) noexcept
{
    return __builtin_shufflevector (v, v, 6, 7, 4, 5, 2, 3, 0, 1);
}

// Every imaginary part negated.
__attribute__ ((always_inline)) inline Floats8 conjugate (const Floats8& v) noexcept
{
    return v * Floats8 { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
}

// a·b pair by pair, rounded as the scalar (ar·br − ai·bi, ar·bi + ai·br): three in-lane
// shuffles, where splitting the pairs into real and imaginary vectors and back takes several
// across lanes.
__attribute__ ((always_inline)) inline Floats8 multiply (const Floats8& a, const Floats8& b) noexcept
{
    const Floats8 re = __builtin_shufflevector (a, a, 0, 0, 2, 2, 4, 4, 6, 6);
    const Floats8 im = __builtin_shufflevector (a, a, 1, 1, 3, 3, 5, 5, 7, 7);
    const Floats8 sign { -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f };
    return re * b + (im * swap (b)) * sign;
}
} // namespace pairs
} // namespace genericvectors

#pragma GCC diagnostic pop
