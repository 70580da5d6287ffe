// Row kernels shared by the raster primitives. Each works on one run of whole pixels with
// 256-step weights and 16-bit intermediates (c * (256 - a) + v * a never exceeds 65280), so a
// 128-bit vector holds two pixels exactly. On x86-64 the bulk of a row goes through SSE2 (part
// of the baseline: no -march needed); the scalar loop after it finishes the last pixels and
// is the whole kernel elsewhere. Both compute the same integers.
// Internal to src/canvas.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VESPERINE_RASTER_SSE2 1
#endif

#if VESPERINE_RASTER_SSE2 && defined(__GNUC__)
#include <immintrin.h>
// AVX2 forms of the busiest kernels, chosen at run time where the processor has AVX2: twice
// the lanes, the same integers.
#define VESPERINE_RASTER_AVX2 1
#define VESPERINE_AVX2 __attribute__((target("avx2")))
#endif

#include "canvas/frame_buffer.h"

namespace vesperine::raster {

// A pixel rectangle [x0, x1) x [y0, y1) already inside the frame and the clip.
struct Span {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  size_t width() const { return static_cast<size_t>(x1 - x0); }
};

// The clip limited to the frame (a clip is always inside, but a default frame has 0 size).
// Every primitive draws within this span, so a frame without pixels gets an empty one.
inline Span clip_span(const FrameBuffer& frame) {
  if (!frame.has_pixels()) return Span{};
  const ClipRect& c = frame.clip();
  return Span{std::max(c.x0, 0), std::max(c.y0, frame.rows_begin()), std::min(c.x1, frame.width()),
              std::min(c.y1, frame.rows_end())};
}

// Pixel range of a float rectangle: [round(x), round(x + w)) by [round(y), round(y + h)),
// sums in f32, intersected with the clip.
inline Span rect_span(const FrameBuffer& frame, float x, float y, float w, float h) {
  Span s = clip_span(frame);
  s.x0 = std::max(s.x0, round_coord(x));
  s.x1 = std::min(s.x1, round_coord(x + w));
  s.y0 = std::max(s.y0, round_coord(y));
  s.y1 = std::min(s.y1, round_coord(y + h));
  return s;
}

// Pixel range of an integer box at (x, y) of size (w, h), computed without overflow.
inline Span box_span(const FrameBuffer& frame, int32_t x, int32_t y, int32_t w, int32_t h) {
  Span s = clip_span(frame);
  const int64_t right = static_cast<int64_t>(x) + w;
  const int64_t bottom = static_cast<int64_t>(y) + h;
  s.x0 = std::max(s.x0, x);
  s.y0 = std::max(s.y0, y);
  s.x1 = static_cast<int32_t>(std::min<int64_t>(s.x1, right));
  s.y1 = static_cast<int32_t>(std::min<int64_t>(s.y1, bottom));
  return s;
}

// One channel: (old * (256 - a) + value * a) >> 8.
inline uint8_t mix(uint32_t old, uint32_t value, uint32_t a) {
  return static_cast<uint8_t>((old * (256 - a) + value * a) >> 8);
}

#if VESPERINE_RASTER_AVX2
inline bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// blend_image_uniform eight pixels a step; returns how many pixels it did. Unpacking and
// packing both work per 128-bit half, so the pixels keep their order.
VESPERINE_AVX2 inline size_t blend_image_uniform_avx2(uint8_t* dst, const uint8_t* src, size_t n,
                                                      uint32_t a) {
  const auto ia = static_cast<int16_t>(256 - a);
  const auto wa = static_cast<int16_t>(a);
  const __m256i dw = _mm256_setr_epi16(ia, ia, ia, 256, ia, ia, ia, 256, ia, ia, ia, 256, ia, ia,
                                       ia, 256);
  const __m256i sw = _mm256_setr_epi16(wa, wa, wa, 0, wa, wa, wa, 0, wa, wa, wa, 0, wa, wa, wa, 0);
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), dw),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), sw)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), dw),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), sw)),
        8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}
#endif

