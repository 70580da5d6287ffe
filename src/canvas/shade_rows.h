// The row kernel that stores a picture's pixels (blended over what is there, when drawn at an
// opacity) already dimmed and darkened by a mask, so the dim and the vignette over a moving
// picture cost no passes of their own.
// Internal to src/canvas.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "canvas/raster_rows.h"
#include "canvas/scale_rows.h"

namespace vesperine::raster {

// The darkening factor of a mask byte at strength k: 256 - ((m x k) >> 8).
inline uint32_t mask_factor(uint8_t m, uint32_t k) { return 256 - ((m * k) >> 8); }

#if VESPERINE_RASTER_AVX2
// The factors both kernels below apply to eight pixels held in 16-bit lanes, two vectors of
// four; `spread_a` and `spread_b` put the eight 16-bit mask factors on the lanes of each
// vector's pixels (the two kernels hold their pixels in different orders).
struct ShadeLaneFactors {
  __m256i keep_v, under_w, src_w, spread_a, spread_b;
  __m128i k_v;
  bool keep_all;
};

VESPERINE_AVX2 inline ShadeLaneFactors shade_lane_factors_avx2(uint32_t a, uint32_t keep,
                                                               uint32_t k, __m256i spread_a,
                                                               __m256i spread_b) {
  return ShadeLaneFactors{_mm256_set1_epi16(static_cast<int16_t>(keep)),
                          _mm256_set1_epi16(static_cast<int16_t>(256 - a)),
                          _mm256_set1_epi16(static_cast<int16_t>(a)),
                          spread_a,
                          spread_b,
                          _mm_set1_epi16(static_cast<int16_t>(k)),
                          keep >= 256};
}

// Eight pixels in lanes `pa`, `pb` blended over the pixels under them (kBlend; `ua`, `ub` in
// the same order), kept at keep/256, then darkened by their mask bytes `m8`. Each product stays
// within 255 x 256, so 16-bit lanes hold the scalar integers exactly.
template <bool kBlend>
VESPERINE_AVX2 inline void shade_lanes_avx2(__m256i& pa, __m256i& pb, __m256i ua, __m256i ub,
                                            uint64_t m8, const ShadeLaneFactors& f) {
  if constexpr (kBlend) {
    pa = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(ua, f.under_w), _mm256_mullo_epi16(pa, f.src_w)), 8);
    pb = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(ub, f.under_w), _mm256_mullo_epi16(pb, f.src_w)), 8);
  }
  if (!f.keep_all) {
    pa = _mm256_srli_epi16(_mm256_mullo_epi16(pa, f.keep_v), 8);
    pb = _mm256_srli_epi16(_mm256_mullo_epi16(pb, f.keep_v), 8);
  }
  if (m8 != 0) {
    const __m128i m =
        _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(m8)), _mm_setzero_si128());
    const __m128i factors =
        _mm_sub_epi16(_mm_set1_epi16(256), _mm_srli_epi16(_mm_mullo_epi16(m, f.k_v), 8));
    const __m256i both = _mm256_broadcastsi128_si256(factors);
    pa = _mm256_srli_epi16(_mm256_mullo_epi16(pa, _mm256_shuffle_epi8(both, f.spread_a)), 8);
    pb = _mm256_srli_epi16(_mm256_mullo_epi16(pb, _mm256_shuffle_epi8(both, f.spread_b)), 8);
  }
}

// shade_store eight pixels a step; returns how many pixels it did.
template <bool kBlend>
VESPERINE_AVX2 inline size_t shade_store_avx2(uint8_t* dst, const uint8_t* under,
                                              const uint8_t* src, uint32_t a,
                                              const uint8_t* mask, size_t n, uint32_t keep,
                                              uint32_t k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // unpacklo and unpackhi give pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
  const ShadeLaneFactors f = shade_lane_factors_avx2(
      a, keep, k,
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                       8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11),
      _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                       12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    uint64_t m8 = 0;
    if (mask) std::memcpy(&m8, mask + i, 8);
    if (!kBlend && f.keep_all && m8 == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_or_si256(s, opaque));
      continue;
    }
    __m256i lo = _mm256_unpacklo_epi8(s, zero);
    __m256i hi = _mm256_unpackhi_epi8(s, zero);
    __m256i under_lo = zero;
    __m256i under_hi = zero;
    if constexpr (kBlend) {
      const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + 4 * i));
      under_lo = _mm256_unpacklo_epi8(u, zero);
      under_hi = _mm256_unpackhi_epi8(u, zero);
    }
    shade_lanes_avx2<kBlend>(lo, hi, under_lo, under_hi, m8, f);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i),
                        _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
  return i;
}
#endif

#if VESPERINE_RASTER_AVX2
// Eight pixels from 16-bit lanes (pixels 0..3 in `first`, 4..7 in `second`), alpha 255.
VESPERINE_AVX2 inline void store_packed_opaque_avx2(uint8_t* dst, __m256i first, __m256i second) {
  // packus works per 128-bit lane: put the four quarters back in order.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                      _mm256_or_si256(packed, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
}

