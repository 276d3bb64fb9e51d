// Shapes written byte by byte (not by our SwfBuilder), loaded and drawn as the
// player would: a ring whose hole is drawn with curves carrying the fill on
// their left (as authoring tools write holes), a ring of two circles whose
// contours may miss closing by a few twips, checked against an SVG twin drawn
// by rsvg-convert, and a square whose fill style changes in the middle of its
// contour, with a second style table on top.

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "swf/playback/MoviePlayer.h"
#include "swf/render/ShapeGeometry.h"

namespace swf::test {
namespace {

// Bits written most significant first, as SWF records are.
class BitWriter {
public:
    void bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> used_);
            used_ = (used_ + 1) % 8;
        }
    }
    void sbits(int32_t value, int count) { bits(uint32_t(value) & ((1u << count) - 1), count); }
    void align() { used_ = 0; }
    void u8(uint8_t v) {
        align();
        bytes_.push_back(v);
    }
    void u16(uint16_t v) {
        u8(uint8_t(v & 0xFF));
        u8(uint8_t(v >> 8));
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// Signed bits needed for every value.
int bitsFor(std::initializer_list<int32_t> values) {
    int n = 2;
    for (int32_t v : values)
        while (v < -(1 << (n - 1)) || v >= (1 << (n - 1))) ++n;
    return n;
}

void rect(BitWriter& w, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    const int n = bitsFor({x0, x1, y0, y1});
    w.bits(uint32_t(n), 5);
    w.sbits(x0, n);
    w.sbits(x1, n);
    w.sbits(y0, n);
    w.sbits(y1, n);
    w.align();
}

// Shape records with 2 fill bits and no line bits, in absolute twips.
class ShapeRecords {
public:
    explicit ShapeRecords(BitWriter& w) : w_(w) {}
    // StyleChangeRecord: optional move, optional fill0 / fill1.
    void style(int fill0, int fill1, bool move = false, int32_t x = 0, int32_t y = 0) {
        w_.bits(0, 1);
        w_.bits(0, 1);              // no new styles
        w_.bits(0, 1);              // no line style
        w_.bits(fill1 >= 0, 1);
        w_.bits(fill0 >= 0, 1);
        w_.bits(move, 1);
        if (move) {
            const int n = bitsFor({x, y});
            w_.bits(uint32_t(n), 5);
            w_.sbits(x, n);
            w_.sbits(y, n);
            x_ = x;
            y_ = y;
        }
        if (fill0 >= 0) w_.bits(uint32_t(fill0), 2);
        if (fill1 >= 0) w_.bits(uint32_t(fill1), 2);
    }
    // StyleChangeRecord with StateNewStyles: a new table of one solid fill.
    void newSolidStyle(uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y) {
        w_.bits(0, 1);
        w_.bits(1, 1);  // new styles
        w_.bits(0, 1);
        w_.bits(1, 1);  // fill1
        w_.bits(0, 1);
        w_.bits(1, 1);  // move
        const int n = bitsFor({x, y});
        w_.bits(uint32_t(n), 5);
        w_.sbits(x, n);
        w_.sbits(y, n);
        x_ = x;
        y_ = y;
        w_.bits(1, 2);  // fill1: the first style of the new table, in the old bit width
        // The new arrays follow, byte aligned, then the new bit widths.
        w_.u8(1);
        w_.u8(0x00);
        w_.u8(r);
        w_.u8(g);
        w_.u8(b);
        w_.u8(255);
        w_.u8(0);  // no line styles
        w_.bits(2, 4);
        w_.bits(0, 4);
    }
    void line(int32_t x, int32_t y) {
        const int32_t dx = x - x_, dy = y - y_;
        const int n = bitsFor({dx, dy});
        w_.bits(1, 1);
        w_.bits(1, 1);
        w_.bits(uint32_t(n - 2), 4);
        w_.bits(1, 1);  // general line
        w_.sbits(dx, n);
        w_.sbits(dy, n);
        x_ = x;
        y_ = y;
    }
    void curve(int32_t cx, int32_t cy, int32_t x, int32_t y) {
        const int32_t cdx = cx - x_, cdy = cy - y_, adx = x - cx, ady = y - cy;
        const int n = bitsFor({cdx, cdy, adx, ady});
        w_.bits(1, 1);
        w_.bits(0, 1);
        w_.bits(uint32_t(n - 2), 4);
        w_.sbits(cdx, n);
        w_.sbits(cdy, n);
        w_.sbits(adx, n);
        w_.sbits(ady, n);
        x_ = x;
        y_ = y;
    }
    void end() {
        w_.bits(0, 6);
        w_.align();
    }

private:
    BitWriter& w_;
    int32_t x_ = 0, y_ = 0;
};

void tag(std::vector<uint8_t>& out, uint16_t code, const std::vector<uint8_t>& body) {
    const uint16_t head = uint16_t(code << 6 | 0x3F);
    out.push_back(uint8_t(head & 0xFF));
    out.push_back(uint8_t(head >> 8));
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(body.size() >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
}

// A 100 x 100 px movie on white showing one DefineShape3 (id 1) at the origin.
std::vector<uint8_t> movieWithShape(const std::vector<uint8_t>& shapeTag) {
    BitWriter header;
    rect(header, 0, 2000, 0, 2000);
    header.u16(12 << 8);  // 12 fps
    header.u16(1);
    std::vector<uint8_t> tags;
    tag(tags, 9, {255, 255, 255});                // SetBackgroundColor
    tag(tags, 32, shapeTag);                      // DefineShape3
    tag(tags, 26, {0x02, 1, 0, 1, 0});            // PlaceObject2: character 1 at depth 1
    tag(tags, 1, {});                             // ShowFrame
    tag(tags, 0, {});                             // End
    std::vector<uint8_t> file = {'F', 'W', 'S', 8, 0, 0, 0, 0};
    file.insert(file.end(), header.bytes().begin(), header.bytes().end());
    file.insert(file.end(), tags.begin(), tags.end());
    for (int i = 0; i < 4; ++i) file[size_t(4 + i)] = uint8_t(file.size() >> (8 * i));
    return file;
}

QImage draw(const std::vector<uint8_t>& file, Quality quality = Quality::High) {
    MoviePlayer player;
    EXPECT_TRUE(player.loadBytes(file).ok());
    player.setQuality(quality);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    player.render(image);
    return image;
}

// How much of the pixel the colour (r, g, b) covers over white, from its green channel.
double redCoverage(QRgb p) { return (255 - qGreen(p)) / 255.0; }

TEST(HandWrittenShape, RingWithAHoleOfCurvesOnTheLeftFill) {
    BitWriter w;
    w.u16(1);
    rect(w, 400, 1600, 400, 1600);
    w.u8(1);  // one fill: solid red
    w.u8(0x00);
    for (uint8_t c : {255, 0, 0, 255}) w.u8(c);
    w.u8(0);          // no lines
    w.bits(2, 4);     // fill bits
    w.bits(0, 4);     // line bits
    ShapeRecords s(w);
    // Outer square 20..80 px clockwise on screen: the ring lies on its right.
    s.style(-1, 1, true, 400, 400);
    s.line(1600, 400);
    s.line(1600, 1600);
    s.line(400, 1600);
    s.line(400, 400);
    // Inner circle, radius 15 px around (50, 50) px, eight curves clockwise on
    // screen with the ring on their left (fill style 0) and nothing inside.
    constexpr double kR = 300, kC = 1000;
    const double controlR = kR / std::cos(M_PI / 8);
    auto at = [](double r, double a) { return std::pair{int32_t(std::lround(kC + r * std::cos(a))), int32_t(std::lround(kC + r * std::sin(a)))}; };
    auto [x0, y0] = at(kR, 0);
    s.style(1, 0, true, x0, y0);
    // The exact area inside the curves (twips squared): the polygon of their
    // ends plus two thirds of each curve's control triangle.
    double discArea = 0;
    for (int i = 0; i < 8; ++i) {
        auto [ax, ay] = at(kR, i * M_PI / 4);
        auto [cx, cy] = at(controlR, (i + 0.5) * M_PI / 4);
        auto [x, y] = at(kR, (i + 1) * M_PI / 4);
        s.curve(cx, cy, x, y);
        discArea += 0.5 * (double(ax) * y - double(x) * ay);
        discArea += 2.0 / 3.0 * 0.5 * ((double(cx) - ax) * (double(y) - ay) - (double(x) - ax) * (double(cy) - ay));
    }
    s.end();

    const QImage img = draw(movieWithShape(w.bytes()));
    EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);  // the hole
    EXPECT_EQ(img.pixel(50, 38) & 0xFFFFFF, 0xFFFFFFu);  // inside, near the circle
    EXPECT_EQ(img.pixel(50, 32) & 0xFFFFFF, 0xFF0000u);  // the ring, just outside it
    EXPECT_EQ(img.pixel(25, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    // The covered area is the square less the area inside the curves.
    double area = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) area += redCoverage(img.pixel(x, y));
    EXPECT_NEAR(area, 60.0 * 60.0 - std::abs(discArea) / 400, 2.0);
}

TEST(HandWrittenShape, FillStyleChangesInTheMiddleOfAContourAndNewStylesDrawOnTop) {
    BitWriter w;
    w.u16(1);
    rect(w, 400, 1600, 400, 1600);
    w.u8(2);  // red and green
    for (const auto& c : {std::array<uint8_t, 4>{255, 0, 0, 255}, std::array<uint8_t, 4>{0, 255, 0, 255}}) {
        w.u8(0x00);
        for (uint8_t v : c) w.u8(v);
    }
    w.u8(0);
    w.bits(2, 4);
    w.bits(0, 4);
    ShapeRecords s(w);
    // One contour around the square, clockwise on screen: the left half's
    // edges carry red on their right, the right half's green.
    s.style(-1, 1, true, 400, 400);
    s.line(1000, 400);
    s.style(-1, 2);
    s.line(1600, 400);
    s.line(1600, 1600);
    s.line(1000, 1600);
    s.style(-1, 1);
    s.line(400, 1600);
    s.line(400, 400);
    // The divider goes down: red on its right (west), green on its left.
    s.style(2, 1, true, 1000, 400);
    s.line(1000, 1600);
    // A new style table: a blue square 40..60 px over both halves.
    s.newSolidStyle(0, 0, 255, 800, 800);
    s.line(1200, 800);
    s.line(1200, 1200);
    s.line(800, 1200);
    s.line(800, 800);
    s.end();

    const QImage img = draw(movieWithShape(w.bytes()));
    for (int y : {22, 30, 70, 77}) {
        EXPECT_EQ(img.pixel(25, y) & 0xFFFFFF, 0xFF0000u) << y;
        EXPECT_EQ(img.pixel(49, y) & 0xFFFFFF, 0xFF0000u) << y;  // pixel-aligned divider: no mix
        EXPECT_EQ(img.pixel(50, y) & 0xFFFFFF, 0x00FF00u) << y;
        EXPECT_EQ(img.pixel(75, y) & 0xFFFFFF, 0x00FF00u) << y;
    }
    EXPECT_EQ(img.pixel(45, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(55, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(10, 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(90, 50) & 0xFFFFFF, 0xFFFFFFu);
}

// A ring written the way authoring tools write one: the outer circle as eight
// quadratic curves with fill style 1 on their right; a style change with a
// move, fill style 0 = 1 and fill style 1 = 0; the inner circle as eight curves
// in the same direction. Rounding in the tools may leave a contour a few twips
// short of its start; each such contour closes with one straight edge, not a
// chord per curve.
struct RingCase {
    const char* name;
    int outerGap, innerGap;  // twips by which the last curve misses the contour's start
};

struct RingOfCurves {
    std::vector<uint8_t> shapeTag;
    QString svg;
};

RingOfCurves ringOfCurves(const RingCase& c) {
    constexpr double kCentre = 1000, kOuter = 700, kInner = 350;
    BitWriter w;
    w.u16(1);
    rect(w, 250, 1750, 250, 1750);
    w.u8(1);  // one fill: solid blue
    w.u8(0x00);
    for (uint8_t v : {32, 96, 192, 255}) w.u8(v);
    w.u8(0);       // no lines
    w.bits(2, 4);  // fill bits
    w.bits(0, 4);  // line bits
    ShapeRecords records(w);
    QString path;
    auto circle = [&](double r, int gap, int fill0, int fill1) {
        auto at = [](double radius, double a) {
            return std::pair{int32_t(std::lround(kCentre + radius * std::cos(a))),
                             int32_t(std::lround(kCentre + radius * std::sin(a)))};
        };
        const double controlR = r / std::cos(M_PI / 8);
        auto [x0, y0] = at(r, 0);
        records.style(fill0, fill1, true, x0, y0);
        path += QStringLiteral("M %1 %2 ").arg(x0 / 20.0).arg(y0 / 20.0);
        for (int i = 0; i < 8; ++i) {
            auto [cx, cy] = at(controlR, (i + 0.5) * M_PI / 4);
            auto [x, y] = at(r, (i + 1) * M_PI / 4);
            if (i == 7) {
                x += gap;
                y += gap / 2;
            }
            records.curve(cx, cy, x, y);
            path += QStringLiteral("Q %1 %2 %3 %4 ").arg(cx / 20.0).arg(cy / 20.0).arg(x / 20.0).arg(y / 20.0);
        }
        path += QStringLiteral("Z ");
    };
    circle(kOuter, c.outerGap, -1, 1);
    circle(kInner, c.innerGap, 1, 0);
    records.end();
    RingOfCurves ring;
    ring.shapeTag = w.bytes();
    ring.svg = QStringLiteral(
                   "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
                   "<rect width='100' height='100' fill='#ffffff'/><path fill-rule='evenodd' fill='#2060c0' d='") +
               path + QStringLiteral("'/></svg>");
    return ring;
}

// Pixels whose colour differs from the reference's by more than a quarter.
int pixelsOff(const QImage& a, const QImage& b) {
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 64) ++off;
        }
    return off;
}

TEST(HandWrittenShape, RingOfTwoCirclesMatchesItsSvgTwin) {
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const RingCase& c : {RingCase{"closed", 0, 0}, RingCase{"inner contour short of its start", 0, 6},
                              RingCase{"outer contour short of its start", 6, 0}, RingCase{"both short", -5, 7}}) {
        SCOPED_TRACE(c.name);
        const RingOfCurves ring = ringOfCurves(c);
        QFile svg(dir.filePath(QStringLiteral("ring.svg")));
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        svg.write(ring.svg.toUtf8());
        svg.close();
        const QString png = dir.filePath(QStringLiteral("ring.png"));
        ASSERT_EQ(QProcess::execute(rsvg, {QStringLiteral("-o"), png, svg.fileName()}), 0);
        const QImage reference = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(reference.size(), QSize(100, 100));

        const std::vector<uint8_t> file = movieWithShape(ring.shapeTag);
        const QImage ours = draw(file).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ours.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);  // the middle of the hole
        EXPECT_EQ(ours.pixel(50, 36) & 0xFFFFFF, 0xFFFFFFu);  // the hole near its edge, inside the chords
        // Antialiasing differs at edges only; a notch at a gap is a pixel or two.
        EXPECT_LE(pixelsOff(ours, reference), 12);

        // The fill's outline used for hit tests holds the ring and not the hole.
        MoviePlayer player;
        ASSERT_TRUE(player.loadBytes(file).ok());
        const auto shape = player.movie()->get<ShapeDefinition>(1);
        ASSERT_TRUE(shape);
        const ShapeGeometry geometry = buildShapeGeometry(*shape);
        ASSERT_EQ(geometry.groups.size(), 1u);
        ASSERT_EQ(geometry.groups[0].fills.size(), 1u);
        const QPainterPath& outline = geometry.groups[0].fills[0].path;
        EXPECT_FALSE(outline.contains(QPointF(1000, 1000)));
        EXPECT_FALSE(outline.contains(QPointF(1000, 1000 - 330)));
        EXPECT_TRUE(outline.contains(QPointF(1000, 1000 - 500)));
    }
}

}  // namespace
}  // namespace swf::test