#if VESPERINE_RASTER_AVX2
// 16-bit lanes: old + mulhi(2 * (value - old), ((m << 8) mulhi a) << 7).
VESPERINE_AVX2 inline __m256i blend_lanes_avx2(__m256i old, __m256i m_high, __m256i av,
                                               __m256i twice_value) {
  const __m256i w7 = _mm256_slli_epi16(_mm256_mulhi_epu16(m_high, av), 7);
  const __m256i diff2 = _mm256_sub_epi16(twice_value, _mm256_add_epi16(old, old));
  return _mm256_add_epi16(old, _mm256_mulhi_epi16(diff2, w7));
}

// What blend_mask_avx2 needs of the colour and the alpha weight, made once for many runs.
struct MaskBlendAvx2 {
  __m256i av;
  __m256i twice_color;
  __m256i spread_lo;
  __m256i spread_hi;
};

VESPERINE_AVX2 inline MaskBlendAvx2 mask_blend_avx2(Rgb c, uint32_t a) {
  constexpr char z = -1;  // a zero byte
  return MaskBlendAvx2{
      _mm256_set1_epi16(static_cast<int16_t>(a)),
      _mm256_setr_epi16(2 * c.r, 2 * c.g, 2 * c.b, 0, 2 * c.r, 2 * c.g, 2 * c.b, 0, 2 * c.r,
                        2 * c.g, 2 * c.b, 0, 2 * c.r, 2 * c.g, 2 * c.b, 0),
      _mm256_setr_epi8(z, 0, z, 0, z, 0, z, z, z, 1, z, 1, z, 1, z, z,  //
                       z, 4, z, 4, z, 4, z, z, z, 5, z, 5, z, 5, z, z),
      _mm256_setr_epi8(z, 2, z, 2, z, 2, z, z, z, 3, z, 3, z, 3, z, z,  //
                       z, 6, z, 6, z, 6, z, z, z, 7, z, 7, z, 7, z, z)};
}

// blend_mask eight pixels a step; returns how many pixels it did. The same integers through
// old + floor(w * (value - old) / 256), which is (old * (256 - w) + value * w) >> 8 exactly:
// with w <= 255 (a <= 256, m <= 255), mulhi(2 * (value - old), w << 7) is that floor, and
// both factors fit in 16 signed bits. Each coverage byte lands in the high byte of its pixel's
// R, G and B lanes straight from one shuffle (so mulhi by a gives (a * m) >> 8), in the order
// the per-half unpacking leaves the pixels: 0, 1 | 4, 5 in the low unpack, 2, 3 | 6, 7 in the
// high one.
VESPERINE_AVX2 inline size_t blend_mask_groups_avx2(const MaskBlendAvx2& k, uint8_t* dst,
                                                    const uint8_t* mask, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t m8;
    std::memcpy(&m8, mask + i, 8);
    if (m8 == 0) continue;
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(m8));
    uint8_t* p = dst + 4 * i;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i lo = blend_lanes_avx2(_mm256_unpacklo_epi8(d, zero),
                                        _mm256_shuffle_epi8(m, k.spread_lo), k.av, k.twice_color);
    const __m256i hi = blend_lanes_avx2(_mm256_unpackhi_epi8(d, zero),
                                        _mm256_shuffle_epi8(m, k.spread_hi), k.av, k.twice_color);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

VESPERINE_AVX2 inline size_t blend_mask_avx2(uint8_t* dst, const uint8_t* mask, size_t n, Rgb c,
                                             uint32_t a) {
  return blend_mask_groups_avx2(mask_blend_avx2(c, a), dst, mask, n);
}
#endif

#if VESPERINE_RASTER_SSE2
namespace sse {
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Bytes 3, 7, 11, 15 (the alpha of four pixels).
inline __m128i alpha_mask() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }
// 16-bit lanes: the R, G, B lanes of two pixels set, the alpha lanes clear.
inline __m128i rgb_lanes() { return _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0); }
// (d * dw + s * sw) >> 8 on 16-bit lanes; the caller keeps every sum within 16 bits.
inline __m128i mix16(__m128i d, __m128i dw, __m128i s, __m128i sw) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, dw), _mm_mullo_epi16(s, sw)), 8);
}
}  // namespace sse
#endif

