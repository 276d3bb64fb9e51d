// MovieClip.beginGradientFill's "box" matrix against matrices computed by hand:
// scale the 81.92-pixel unit square to w x h, rotate by r, move to the box centre
// (x' = a*x + c*y + tx, y' = b*x + d*y + ty).

#include <gtest/gtest.h>

#include <optional>

#include "swf/avm1/ScriptEngine.h"
#include "tests/support/ActionAssembler.h"
#include "tests/support/FakeDisplayHost.h"

using namespace swftest;
using namespace swf::avm1;

namespace {

struct GradientHost : FakeDisplayHost {
    void beginGradientFill(ClipHandle, const GradientFill& g) override { last = g; }
    std::optional<GradientFill> last;
};

}  // namespace

TEST(ScriptGradientBox, BoxMatrixScalesThenRotates) {
    constexpr double kHalfPi = 1.5707963267948966;
    struct Case { double w, h, r; double a, b, c, d; };
    // 200 / 81.92 = 2.44140625 and 100 / 81.92 = 1.220703125.
    const Case cases[] = {
        {200, 100, 0, 2.44140625, 0, 0, 1.220703125},
        {200, 100, kHalfPi, 0, 2.44140625, -1.220703125, 0},   // the ramp (x axis) turns to point down
        {200, 100, -kHalfPi, 0, -2.44140625, 1.220703125, 0},
    };
    for (const Case& c : cases) {
        ActionAssembler a;
        // _root.beginGradientFill("linear", [0xFF0000, 0xFF], [100, 100], [0, 255], {matrixType: "box", ...});
        a.push("matrixType", "box", "x", 10, "y", 20, "w", c.w, "h", c.h, "r", c.r, 6).op(ActionOp::InitObject);
        a.push(255, 0, 2).op(ActionOp::InitArray);
        a.push(100, 100, 2).op(ActionOp::InitArray);
        a.push(0xFF, 0xFF0000, 2).op(ActionOp::InitArray);
        a.push("linear", 5, "_root").getVariable().push("beginGradientFill").callMethod().op(ActionOp::Pop);
        GradientHost host;
        ScriptEngine engine(8, host);
        swf::ActionBlock block;
        block.bytes = a.bytes();
        engine.beginFrame();
        engine.runActions(block, host.rootHandle());
        ASSERT_TRUE(host.last) << c.r;
        EXPECT_NEAR(host.last->a, c.a, 1e-9) << c.r;
        EXPECT_NEAR(host.last->b, c.b, 1e-9) << c.r;
        EXPECT_NEAR(host.last->c, c.c, 1e-9) << c.r;
        EXPECT_NEAR(host.last->d, c.d, 1e-9) << c.r;
        EXPECT_DOUBLE_EQ(host.last->tx, 110) << c.r;  // x + w / 2
        EXPECT_DOUBLE_EQ(host.last->ty, 70) << c.r;   // y + h / 2
    }
}