// combine_down and shade_store in one step, eight pixels a step, the combined pixels kept in
// 16-bit lanes between the two (pixels 0..3 in `first`, 4..7 in `second`); kBlend: over `dst`
// itself. Returns how many pixels it did.
template <bool kBlend>
VESPERINE_AVX2 inline size_t combine_shade_avx2(uint8_t* dst, const uint16_t* h0,
                                                const uint16_t* h1, uint32_t wy, uint32_t a,
                                                const uint8_t* mask, size_t n, uint32_t keep,
                                                uint32_t k) {
  const __m256i wy128 = _mm256_set1_epi16(static_cast<int16_t>(wy * 128));
  // Pixels 0..3 in `first`, 4..7 in `second`.
  const ShadeLaneFactors f = shade_lane_factors_avx2(
      a, keep, k,
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                       4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7),
      _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11,  //
                       12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i first = combine_lanes_avx2(h0 + 4 * i, h1 + 4 * i, wy128);
    __m256i second = combine_lanes_avx2(h0 + 4 * i + 16, h1 + 4 * i + 16, wy128);
    uint64_t m8 = 0;
    if (mask) std::memcpy(&m8, mask + i, 8);
    if (!kBlend && f.keep_all && m8 == 0) {
      store_packed_opaque_avx2(dst + 4 * i, first, second);
      continue;
    }
    __m256i under_first = _mm256_setzero_si256();
    __m256i under_second = _mm256_setzero_si256();
    if constexpr (kBlend) {
      under_first =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i)));
      under_second = _mm256_cvtepu8_epi16(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i + 16)));
    }
    shade_lanes_avx2<kBlend>(first, second, under_first, under_second, m8, f);
    store_packed_opaque_avx2(dst + 4 * i, first, second);
  }
  return i;
}
#endif

// n pixels into `dst`, alpha 255. Each of R, G, B is the source's, or, with `under` given
// (it may be dst itself), the blend (u x (256 - a) + s x a) >> 8 with a in 1..255; it then
// becomes (c x keep) >> 8 and then (c x mask_factor(m, k)) >> 8, m the pixel's byte of `mask`
// (no darkening when null). `wide`: the AVX2 form where the processor has it.
inline void shade_store(uint8_t* dst, const uint8_t* under, const uint8_t* src, uint32_t a,
                        const uint8_t* mask, size_t n, uint32_t keep, uint32_t k,
                        bool wide = true) {
  size_t i = 0;
#if VESPERINE_RASTER_AVX2
  if (wide && cpu_has_avx2()) {
    i = under ? shade_store_avx2<true>(dst, under, src, a, mask, n, keep, k)
              : shade_store_avx2<false>(dst, under, src, a, mask, n, keep, k);
  }
#else
  (void)wide;
#endif
  for (; i < n; ++i) {
    const uint32_t f = mask ? mask_factor(mask[i], k) : 256;
    for (size_t c = 0; c < 3; ++c) {
      const uint32_t v = under ? mix(under[4 * i + c], src[4 * i + c], a) : src[4 * i + c];
      dst[4 * i + c] = static_cast<uint8_t>((((v * keep) >> 8) * f) >> 8);
    }
    dst[4 * i + 3] = 255;
  }
}

// combine_down(h0, h1, wy) stored by shade_store (over `dst` itself when `blend`), without a
// row of combined pixels in between.
inline void combine_shade(uint8_t* dst, bool blend, const uint16_t* h0, const uint16_t* h1,
                          uint32_t wy, uint32_t a, const uint8_t* mask, size_t n, uint32_t keep,
                          uint32_t k, bool wide = true) {
  size_t i = 0;
#if VESPERINE_RASTER_AVX2
  wide = wide && cpu_has_avx2();
  if (wide) {
    i = blend ? combine_shade_avx2<true>(dst, h0, h1, wy, a, mask, n, keep, k)
              : combine_shade_avx2<false>(dst, h0, h1, wy, a, mask, n, keep, k);
  }
#endif
  constexpr size_t kChunk = 64;
  uint8_t pixels[4 * kChunk];
  while (i < n) {
    const size_t m = std::min(kChunk, n - i);
    uint8_t* out = dst + 4 * i;
    combine_down(h0 + 4 * i, h1 + 4 * i, wy, m, pixels, wide);
    shade_store(out, blend ? out : nullptr, pixels, a, mask ? mask + i : nullptr, m, keep, k, wide);
    i += m;
  }
}

// A StoreShade and an opacity weight a (1..256) made ready for the rows of one frame.
class RowShade {
 public:
  RowShade(const FrameBuffer& frame, const StoreShade& shade, uint32_t a)
      : width_(static_cast<size_t>(frame.width())),
        keep_(256 - std::min<uint32_t>(shade.dim, 256)),
        k_(std::min<uint32_t>(shade.k, 256)),
        a_(a) {
    const size_t pixels = width_ * static_cast<size_t>(frame.height());
    if (k_ > 0 && shade.mask.size() == pixels) mask_ = shade.mask.data();
  }
  // n pixels of `src` over frame row j from column x0 on (`dst` points there).
  void store(uint8_t* dst, const uint8_t* src, int32_t j, int32_t x0, size_t n) const {
    const uint8_t* m = mask_at(j, x0);
    shade_store(dst, a_ < 256 ? dst : nullptr, src, a_, m, n, keep_, k_);
  }
  // The same for the pixels that combine_down(h0, h1, wy) would give.
  void store_combined(uint8_t* dst, const uint16_t* h0, const uint16_t* h1, uint32_t wy,
                      int32_t j, int32_t x0, size_t n) const {
    combine_shade(dst, a_ < 256, h0, h1, wy, a_, mask_at(j, x0), n, keep_, k_);
  }

 private:
  const uint8_t* mask_at(int32_t j, int32_t x0) const {
    return mask_ ? mask_ + static_cast<size_t>(j) * width_ + static_cast<size_t>(x0) : nullptr;
  }

  size_t width_;
  uint32_t keep_;
  uint32_t k_;
  uint32_t a_;
  const uint8_t* mask_ = nullptr;
};

}  // namespace vesperine::raster
