#include "engine/pixel_ops.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define VESPERINE_PIXEL_AVX2 1
#endif

namespace vesperine {

namespace {

uint32_t darken_factor(uint8_t m, uint32_t k) { return 256 - ((m * k) >> 8); }

// (old x (256 - a) + value x a) >> 8, the blend of every primitive.
uint8_t mix(uint32_t old, uint32_t value, uint32_t a) {
  return static_cast<uint8_t>((old * (256 - a) + value * a) >> 8);
}

void darken_scalar(uint8_t* px, const uint8_t* mask, size_t count, uint32_t k) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t f = darken_factor(mask[i], k);
    uint8_t* p = px + i * 4;
    p[0] = static_cast<uint8_t>((p[0] * f) >> 8);
    p[1] = static_cast<uint8_t>((p[1] * f) >> 8);
    p[2] = static_cast<uint8_t>((p[2] * f) >> 8);
  }
}

void blend_then_darken_scalar(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t count,
                              uint32_t a, uint32_t k) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t* d = dst + i * 4;
    const uint8_t* s = src + i * 4;
    if (a >= 256) {
      std::memcpy(d, s, 3);
      d[3] = 255;
    } else {
      for (size_t c = 0; c < 3; ++c) d[c] = mix(d[c], s[c], a);
    }
    const uint32_t f = darken_factor(mask[i], k);
    for (size_t c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((d[c] * f) >> 8);
  }
}

void fade_over_black_scalar(uint8_t* dst, const uint8_t* src, size_t count, uint32_t a) {
  for (size_t i = 0; i < count; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      uint8_t& d = dst[i * 4 + c];
      d = mix(mix(d, 0, a), src[i * 4 + c], a);
    }
  }
}

#if defined(__SSE2__)
// In 16-bit lanes every product stays within 255 x 256, so the vector forms compute the scalar
// integers exactly. A byte unpacked into the high half of its lane is the byte x 256, and
// _mm_mulhi_epu16 of that by a factor f (at most 256) is (byte x f) >> 8 in one step.
const __m128i kZero = _mm_setzero_si128();
const __m128i kFull = _mm_set1_epi16(256);
const __m128i kAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
const __m128i kHighBytes = _mm_set1_epi16(static_cast<int16_t>(0xFF00));

__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The darkening factors (16-bit) of eight pixels from eight mask bytes.
__m128i factors8(const uint8_t* mask, __m128i k) {
  const __m128i m =
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)), kZero);
  return _mm_sub_epi16(kFull, _mm_srli_epi16(_mm_mullo_epi16(m, k), 8));
}

// Factors f0..f3 spread over the lanes of their pixels: pixels 0-1 and 2-3.
void spread(__m128i f, __m128i& f01, __m128i& f23) {
  const __m128i pairs = _mm_unpacklo_epi16(f, f);
  f01 = _mm_unpacklo_epi32(pairs, pairs);
  f23 = _mm_unpackhi_epi32(pairs, pairs);
}

// Four pixels given as byte x 256 in two halves, darkened, packed; alpha bytes from `keep`.
__m128i darken_pack(__m128i lo256, __m128i hi256, __m128i f01, __m128i f23, __m128i keep) {
  const __m128i out = _mm_packus_epi16(_mm_mulhi_epu16(lo256, f01), _mm_mulhi_epu16(hi256, f23));
  return _mm_or_si128(_mm_and_si128(keep, kAlpha), _mm_andnot_si128(kAlpha, out));
}

// The image over four pixels as blit_image gives it, each channel x 256 in two halves (low
// byte cleared): opaque, or blended at weights dw (256 - a, 256 on alpha) and sw (a, 0 on alpha).
template <bool kOpaque>
void blended256(__m128i d, __m128i s, __m128i dw, __m128i sw, __m128i& lo, __m128i& hi) {
  if constexpr (kOpaque) {
    lo = _mm_unpacklo_epi8(kZero, s);
    hi = _mm_unpackhi_epi8(kZero, s);
  } else {
    const auto mix = [&](__m128i dd, __m128i ss) {
      return _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(dd, dw), _mm_mullo_epi16(ss, sw)),
                           kHighBytes);
    };
    lo = mix(_mm_unpacklo_epi8(d, kZero), _mm_unpacklo_epi8(s, kZero));
    hi = mix(_mm_unpackhi_epi8(d, kZero), _mm_unpackhi_epi8(s, kZero));
  }
}

template <bool kOpaque>
size_t blend_then_darken_sse(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t count,
                             uint32_t a, uint32_t k) {
  const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k));
  const auto ia = static_cast<int16_t>(256 - a);
  const auto wa = static_cast<int16_t>(a);
  const __m128i dw = _mm_setr_epi16(ia, ia, ia, 256, ia, ia, ia, 256);
  const __m128i sw = _mm_setr_epi16(wa, wa, wa, 0, wa, wa, wa, 0);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t m8;
    std::memcpy(&m8, mask + i, 8);
    __m128i f[4];
    if (m8 != 0) {
      const __m128i f8 = factors8(mask + i, kv);
      spread(f8, f[0], f[1]);
      spread(_mm_unpackhi_epi64(f8, f8), f[2], f[3]);
    }
    for (size_t g = 0; g < 2; ++g) {
      uint8_t* p = dst + (i + 4 * g) * 4;
      const __m128i d = load(p);
      const __m128i s = load(src + (i + 4 * g) * 4);
      __m128i lo;
      __m128i hi;
      blended256<kOpaque>(d, s, dw, sw, lo, hi);
      if (m8 == 0) {
        // No darkening here (every factor 256): the blend alone, its alpha lane already right.
        store(p, kOpaque ? _mm_or_si128(s, kAlpha)
                         : _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
      } else {
        store(p, darken_pack(lo, hi, f[2 * g], f[2 * g + 1], kOpaque ? kAlpha : d));
      }
    }
  }
  return i;
}
#endif

