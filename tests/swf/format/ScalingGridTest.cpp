// DefineScalingGrid (tag 78): character id, then a RECT of the centre cells.
#include <gtest/gtest.h>

#include "tests/swf/format/LoadHelpers.h"

using swftest::Bytes;

namespace {

constexpr uint16_t kDefineScalingGrid = 78;

// Id 5; RECT with 10-bit fields 100, 300, -40, 200 (xMin, xMax, yMin, yMax), packed by hand.
const Bytes kGrid{0x05, 0x00, 0x50, 0xC8, 0x96, 0x7B, 0x06, 0x40};

}  // namespace

TEST(ScalingGrid, StoredUnderTheCharacterId) {
    const auto m = formattest::loadTags({swftest::rawTag(kDefineScalingGrid, kGrid)});
    ASSERT_EQ(m->scalingGrids.count(5), 1u);
    EXPECT_EQ(m->scalingGrids.at(5), (swf::Rect{100, 300, -40, 200}));
    EXPECT_TRUE(m->diagnostics.empty());
}

TEST(ScalingGrid, EmptyOrCutShortSkippedWithADiagnostic) {
    // 1-bit fields: all zero, an empty centre.
    const Bytes empty{0x07, 0x00, 0x08, 0x00};
    Bytes cut = kGrid;
    cut.resize(5);
    for (const Bytes& body : {empty, cut}) {
        const auto m = formattest::loadTags({swftest::rawTag(kDefineScalingGrid, body)});
        EXPECT_TRUE(m->scalingGrids.empty());
        EXPECT_TRUE(formattest::hasDiagnosticFor(*m, kDefineScalingGrid));
    }
}
