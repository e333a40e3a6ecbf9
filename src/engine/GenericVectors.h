#pragma once

#include <cstdint>
#include <cstring>

// Four-lane vectors in the compiler's generic vector extension (GCC and Clang): SSE2 registers
// on the x86-64 baseline, wider ones in an AVX2 clone, NEON on ARM. Arithmetic on them rounds
// lane by lane exactly as the same float or double expression does.
namespace genericvectors
{
typedef float Floats __attribute__ ((vector_size (16)));
typedef std::int32_t Ints __attribute__ ((vector_size (16)));
typedef double Doubles __attribute__ ((vector_size (32)));
typedef std::uint64_t Bits __attribute__ ((vector_size (32)));

template <typename Vector, typename Element>
inline Vector load (const Element* from) noexcept
{
    Vector v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

template <typename Vector, typename Element>
inline void store (Element* to, Vector v) noexcept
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
} // namespace genericvectors