// Plain stores of R, G, B; alpha untouched.
inline void store_rgb(uint8_t* px, size_t n, Rgb c) {
  size_t i = 0;
#if VESPERINE_RASTER_SSE2
  const uint32_t rgb = c.r | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16);
  const __m128i color = _mm_set1_epi32(static_cast<int>(rgb));
  const __m128i keep = sse::alpha_mask();
  for (; i + 4 <= n; i += 4) {
    const __m128i d = sse::load(px + 4 * i);
    sse::store(px + 4 * i, _mm_or_si128(_mm_and_si128(d, keep), color));
  }
#endif
  for (; i < n; ++i) {
    px[4 * i + 0] = c.r;
    px[4 * i + 1] = c.g;
    px[4 * i + 2] = c.b;
  }
}

// Blend every pixel with the colour at weight a (1..255). The alpha lane is given weight 0,
// which leaves it as it was, so one formula serves all four bytes.
inline void blend_rgb(uint8_t* px, size_t n, Rgb c, uint32_t a) {
  size_t i = 0;
#if VESPERINE_RASTER_SSE2
  const auto ia = static_cast<int16_t>(256 - a);
  const __m128i mul = _mm_setr_epi16(ia, ia, ia, 256, ia, ia, ia, 256);
  const auto r = static_cast<int16_t>(c.r * a), g = static_cast<int16_t>(c.g * a),
             b = static_cast<int16_t>(c.b * a);
  const __m128i add = _mm_setr_epi16(r, g, b, 0, r, g, b, 0);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i d = sse::load(px + 4 * i);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), mul), add), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), mul), add), 8);
    sse::store(px + 4 * i, _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    uint8_t* p = px + 4 * i;
    p[0] = mix(p[0], c.r, a);
    p[1] = mix(p[1], c.g, a);
    p[2] = mix(p[2], c.b, a);
  }
}

// Opaque row copy: four bytes a pixel, then alpha 255.
inline void copy_opaque(uint8_t* dst, const uint8_t* src, size_t n) {
  size_t i = 0;
#if VESPERINE_RASTER_SSE2
  const __m128i opaque = sse::alpha_mask();
  for (; i + 4 <= n; i += 4) sse::store(dst + 4 * i, _mm_or_si128(sse::load(src + 4 * i), opaque));
#endif
  for (; i < n; ++i) {
    std::memcpy(dst + 4 * i, src + 4 * i, 3);
    dst[4 * i + 3] = 255;
  }
}

// Copies R, G, B of each source pixel, keeping the destination's alpha (a weight of 256).
inline void put_rgb(uint8_t* dst, const uint8_t* src, size_t n) {
  size_t i = 0;
#if VESPERINE_RASTER_SSE2
  const __m128i keep = sse::alpha_mask();
  for (; i + 4 <= n; i += 4) {
    const __m128i d = sse::load(dst + 4 * i);
    const __m128i s = sse::load(src + 4 * i);
    sse::store(dst + 4 * i, _mm_or_si128(_mm_and_si128(d, keep), _mm_andnot_si128(keep, s)));
  }
#endif
  for (; i < n; ++i) std::memcpy(dst + 4 * i, src + 4 * i, 3);
}

// Blend image pixels at one weight a (1..255), the image's alpha ignored.
inline void blend_image_uniform(uint8_t* dst, const uint8_t* src, size_t n, uint32_t a) {
  size_t i = 0;
#if VESPERINE_RASTER_AVX2
  if (cpu_has_avx2()) i = blend_image_uniform_avx2(dst, src, n, a);
#endif
#if VESPERINE_RASTER_SSE2
  const auto ia = static_cast<int16_t>(256 - a);
  const auto wa = static_cast<int16_t>(a);
  const __m128i dw = _mm_setr_epi16(ia, ia, ia, 256, ia, ia, ia, 256);
  const __m128i sw = _mm_setr_epi16(wa, wa, wa, 0, wa, wa, wa, 0);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i d = sse::load(dst + 4 * i);
    const __m128i s = sse::load(src + 4 * i);
    const __m128i lo = sse::mix16(_mm_unpacklo_epi8(d, zero), dw, _mm_unpacklo_epi8(s, zero), sw);
    const __m128i hi = sse::mix16(_mm_unpackhi_epi8(d, zero), dw, _mm_unpackhi_epi8(s, zero), sw);
    sse::store(dst + 4 * i, _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    for (size_t k = 0; k < 3; ++k) dst[4 * i + k] = mix(dst[4 * i + k], src[4 * i + k], a);
  }
}