#if VESPERINE_PIXEL_AVX2
bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// darken_by_mask sixteen pixels a step in 256-bit lanes; returns how many pixels it did. The
// factors of eight pixels are spread as the SSE2 form spreads them and paired per 128-bit half,
// which is the order in which the AVX2 unpacks and packs work.
__attribute__((target("avx2"))) size_t darken_avx2(uint8_t* pixels, const uint8_t* mask,
                                                   size_t count, uint32_t k) {
  const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i m16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(m16, _mm_setzero_si128())) == 0xFFFF) continue;
    for (size_t half = 0; half < 2; ++half) {
      const uint8_t* m = mask + i + 8 * half;
      uint64_t m8;
      std::memcpy(&m8, m, 8);
      if (m8 == 0) continue;
      const __m128i f = factors8(m, kv);
      __m128i f01, f23, f45, f67;
      spread(f, f01, f23);
      spread(_mm_unpackhi_epi64(f, f), f45, f67);
      const __m256i f_lo = _mm256_inserti128_si256(_mm256_castsi128_si256(f01), f45, 1);
      const __m256i f_hi = _mm256_inserti128_si256(_mm256_castsi128_si256(f23), f67, 1);
      uint8_t* p = pixels + (i + 8 * half) * 4;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i out = _mm256_packus_epi16(
          _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, a), f_lo),
          _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, a), f_hi));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                          _mm256_or_si256(_mm256_and_si256(a, alpha),
                                          _mm256_andnot_si256(alpha, out)));
    }
  }
  return i;
}
#endif

}  // namespace

void darken_by_mask(uint8_t* pixels, const uint8_t* mask, size_t count, uint32_t k, bool wide) {
  size_t i = 0;
#if VESPERINE_PIXEL_AVX2
  if (wide && cpu_has_avx2()) i = darken_avx2(pixels, mask, count, k);
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  // Eight pixels a step; where the whole mask run is 0 (the middle of the frame) the pixels
  // stay as they are and are not touched.
  const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k));
  for (; i + 8 <= count; i += 8) {
    uint64_t m8;
    std::memcpy(&m8, mask + i, 8);
    if (m8 == 0) continue;
    const __m128i f = factors8(mask + i, kv);
    __m128i f01, f23, f45, f67;
    spread(f, f01, f23);
    spread(_mm_unpackhi_epi64(f, f), f45, f67);
    uint8_t* p = pixels + i * 4;
    const __m128i a = load(p);
    const __m128i b = load(p + 16);
    store(p, darken_pack(_mm_unpacklo_epi8(kZero, a), _mm_unpackhi_epi8(kZero, a), f01, f23, a));
    store(p + 16,
          darken_pack(_mm_unpacklo_epi8(kZero, b), _mm_unpackhi_epi8(kZero, b), f45, f67, b));
  }
#endif
  darken_scalar(pixels + i * 4, mask + i, count - i, k);
}

void blend_then_darken(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t count,
                       uint32_t a, uint32_t k) {
  size_t i = 0;
#if defined(__SSE2__)
  i = a >= 256 ? blend_then_darken_sse<true>(dst, src, mask, count, a, k)
               : blend_then_darken_sse<false>(dst, src, mask, count, a, k);
#endif
  blend_then_darken_scalar(dst + i * 4, src + i * 4, mask + i, count - i, a, k);
}

void fade_over_black(uint8_t* dst, const uint8_t* src, size_t count, uint32_t a) {
  size_t i = 0;
#if defined(__SSE2__)
  const auto ia = static_cast<int16_t>(256 - a);
  const auto wa = static_cast<int16_t>(a);
  // The alpha lane has weight 256 in both steps, which keeps it as it was.
  const __m128i dw = _mm_setr_epi16(ia, ia, ia, 256, ia, ia, ia, 256);
  const __m128i sw = _mm_setr_epi16(wa, wa, wa, 0, wa, wa, wa, 0);
  // Black first: (d x 256) x dw >> 16 is (d x (256 - a)) >> 8, and alpha x 256 x 256 >> 16
  // is alpha.
  const auto half = [&](__m128i d256, __m128i s) {
    const __m128i dark = _mm_mulhi_epu16(d256, dw);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dark, dw), _mm_mullo_epi16(s, sw)), 8);
  };
  for (; i + 4 <= count; i += 4) {
    const __m128i d = load(dst + i * 4);
    const __m128i s = load(src + i * 4);
    const __m128i lo = half(_mm_unpacklo_epi8(kZero, d), _mm_unpacklo_epi8(s, kZero));
    const __m128i hi = half(_mm_unpackhi_epi8(kZero, d), _mm_unpackhi_epi8(s, kZero));
    store(dst + i * 4, _mm_packus_epi16(lo, hi));
  }
#endif
  fade_over_black_scalar(dst + i * 4, src + i * 4, count - i, a);
}

}  // namespace vesperine
