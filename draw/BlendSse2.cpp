// The copy blend with the source's own alpha at full weight, four pixels at
// a time (SSE2): what a knob or any image with soft edges costs to paint.
//
// With the operation's alpha 1 the blend rule (draw/Blend.h) reduces, for
// every channel t (target), s (source) and source alpha a, exactly to
//   floor((s a + t (255 - a) + 127) / 255),
// whose numerator stays below 65536, so it runs in 16-bit lanes; and
// floor(w / 255) = (w + 1 + (w >> 8)) >> 8 for every such w. (Checked for
// all 256^3 cases against the rule; the kit's tests compare the two forms.)
#include <emmintrin.h>

#include "draw/Blend.h"

namespace DrawBlend
{
namespace
{
// Two pixels widened to 16-bit lanes, blended.
inline __m128i BlendTwo(__m128i target, __m128i source)
{
    // Each pixel's alpha in all four of its lanes (lane 3 of each half).
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    __m128i w = _mm_add_epi16(_mm_mullo_epi16(source, alpha), _mm_mullo_epi16(target, inverse));
    w = _mm_add_epi16(w, _mm_set1_epi16(127));
    // floor(w / 255)
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(w, _mm_set1_epi16(1)), _mm_srli_epi16(w, 8)), 8);
}
} // namespace

void BlendRowSourceAlphaSse2(std::uint32_t* target, const std::uint32_t* source, int n)
{
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i low = BlendTwo(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i high = BlendTwo(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(s, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i)
        target[i] = BlendPixel<DrawMode::kCopy>(target[i], source[i], 256 * static_cast<int>(source[i] >> 24));
}
} // namespace DrawBlend
