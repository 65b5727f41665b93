// Reductions across the four lanes of an SSE2 vector, for the effects'
// vector kernels.
#pragma once

#include <emmintrin.h>

namespace Zentrice
{

// The largest of four lanes (none NaN).
[[gnu::always_inline]] inline float LargestLane(__m128 v)
{
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    v = _mm_max_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(v);
}

// The smallest of four lanes (none NaN).
[[gnu::always_inline]] inline float SmallestLane(__m128 v)
{
    v = _mm_min_ps(v, _mm_movehl_ps(v, v));
    v = _mm_min_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(v);
}

} // namespace Zentrice
