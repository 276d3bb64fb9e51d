// The drawing API of a clip, rendered by the real renderer and compared with
// an SVG twin of the same drawing rendered by rsvg-convert.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "swf/timeline/ShapeDrawing.h"
#include "tests/swf/render/RenderFixtures.h"
#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using swf::test::RenderHarness;

// render hands back a reference to the harness's image. The image is copied before the harness is
// destroyed on return.
QImage renderInstance(MovieInstance& instance, int w, int h) {
    RenderHarness harness(w, h, Quality::High);
    DrawList list;
    instance.buildDrawList(list);
    return harness.render(list.items).copy();
}

// A red shape with a curved side, outlined in blue, and a green bar on top
// drawn by a child clip (children draw over their parent's drawing).
void drawScene(MovieInstance& instance, ObjectHandle clip) {
    ShapeDrawing& d = *instance.drawing(clip);
    // A width of 2 matches the twin's stroke-width of 2.
    d.lineStyle(2, 0x0000ff);
    d.beginFill(0xff0000);
    d.moveTo(8, 8);
    d.lineTo(40, 8);
    d.curveTo(60, 32, 40, 56);
    d.lineTo(8, 56);
    d.endFill();  // closes back to (8, 8) without a line
    // The bar clip is created at depth 0 inside the canvas clip. Being a child, it draws over the
    // canvas's own red shape and blue line.
    const ObjectHandle bar = instance.createEmptyMovieClip(clip, "bar", 0);
    ShapeDrawing& b = *instance.drawing(bar);
    // No endFill follows. The twin shows the bar closed and filled, so the open fill must still be
    // drawn when the list is built.
    b.beginFill(0x00ff00, 100);
    b.moveTo(20, 28);
    b.lineTo(70, 28);
    b.lineTo(70, 36);
    b.lineTo(20, 36);
}

// The twin uses the same pixel coordinates on a white page. Its outline path has no Z because
// endFill closes the fill without a line. Its lime is 0x00ff00.
const char* kSvgTwin = R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="64">
<rect width="80" height="64" fill="white"/>
<path d="M8 8 L40 8 Q60 32 40 56 L8 56 Z" fill="red"/>
<path d="M8 8 L40 8 Q60 32 40 56 L8 56" fill="none" stroke="blue" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>
<rect x="20" y="28" width="50" height="8" fill="lime"/>
</svg>)";

TEST(DrawingApi, RendersLikeItsSvgTwin) {
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    // The comparison needs the external tool, so the test is skipped rather than failed where it
    // is absent.
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle clip = instance.createEmptyMovieClip(instance.root(), "canvas", 1);
    drawScene(instance, clip);
    const QImage ours = renderInstance(instance, 80, 64);

    QTemporaryDir dir;
    QFile svg(dir.filePath(QStringLiteral("twin.svg")));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(kSvgTwin);
    svg.close();
    const QString png = dir.filePath(QStringLiteral("twin.png"));
    // An exit code of 0 from rsvg-convert means the PNG was written.
    ASSERT_EQ(QProcess::execute(rsvg, {QStringLiteral("-o"), png, svg.fileName()}), 0);
    const QImage twin = QImage(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(twin.size(), ours.size());
    // When QUORVI_TEST_PNG_DIR is set, both images are kept there for inspection.
    if (const char* out = std::getenv("QUORVI_TEST_PNG_DIR")) {
        ours.save(QDir(out).filePath(QStringLiteral("drawing-api.png")));
        twin.save(QDir(out).filePath(QStringLiteral("drawing-api-twin.png")));
    }

    int different = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QColor a = ours.pixelColor(x, y), b = twin.pixelColor(x, y);
            // A pixel counts as different only when the summed channel difference exceeds 120 of
            // 765. Red against lime differs by 510, while a soft edge shift stays below the limit.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 120)
                ++different;
        }
    // Antialiasing of edges differs a little; shapes, colours and order may not.
    EXPECT_LT(different, ours.width() * ours.height() / 100) << different << " pixels differ";
}

TEST(DrawingApi, ShapeIsRebuiltOnlyAfterAChange) {
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle clip = instance.createEmptyMovieClip(instance.root(), "c", 1);
    ShapeDrawing& d = *instance.drawing(clip);
    d.beginFill(0x112233);
    d.lineTo(10, 0);
    d.lineTo(10, 10);
    // No moveTo is made, so drawing starts at the origin. Building the list twice with no drawing
    // in between must hand back the same shape pointer.
    const auto first = drawList(instance).items.at(0).shape;
    EXPECT_EQ(drawList(instance).items.at(0).shape, first);
    d.lineTo(0, 10);
    const auto second = drawList(instance).items.at(0).shape;
    EXPECT_NE(second, first);
    // The 10 px square comes out as 200 twips (20 per pixel) on each side.
    EXPECT_EQ(second->bounds, (Rect{0, 200, 0, 200}));
    d.clear();
    // Once clear() has run, the clip has nothing to draw, so the list holds no item at all.
    EXPECT_TRUE(drawList(instance).items.empty());
}

TEST(DrawingApi, LinearGradientRunsAcrossItsBox) {
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle clip = instance.createEmptyMovieClip(instance.root(), "g", 1);
    ShapeDrawing& d = *instance.drawing(clip);
    // Two stops, red at ratio 0 and blue at 255, over a box the size of the 60 by 20 rectangle.
    // The ramp therefore runs from red at the left edge to blue at the right, and the middle, x =
    // 30, is about half of each.
    d.beginGradientFill(GradientKind::Linear, {{0xff0000, 100, 0}, {0x0000ff, 100, 255}},
                        ShapeDrawing::gradientBox(60, 20, 0, 0, 0));
    d.lineTo(60, 0);
    d.lineTo(60, 20);
    d.lineTo(0, 20);
    d.endFill();
    const QImage image = renderInstance(instance, 64, 24);
    EXPECT_TRUE(swf::test::colorNear(image, 1, 10, {250, 0, 5, 255}, 12));
    EXPECT_TRUE(swf::test::colorNear(image, 58, 10, {5, 0, 250, 255}, 12));
    EXPECT_TRUE(swf::test::colorNear(image, 30, 10, {128, 0, 127, 255}, 12));
}

TEST(DrawingApi, HostileDrawingStaysBounded) {
    ShapeDrawing d;
    // The huge width comes out as 255 px (255 * 20 twips). The NaN start point and far-off values
    // must not stop a shape from being built.
    d.lineStyle(1e300, 0xffffff);
    d.moveTo(std::nan(""), 1e300);
    for (size_t i = 0; i < ShapeDrawing::kMaxEdges + 10; ++i) d.lineTo(double(i % 7), double(i % 5));
    auto shape = d.shape();
    ASSERT_NE(shape, nullptr);
    size_t edges = 0;
    for (const StyledPath& p : shape->paths) edges += p.edges.size();
    // The edge count stays within the cap even though ten more edges are asked for; one edge
    // beyond the cap is allowed.
    EXPECT_LE(edges, ShapeDrawing::kMaxEdges + 1);
    EXPECT_EQ(shape->styleTables[0].lines[0].width, 255 * 20);
}

}  // namespace
}  // namespace timelinetest