// Blend image pixels weighted by their own alpha times a (1..256): w = (alpha * a) >> 8.
inline void blend_image_alpha(uint8_t* dst, const uint8_t* src, size_t n, uint32_t a) {
  size_t i = 0;
#if VESPERINE_RASTER_SSE2
  const __m128i av = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i w256 = _mm_set1_epi16(256);
  const __m128i rgb = sse::rgb_lanes();
  const __m128i zero = _mm_setzero_si128();
  auto half = [&](__m128i d, __m128i s) {
    // Each pixel's alpha into its four lanes, times a, >> 8; the alpha lane's weight is 0.
    __m128i w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    w = _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(w, av), 8), rgb);
    return sse::mix16(d, _mm_sub_epi16(w256, w), s, w);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i d = sse::load(dst + 4 * i);
    const __m128i s = sse::load(src + 4 * i);
    const __m128i lo = half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
    sse::store(dst + 4 * i, _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t w = (src[4 * i + 3] * a) >> 8;
    for (size_t k = 0; k < 3; ++k) dst[4 * i + k] = mix(dst[4 * i + k], src[4 * i + k], w);
  }
}

// Blend the colour through coverage bytes: w = (a * m) >> 8 with a in 1..256. A zero byte
// gives w = 0, which leaves the pixel as it was, so runs of zero coverage are skipped.
inline void blend_mask(uint8_t* dst, const uint8_t* mask, size_t n, Rgb c, uint32_t a) {
  size_t i = 0;
#if VESPERINE_RASTER_AVX2
  if (cpu_has_avx2()) i = blend_mask_avx2(dst, mask, n, c, a);
#endif
#if VESPERINE_RASTER_SSE2
  const __m128i av = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i w256 = _mm_set1_epi16(256);
  const __m128i rgb = sse::rgb_lanes();
  const __m128i color = _mm_setr_epi16(c.r, c.g, c.b, 0, c.r, c.g, c.b, 0);
  const __m128i zero = _mm_setzero_si128();
  auto four = [&](uint8_t* p, uint32_t m4) {
    // Weights of four pixels, then each spread over its pixel's lanes (alpha lane 0).
    const __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), zero);
    const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(m, av), 8);
    const __m128i pairs = _mm_unpacklo_epi16(w, w);
    const __m128i w01 = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), rgb);
    const __m128i w23 = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), rgb);
    const __m128i d = sse::load(p);
    const __m128i lo = sse::mix16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(w256, w01), color, w01);
    const __m128i hi = sse::mix16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(w256, w23), color, w23);
    sse::store(p, _mm_packus_epi16(lo, hi));
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i m16 = sse::load(mask + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(m16, zero)) == 0xFFFF) continue;
    for (size_t q = 0; q < 16; q += 4) {
      uint32_t m4;
      std::memcpy(&m4, mask + i + q, 4);
      if (m4 != 0) four(dst + 4 * (i + q), m4);
    }
  }
  for (; i + 4 <= n; i += 4) {
    uint32_t m4;
    std::memcpy(&m4, mask + i, 4);
    if (m4 != 0) four(dst + 4 * i, m4);
  }
#endif
  for (; i < n; ++i) {
    if (mask[i] == 0) continue;
    const uint32_t w = (mask[i] * a) >> 8;
    uint8_t* p = dst + 4 * i;
    p[0] = mix(p[0], c.r, w);
    p[1] = mix(p[1], c.g, w);
    p[2] = mix(p[2], c.b, w);
  }
}

}  // namespace vesperine::raster
