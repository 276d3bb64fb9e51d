#include "swf/render/PixelOps.h"

namespace swf::px {

QUORVI_VECTOR_CLONES
void blendSpan(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len) {
    for (int i = 0; i < len; ++i) {
        const uint32_t s = byteMul(src[i], covers[i]);
        dst[i] = s + byteMul(dst[i], 255 - (s >> 24));
    }
}

QUORVI_VECTOR_CLONES
void blendSpanOpaqueCover(uint32_t* dst, const uint32_t* src, int len) {
    for (int i = 0; i < len; ++i) dst[i] = src[i] + byteMul(dst[i], 255 - (src[i] >> 24));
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
