#include "engine/pixel_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesperine {

namespace {

void darken_scalar(uint8_t* px, const uint8_t* mask, size_t count, uint32_t k) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t f = 256 - ((mask[i] * k) >> 8);
    uint8_t* p = px + i * 4;
    p[0] = static_cast<uint8_t>((p[0] * f) >> 8);
    p[1] = static_cast<uint8_t>((p[1] * f) >> 8);
    p[2] = static_cast<uint8_t>((p[2] * f) >> 8);
  }
}

}  // namespace

void darken_by_mask(uint8_t* pixels, const uint8_t* mask, size_t count, uint32_t k) {
  size_t i = 0;
#if defined(__SSE2__)
  // Four pixels a step in 16-bit lanes: c x f <= 255 x 256 fits, and a factor of 256 on the
  // alpha lanes leaves alpha as it was, so the result is exactly the scalar formula.
  const __m128i zero = _mm_setzero_si128();
  const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k));
  const __m128i full = _mm_set1_epi16(256);
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  for (; i + 4 <= count; i += 4) {
    const int32_t m4 = static_cast<int32_t>(mask[i]) | (static_cast<int32_t>(mask[i + 1]) << 8) |
                       (static_cast<int32_t>(mask[i + 2]) << 16) |
                       (static_cast<int32_t>(mask[i + 3]) << 24);
    const __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero);  // 4 x u16
    const __m128i f = _mm_sub_epi16(full, _mm_srli_epi16(_mm_mullo_epi16(m, kv), 8));
    const __m128i f2 = _mm_unpacklo_epi16(f, f);  // f0 f0 f1 f1 f2 f2 f3 f3
    __m128i f01 = _mm_unpacklo_epi32(f2, f2);     // f0 x4, f1 x4
    __m128i f23 = _mm_unpackhi_epi32(f2, f2);     // f2 x4, f3 x4
    f01 = _mm_or_si128(_mm_andnot_si128(alpha_lanes, f01), _mm_and_si128(alpha_lanes, full));
    f23 = _mm_or_si128(_mm_andnot_si128(alpha_lanes, f23), _mm_and_si128(alpha_lanes, full));
    uint8_t* p = pixels + i * 4;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), f01), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), f23), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
  }
#endif
  darken_scalar(pixels + i * 4, mask + i, count - i, k);
}

}  // namespace vesperine
