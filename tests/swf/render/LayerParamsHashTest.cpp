// A layer bracket's hash sees every field of its filters: a change to any one
// of them redraws the layer.

#include <gtest/gtest.h>

#include "swf/render/DrawList.h"
#include "tests/support/FilterFieldTools.h"

namespace swftest {
namespace {

uint64_t hashOfLayerWith(const swf::Filter& f) {
    swf::LayerParams p;
    p.filters.push_back(f);
    return swf::layerParamsHash(p);
}

TEST(LayerParamsHash, EachFilterFieldChangesTheHash) {
    for (int k = 0; k < swf::kFilterKindCount; ++k) {
        const auto kind = swf::FilterKind(k);
        SCOPED_TRACE(swf::filterClassName(kind));
        const uint64_t plain = hashOfLayerWith(swf::defaultFilter(kind));
        const int fields = FilterFieldPerturber::fieldCount(kind);
        ASSERT_GT(fields, 0);
        for (int i = 0; i < fields; ++i) {
            swf::Filter f = swf::defaultFilter(kind);
            FilterFieldPerturber one{.only = i};
            std::visit([&](auto& x) { swf::forEachFilterField(x, one); }, f);
            EXPECT_NE(hashOfLayerWith(f), plain) << "field " << i;
        }
    }
}

TEST(LayerParamsHash, KindsWithTheSameFieldsHashApart) {
    swf::GradientGlowFilter glow;
    swf::GradientBevelFilter bevel;
    EXPECT_NE(hashOfLayerWith(glow), hashOfLayerWith(bevel));
}

}  // namespace
}  // namespace swftest
