/*
 * Builds the table that dopplerexp2's exp2 reads and turns a block's gliding transposition into
 * per-sample drift steps. The vectorised loop in driftSteps repeats exp2's steps lane by lane,
 * four samples at a time: shift-round, table lookup, exponent add and cubic, all in double
 * precision. The samples left over after the last group of four go through exp2 itself.
 */
#include "engine/DopplerExp2.h"

#include "engine/GenericVectors.h"
#include "engine/VectorClones.h"

#include <cmath>

namespace dopplerexp2
{
namespace
{
std::array<std::uint64_t, tableSize> makeTable() noexcept
{
    std::array<std::uint64_t, tableSize> t {};
    for (int i = 0; i < tableSize; ++i)
    {
        const double value = std::exp2 ((double) i / tableSize);
        std::memcpy (&t[(size_t) i], &value, sizeof (value));
        // Removes i from the exponent field, because exp2 adds the whole k, including its low five
        // bits, back through ki << 47.
        t[(size_t) i] -= (std::uint64_t) i << (52 - tableBits);
    }
    return t;
}

} // namespace

const std::array<std::uint64_t, tableSize> table = makeTable();

CORVANE_AVX2_CLONES void driftSteps (float from, float change, float invN, int numSamples, float* out) noexcept
{
    using namespace genericvectors;
    // Adding 1.5 * 2^47 rounds x to the nearest k/32 and leaves k in the low mantissa bits; for
    // example, x = 0.5 gives k = 16 and r = 0.
    constexpr double shift = 0x1.8p+52 / tableSize;
    int n = 0;
    for (Ints index { 0, 1, 2, 3 }; n + 4 <= numSamples; n += 4, index += 4)
    {
        // exp2's steps, lane by lane, in the same order and precision.
        const Floats x = (from + change * (__builtin_convertvector(index, Floats) * invN)) * (1.0f / 12.0f);
        const Doubles xd = __builtin_convertvector(x, Doubles);
        Doubles kd = xd + shift;
        const Bits ki = (Bits) kd;
        kd -= shift;
        const Doubles r = xd - kd;
        // Each lane's low five bits of ki pick entry k mod 32, as in exp2.
        const Bits entry { table[(size_t) (ki[0] % tableSize)], table[(size_t) (ki[1] % tableSize)],
                           table[(size_t) (ki[2] % tableSize)], table[(size_t) (ki[3] % tableSize)] };
        const Doubles scale = (Doubles) (entry + (ki << (52 - tableBits)));
        const Doubles z = coefficients[0] * r + coefficients[1];
        const Doubles r2 = r * r;
        Doubles y = coefficients[2] * r + 1.0;
        y = z * r2 + y;
        const Floats ratio = __builtin_convertvector(y * scale, Floats);
        const Floats step = 1.0f - ratio;
        store (out + n, step);
    }
    // Handles the tail of the block when numSamples is not a multiple of four.
    for (; n < numSamples; ++n)
        out[n] = 1.0f - exp2 ((from + change * ((float) n * invN)) * (1.0f / 12.0f));
}
} // namespace dopplerexp2
