// Shapes drawn by the renderer against the same shapes written as SVG and
// drawn by rsvg-convert: an independent rasteriser for the geometry (curves,
// holes, fills meeting) and the colours (gradients, alpha).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "RenderFixtures.h"

namespace swf::test {
namespace {

double psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A ring of eight quadratic curves (hole on the curves' left fill) over a
// linear gradient square, and a square split on its diagonal into two
// half-transparent fills: as draw items and as SVG.
struct Scene {
    std::vector<DrawItem> items;
    QString svg;
};

Scene makeScene() {
    Scene s;
    QString svg = QStringLiteral(
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
        "<rect width='100' height='100' fill='#ffffff'/>"
        "<defs><linearGradient id='g' gradientUnits='userSpaceOnUse' x1='10' y1='0' x2='60' y2='0'>"
        "<stop offset='0' stop-color='#ff2000'/><stop offset='1' stop-color='#2040ff'/></linearGradient></defs>"
        "<rect x='10' y='10' width='50' height='50' fill='url(#g)'/>");
    FillStyle gradient;
    gradient.kind = FillKind::LinearGradient;
    // The gradient square (-16384..16384) onto x = 10..60 px (200..1200 twips).
    gradient.matrix = {500.0 / 16384, 0, 0, 500.0 / 16384, 700, 700};
    gradient.gradient.stops = {{0, {255, 32, 0, 255}}, {255, {32, 64, 255, 255}}};
    s.items.push_back(shapeItem(makeShape({gradient}, {styledPath(rectEdges(200, 200, 1200, 1200), 0, 1)})));

    // Ring: square 30..80 px, hole of radius 15 px around (55, 55), green at alpha 160.
    const double c = 1100, r = 300, rc = r / std::cos(M_PI / 8);
    std::vector<Edge> hole;
    QString holeSvg = QStringLiteral("M %1 %2 ").arg((c + r) / 20).arg(c / 20);
    for (int i = 0; i < 8; ++i) {
        const double a0 = i * M_PI / 4, am = (i + 0.5) * M_PI / 4, a1 = (i + 1) * M_PI / 4;
        hole.push_back(curveEdge(c + r * std::cos(a0), c + r * std::sin(a0), c + rc * std::cos(am),
                                 c + rc * std::sin(am), c + r * std::cos(a1), c + r * std::sin(a1)));
        holeSvg += QStringLiteral("Q %1 %2 %3 %4 ")
                       .arg((c + rc * std::cos(am)) / 20)
                       .arg((c + rc * std::sin(am)) / 20)
                       .arg((c + r * std::cos(a1)) / 20)
                       .arg((c + r * std::sin(a1)) / 20);
    }
    s.items.push_back(shapeItem(makeShape({solidFill({0, 160, 60, 160})},
                                          {styledPath(rectEdges(600, 600, 1600, 1600), 0, 1), styledPath(hole, 1, 0)})));
    svg += QStringLiteral("<path fill-rule='evenodd' fill='#00a03c' fill-opacity='0.62745' d='M 30 30 L 80 30 L 80 80 L 30 80 Z ") +
           holeSvg + QStringLiteral("Z'/>");

    // Split square 5..45 px across x, 65..95 px down: the diagonal shared by two fills.
    s.items.push_back(shapeItem(makeShape(
        {solidFill({200, 0, 200, 128}), solidFill({0, 0, 0, 128})},
        {styledPath({lineEdge(100, 1300, 900, 1300), lineEdge(900, 1300, 900, 1900)}, 0, 1),
         styledPath({lineEdge(900, 1900, 100, 1900), lineEdge(100, 1900, 100, 1300)}, 0, 2),
         styledPath({lineEdge(100, 1300, 900, 1900)}, 1, 2)})));
    svg += QStringLiteral(
        "<path fill='#c800c8' fill-opacity='0.50196' d='M 5 65 L 45 65 L 45 95 Z'/>"
        "<path fill='#000000' fill-opacity='0.50196' d='M 5 65 L 45 95 L 5 95 Z'/></svg>");
    s.svg = svg;
    return s;
}

// The SVG drawn by rsvg-convert (null when it is not installed).
QImage rasterizeSvg(const QString& text) {
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty()) return {};
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    QFile svg(dir.filePath(QStringLiteral("scene.svg")));
    if (!svg.open(QIODevice::WriteOnly)) return {};
    svg.write(text.toUtf8());
    svg.close();
    const QString png = dir.filePath(QStringLiteral("scene.png"));
    if (QProcess::execute(rsvg, {QStringLiteral("-o"), png, svg.fileName()}) != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

TEST(SvgReference, ShapesMatchAnIndependentRasteriser) {
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        GTEST_SKIP() << "rsvg-convert is not installed";
    const Scene scene = makeScene();
    const QImage reference = rasterizeSvg(scene.svg);
    ASSERT_EQ(reference.size(), QSize(100, 100));

    RenderHarness h(100, 100, Quality::High);
    const QImage ours = h.render(scene.items).convertToFormat(QImage::Format_RGB32);
    // Antialiasing of the two rasterisers differs slightly at edges only.
    EXPECT_GT(psnr(ours, reference), 38.0);
    // In the middle of fills they agree to a level or two.
    for (QPoint p : {QPoint(12, 12), QPoint(35, 20), QPoint(55, 55), QPoint(75, 75), QPoint(40, 68), QPoint(8, 92)})
        EXPECT_TRUE(colorNear(ours, p.x(), p.y(), pixelAt(reference, p.x(), p.y()), 2)) << p.x() << "," << p.y();
}

// Joins of thick lines: an open zigzag with caps and a closed triangle (joined
// at its start too), for each join style, against the same paths stroked by
// rsvg-convert. The zigzag's corner is within the miter limit.
TEST(SvgReference, LineJoinsMatchAnIndependentRasteriser) {
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        GTEST_SKIP() << "rsvg-convert is not installed";
    struct Case {
        JoinStyle join;
        CapStyle cap;
        const char* svgJoin;
        const char* svgCap;
        QPoint inside;  // a pixel only this join covers, next to the zigzag's corner
    };
    const Case cases[] = {
        {JoinStyle::Round, CapStyle::Round, "round", "round", QPoint(50, 23)},
        {JoinStyle::Bevel, CapStyle::None, "bevel", "butt", QPoint(50, 25)},
        {JoinStyle::Miter, CapStyle::Square, "miter", "square", QPoint(50, 19)},
    };
    for (const Case& c : cases) {
        LineStyle ls;
        ls.width = 320;  // 16 px
        ls.color = {20, 20, 120, 255};
        ls.join = c.join;
        ls.miterLimit = 3;
        ls.startCap = ls.endCap = c.cap;
        const auto zigzag = styledPath({lineEdge(400, 1600, 1000, 600), lineEdge(1000, 600, 1600, 1600)}, 0, 0, 1);
        const auto triangle = styledPath({lineEdge(300, 1900, 700, 1300), lineEdge(700, 1300, 1100, 1900),
                                          lineEdge(1100, 1900, 300, 1900)},
                                         0, 0, 1);
        RenderHarness h(100, 110, Quality::High);
        const QImage ours =
            h.render({shapeItem(makeShape({}, {zigzag, triangle}, {ls}))}).convertToFormat(QImage::Format_RGB32);
        const QImage reference = rasterizeSvg(
            QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='110' viewBox='0 0 100 110'>"
                           "<rect width='100' height='110' fill='#ffffff'/>"
                           "<g fill='none' stroke='#141478' stroke-width='16' stroke-miterlimit='3' "
                           "stroke-linejoin='%1' stroke-linecap='%2'>"
                           "<path d='M 20 80 L 50 30 L 80 80'/><path d='M 15 95 L 35 65 L 55 95 Z'/></g></svg>")
                .arg(QLatin1String(c.svgJoin), QLatin1String(c.svgCap)));
        ASSERT_EQ(reference.size(), QSize(100, 110));
        EXPECT_GT(psnr(ours, reference), 30.0) << c.svgJoin;
        EXPECT_TRUE(colorNear(ours, c.inside.x(), c.inside.y(), pixelAt(reference, c.inside.x(), c.inside.y()), 40))
            << c.svgJoin;
    }
}

// Past the miter limit the tip is cut square to the corner's bisector at the
// limit (in half widths) from the corner: further than a bevel, no further.
TEST(SvgReference, MiterPastItsLimitIsCutAtTheLimit) {
    LineStyle ls;
    ls.width = 160;  // 8 px: the cut lies 3 * 4 = 12 px above the corner at (50, 40)
    ls.color = kBlack;
    ls.join = JoinStyle::Miter;
    ls.miterLimit = 3;
    ls.startCap = ls.endCap = CapStyle::None;
    const auto sharp = styledPath({lineEdge(700, 1900, 1000, 800), lineEdge(1000, 800, 1300, 1900)}, 0, 0, 1);
    RenderHarness h(100, 100, Quality::High);
    const QImage& img = h.render({shapeItem(makeShape({}, {sharp}, {ls}))});
    EXPECT_TRUE(colorNear(img, 50, 30, kBlack, 8));   // 10 px up: past a bevel, within the limit
    EXPECT_TRUE(colorNear(img, 50, 26, kWhite, 8));   // 14 px up: beyond the cut
}

}  // namespace
}  // namespace swf::test
