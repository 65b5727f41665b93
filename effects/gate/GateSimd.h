// FastLog2 and FastExp2 on four lanes (SSE2), for the gate's SSE2 kernel.
// Every lane gives exactly the scalar function's result: the reductions by
// powers of two are exact, so their counts are taken from the exponent in
// one go instead of test by test.
#pragma once

#include <emmintrin.h>

namespace Zentrice
{
namespace GateSimd
{

// Lane by lane: mask ? a : b.
inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 Abs(__m128 x)
{
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// FastLog2 for x >= 0 or NaN with the sign bit clear (a magnitude).
// The scalar steps multiply x by 4^m and subtract m / 16, m = 8a + g:
// a is x < 1.52588e-5 (x scaled by 2^16), and g (0..7) is the greedy
// count of the steps by 2^8, 2^4 and 2^2 that bring the exponent e of
// the (scaled) x to -2 or -1: clamp(ceil((-e - 2) / 2), 0, 7).
inline __m128 FastLog2(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128i below = _mm_cmplt_epi32(bits, _mm_castps_si128(_mm_set1_ps(1.52588e-5f)));
    // Biased exponent of the scaled x; denormals read as -127 + 16, which
    // gives g = 7 like any x below 2^-30.
    const __m128i biased = _mm_add_epi32(_mm_srli_epi32(bits, 23), _mm_and_si128(below, _mm_set1_epi32(16)));
    // ceil((-e - 2) / 2) = (-e - 1) >> 1 with e = biased - 127.
    __m128i g = _mm_srai_epi32(_mm_sub_epi32(_mm_set1_epi32(126), biased), 1);
    // Small values: the 16-bit clamps give the 32-bit ones.
    g = _mm_min_epi16(_mm_max_epi16(g, _mm_setzero_si128()), _mm_set1_epi32(7));
    const __m128i m = _mm_add_epi32(g, _mm_and_si128(below, _mm_set1_epi32(8)));
    // 4^m = 2^(2m): exponent field 127 + 2m.
    const __m128 scale = _mm_castsi128_ps(_mm_add_epi32(_mm_slli_epi32(m, 24), _mm_set1_epi32(127 << 23)));
    const __m128 xs = _mm_mul_ps(x, scale);
    const __m128 acc = _mm_mul_ps(_mm_cvtepi32_ps(m), _mm_set1_ps(-0.0625f));

    __m128 p = _mm_add_ps(_mm_mul_ps(xs, _mm_set1_ps(-0.14007294f)), _mm_set1_ps(0.454635f));
    p = _mm_sub_ps(_mm_mul_ps(p, xs), _mm_set1_ps(0.5749166f));
    p = _mm_add_ps(_mm_mul_ps(p, xs), _mm_set1_ps(0.39130598f));
    p = _mm_sub_ps(_mm_mul_ps(p, xs), _mm_set1_ps(0.13095099f));
    const __m128 r = _mm_add_ps(acc, p);

    const __m128 atOrAboveOne = _mm_cmpge_ps(x, _mm_set1_ps(1.0f));
    const __m128 atOrBelowZero = _mm_cmple_ps(x, _mm_setzero_ps());
    return Select(atOrBelowZero, _mm_set1_ps(-1.0f), _mm_andnot_ps(atOrAboveOne, r));
}

// FastExp2. For -1 < y < 0 the scalar steps add K / 16 to y, K (0..15) the
// largest whole number with y + K / 16 < 0, i.e. ceil(-16 y) - 1; each
// applied step is exact, so y + K / 16 is too. The result is divided by
// 2^(2K), done here as a multiplication by the exact 2^(-2K), which rounds
// the same real value.
inline __m128 FastExp2(__m128 y)
{
    const __m128 z = _mm_mul_ps(y, _mm_set1_ps(-16.0f));
    const __m128i t = _mm_cvttps_epi32(z);
    // Whole z: ceil(z) - 1 = z - 1; otherwise trunc(z).
    const __m128i k = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpeq_ps(_mm_cvtepi32_ps(t), z)));
    const __m128 yr = _mm_add_ps(y, _mm_mul_ps(_mm_cvtepi32_ps(k), _mm_set1_ps(0.0625f)));
    const __m128 scale = _mm_castsi128_ps(_mm_sub_epi32(_mm_set1_epi32(127 << 23), _mm_slli_epi32(k, 24)));

    __m128 r = _mm_mul_ps(_mm_mul_ps(yr, _mm_set1_ps(0.9314716f)), _mm_set1_ps(4.0f));
    r = _mm_add_ps(r, _mm_set1_ps(0.8691619f));
    r = _mm_mul_ps(_mm_mul_ps(r, yr), _mm_set1_ps(8.0f));
    r = _mm_add_ps(r, _mm_set1_ps(0.69314706f));
    r = _mm_mul_ps(_mm_mul_ps(r, yr), _mm_set1_ps(32.0f));
    r = _mm_mul_ps(_mm_add_ps(r, _mm_set1_ps(1.0f)), scale);

    const __m128 atOrAboveZero = _mm_cmpge_ps(y, _mm_setzero_ps());
    const __m128 atOrBelowMinusOne = _mm_cmple_ps(y, _mm_set1_ps(-1.0f));
    return _mm_andnot_ps(atOrBelowMinusOne, Select(atOrAboveZero, _mm_set1_ps(1.0f), r));
}

} // namespace GateSimd
} // namespace Zentrice
