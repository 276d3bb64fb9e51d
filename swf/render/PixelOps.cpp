#include "swf/render/PixelOps.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUORVI_AVX2_BLEND 1
#endif

namespace swf::px {
namespace {

#ifdef QUORVI_AVX2_BLEND
// Blending eight pixels at a time with every channel in a 16-bit lane: the
// same rounding as byteMul (x * a fits 16 bits, and so does the correction),
// at half the cost of the 32-bit multiplies the compiler makes of it.

__attribute__((target("avx2"))) inline __m256i mulChannels(__m256i x, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(128)),
                             8);
}

// s over d for four pixels widened to 16 bits per channel (s already covered).
__attribute__((target("avx2"))) inline __m256i overChannels(__m256i s, __m256i d) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    return _mm256_add_epi16(s, mulChannels(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)));
}

// Widens the covers of four pixels to their four channels.
__attribute__((target("avx2"))) inline __m256i coverChannels(__m128i covers, __m128i spread) {
    return _mm256_cvtepu8_epi16(_mm_shuffle_epi8(covers, spread));
}

__attribute__((target("avx2"))) inline __m256i packPixels(__m256i lo, __m256i hi) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

// dst = src * cover over dst; `covers` null means all full.
__attribute__((target("avx2"))) int blendAvx2(uint32_t* dst, const uint32_t* src, const uint8_t* covers,
                                              int len) {
    const __m128i spreadLo = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i spreadHi = _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i sLo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(s));
        __m256i sHi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(s, 1));
        if (covers) {
            const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + i));
            sLo = mulChannels(sLo, coverChannels(c, spreadLo));
            sHi = mulChannels(sHi, coverChannels(c, spreadHi));
        }
        const __m256i lo = overChannels(sLo, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)));
        const __m256i hi = overChannels(sHi, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packPixels(lo, hi));
    }
    return i;
}

bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#endif

// How many leading pixels the wide loop blended.
int blendWide([[maybe_unused]] uint32_t* dst, [[maybe_unused]] const uint32_t* src,
              [[maybe_unused]] const uint8_t* covers, [[maybe_unused]] int len) {
#ifdef QUORVI_AVX2_BLEND
    if (len >= 8 && haveAvx2()) return blendAvx2(dst, src, covers, len);
#endif
    return 0;
}

}  // namespace

void blendSpan(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len) {
    for (int i = blendWide(dst, src, covers, len); i < len; ++i) {
        const uint32_t s = byteMul(src[i], covers[i]);
        dst[i] = s + byteMul(dst[i], 255 - (s >> 24));
    }
}

void blendSpanOpaqueCover(uint32_t* dst, const uint32_t* src, int len) {
    for (int i = blendWide(dst, src, nullptr, len); i < len; ++i)
        dst[i] = src[i] + byteMul(dst[i], 255 - (src[i] >> 24));
}

QUORVI_VECTOR_CLONES
void blendSolid(uint32_t* dst, uint32_t colour, const uint8_t* covers, int len) {
    for (int i = 0; i < len; ++i) {
        const uint32_t s = byteMul(colour, covers[i]);
        dst[i] = s + byteMul(dst[i], 255 - (s >> 24));
    }
}

QUORVI_VECTOR_CLONES
void scaleSpan(uint32_t* pixels, uint32_t alpha, int len) {
    for (int i = 0; i < len; ++i) pixels[i] = byteMul(pixels[i], alpha);
}

QUORVI_VECTOR_CLONES
void maskCovers(uint8_t* covers, const uint8_t* mask, int len) {
    for (int i = 0; i < len; ++i) covers[i] = uint8_t(mul255(covers[i], mask[i]));
}

QUORVI_VECTOR_CLONES
void accumulateCoverage(uint8_t* acc, const uint8_t* covers, int len) {
    for (int i = 0; i < len; ++i) acc[i] = uint8_t(acc[i] + mul255(covers[i], 255u - acc[i]));
}

}  // namespace swf::px
