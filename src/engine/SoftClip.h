#pragma once

#if defined(__SSE2__)
    #include <xmmintrin.h>
#endif

namespace SoftClipCurve
{
constexpr float knee = 0.8f;

// The curve beyond the knee, for x = the distance past it: x / (1 + x^2).
inline float beyondKnee (float x) noexcept
{
    return x / (x * x + 1.0f);
}
} // namespace SoftClipCurve

// The delay-line and feedback clip curve: identity within +-0.8, then a knee of the form
// x / (1 + x^2) above it, which peaks at 1.3 (reached at 1.8) and falls back slowly beyond.
inline float softClip (float v) noexcept
{
    using namespace SoftClipCurve;
    if (v > knee)
        return knee + beyondKnee (v - knee);
    if (v < -knee)
        return -knee + beyondKnee (v + knee);
    return v;
}

#if defined(__SSE2__)
// softClip of four values, both knees computed and one chosen: the same bits as softClip.
inline __m128 softClip (__m128 v) noexcept
{
    using namespace SoftClipCurve;
    const __m128 k = _mm_set1_ps (knee);
    const __m128 one = _mm_set1_ps (1.0f);
    const auto beyond = [one] (__m128 x) { return _mm_div_ps (x, _mm_add_ps (_mm_mul_ps (x, x), one)); };
    const __m128 upper = _mm_add_ps (k, beyond (_mm_sub_ps (v, k)));
    const __m128 lower = _mm_add_ps (_mm_set1_ps (-knee), beyond (_mm_add_ps (v, k)));
    const __m128 isUpper = _mm_cmpgt_ps (v, k);
    const __m128 isLower = _mm_cmplt_ps (v, _mm_set1_ps (-knee));
    const __m128 belowUpper = _mm_or_ps (_mm_and_ps (isLower, lower), _mm_andnot_ps (isLower, v));
    return _mm_or_ps (_mm_and_ps (isUpper, upper), _mm_andnot_ps (isUpper, belowUpper));
}
#endif
