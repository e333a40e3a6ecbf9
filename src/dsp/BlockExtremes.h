#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

// The largest magnitude and the range of a block of floats, four lanes at a time. The compiler
// keeps a running float maximum as one scalar chain (it may not reorder a comparison that a
// NaN could decide), so these use SSE's min and max where the target has them and a plain loop
// elsewhere. Both give the bits of the plain loop: SSE's max (a, b) is a > b ? a : b, which
// skips a NaN sample exactly as std::max (running, sample) does.
namespace BlockExtremes
{
struct Range
{
    float lowest, highest;
};

// max (start, |x[0]|, ..., |x[n - 1]|); NaN samples are skipped.
inline float peakMagnitude (const float* x, int n, float start) noexcept
{
    int i = 0;
    float peak = start;
#if defined(__SSE2__)
    const __m128 signBit = _mm_set1_ps (-0.0f);
    __m128 a = _mm_set1_ps (start), b = a;
    for (; i + 8 <= n; i += 8)
    {
        a = _mm_max_ps (_mm_andnot_ps (signBit, _mm_loadu_ps (x + i)), a);
        b = _mm_max_ps (_mm_andnot_ps (signBit, _mm_loadu_ps (x + i + 4)), b);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (a, b));
    for (const float lane : lanes)
        peak = std::max (peak, lane);
#endif
    for (; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

// The lowest and highest of start and x[0..n); NaN samples are skipped.
inline Range range (const float* x, int n, Range start) noexcept
{
    int i = 0;
    Range r = start;
#if defined(__SSE2__)
    __m128 low = _mm_set1_ps (start.lowest), high = _mm_set1_ps (start.highest);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (x + i);
        low = _mm_min_ps (v, low);
        high = _mm_max_ps (v, high);
    }
    alignas (16) float lows[4], highs[4];
    _mm_store_ps (lows, low);
    _mm_store_ps (highs, high);
    for (int k = 0; k < 4; ++k)
    {
        r.lowest = std::min (r.lowest, lows[k]);
        r.highest = std::max (r.highest, highs[k]);
    }
#endif
    for (; i < n; ++i)
    {
        r.lowest = std::min (r.lowest, x[i]);
        r.highest = std::max (r.highest, x[i]);
    }
    return r;
}
} // namespace BlockExtremes
