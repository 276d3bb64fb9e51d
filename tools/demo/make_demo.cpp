// Writes the bundled demo movie: shapes, gradients, a bitmap, text and
// sprites in motion, with the generator's own small SWF writer (MovieWriter).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/demo/MovieWriter.h"

using namespace demo;
using swf::Rgba;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The main timeline's length; at the 24 fps set in demoMovie it lasts five seconds, and because
// the motions use t = f / kFrames with whole sine cycles, the last frame leads smoothly back into
// the first.
constexpr int kFrames = 120;

// A circle of radius r (twips) around (cx, cy) from eight quadratic curves.
void circle(ShapeWriter& s, int cx, int cy, int r) {
    // Each control point sits on the bisecting angle at r / cos(π/8), where the tangents at two
    // on-curve points π/4 apart meet; for r = 1600 that is about 1732 twips.
    const double k = r / std::cos(kPi / 8);
    // Curve i ends at angle i·π/4, so the eighth ends back at (cx + r, cy) and closes the outline.
    s.moveTo(cx + r, cy);
    for (int i = 1; i <= 8; ++i) {
        double a0 = (i - 0.5) * kPi / 4, a1 = i * kPi / 4;
        s.curveTo(cx + int(std::lround(k * std::cos(a0))), cy + int(std::lround(k * std::sin(a0))),
                  cx + int(std::lround(r * std::cos(a1))), cy + int(std::lround(r * std::sin(a1))));
    }
}

// A five-pointed star with rounded (curved) tips.
void star(ShapeWriter& s, int r) {
    // Ten points alternate between outer tips (even i, radius r) and inner corners (odd i, 0.45
    // r), starting straight up at -π/2 and stepping 36°.
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < 10; ++i) {
        double a = -kPi / 2 + i * kPi / 5;
        double rr = (i % 2 == 0) ? r : r * 0.45;
        pts.push_back({int(std::lround(rr * std::cos(a))), int(std::lround(rr * std::sin(a)))});
    }
    s.moveTo(pts[0].first, pts[0].second);
    for (int i = 1; i <= 10; ++i) {
        auto [x, y] = pts[i % 10];
        auto [px, py] = pts[i - 1];
        // The control point is the edge's midpoint pushed 40 twips in x: right on odd i (edges
        // ending at an inner corner), left on even i. pts[i % 10] makes the tenth curve end at
        // pts[0].
        s.curveTo((px + x) / 2 + (i % 2 ? 40 : -40), (py + y) / 2, x, y);
    }
}

// 5x7 block letters for the title; each set bit becomes one square of the glyph.
const std::vector<std::pair<char, std::vector<const char*>>> kLetters = {
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
};

// Glyph space is a 1024-unit EM square with the baseline at y = 0.
ShapeWriter letterGlyph(const std::vector<const char*>& rows) {
    ShapeWriter g;
    // Seven rows of 120 units make 840, so top = -840 puts the bottom row on the baseline with y
    // growing downward; the +40 column offset places the five columns from 40 to 640 in x.
    const int cell = 120, top = -7 * cell;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (rows[y][x] == '#') {
                // Every square is drawn with fill1 = 1, the glyph's single fill.
                g.setStyles(0, 1, 0);
                g.rect(x * cell + 40, top + y * cell, cell, cell);
            }
    return g;
}

std::vector<uint32_t> bitmapPixels(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blue alternates on an 8×8-pixel checkerboard: 255 where the cell column plus cell
            // row is even, 90 elsewhere.
            bool check = ((x / 8) + (y / 8)) % 2 == 0;
            // Red ramps across and green ramps down, from 0 to 255. With w = 64, x = 32 gives 32 *
            // 255 / 63 = 129. w and h must be at least 2, because the ramps divide by w - 1 and h
            // - 1.
            uint32_t r = uint32_t(x * 255 / (w - 1)), g = uint32_t(y * 255 / (h - 1)), b = check ? 255 : 90;
            px[size_t(y) * w + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    return px;
}

Bytes demoMovie() {
    const int W = 640, H = 400;
    // The stage is 640×400 pixels, which is 12800×8000 twips. The code below uses W * 20 and H *
    // 20 for those twip sizes.
    MovieWriter movie(8, W, H, 24, {24, 28, 52, 255});

    // 1: a glowing sun, radial gradient in a curved circle.
    {
        ShapeWriter s;
        // SWF gradients span a 32768-unit square centred on the origin. Scaling by 1600/16384 maps
        // its edge to the circle's 1600-twip radius. The last stop has alpha 0 so the rim fades
        // out, which is why the shape uses version 3 (RGBA).
        uint32_t f = s.addFill(gradientFill(swf::FillKind::RadialGradient,
                                            {{0, {255, 250, 200, 255}}, {140, {255, 190, 40, 255}},
                                             {255, {255, 120, 0, 0}}},
                                            swf::Matrix::scale(1600.0 / 16384 * 1.0, 1600.0 / 16384)));
        s.setStyles(0, f, 0);
        circle(s, 0, 0, 1600);
        movie.add(defineShape(1, 3, {-1600, 1600, -1600, 1600}, s));
    }
    // 2: a star with a linear gradient and an outline.
    {
        ShapeWriter s;
        uint32_t f = s.addFill(gradientFill(swf::FillKind::LinearGradient,
                                            {{0, {255, 80, 160, 255}}, {255, {90, 60, 255, 255}}},
                                            swf::Matrix::scale(1400.0 / 16384, 1400.0 / 16384)));
        // The outline is 40 twips wide, which is 2 pixels.
        uint32_t l = s.addLine(solidLine(40, {255, 255, 255, 255}));
        s.setStyles(0, f, l);
        star(s, 1200);
        movie.add(defineShape(2, 3, {-1300, 1300, -1300, 1300}, s));
    }
    // 3: green ground with a wavy top edge.
    {
        ShapeWriter s;
        uint32_t f = s.addFill(gradientFill(swf::FillKind::LinearGradient,
                                            {{0, {60, 170, 90, 255}}, {255, {10, 70, 40, 255}}},
                                            swf::Matrix{0, 1200.0 / 16384, -1200.0 / 16384, 0, 0, 650}));
        s.setStyles(0, f, 0);
        s.moveTo(0, 0);
        // Eight curves 1600 twips wide cover 12800 twips, the full stage width W * 20. The control
        // points alternate between y = -500 and y = 500 to make the waves, and -500 is the top
        // used in the bounds.
        for (int i = 0; i < 8; ++i) s.curveTo(i * 1600 + 800, i % 2 ? -500 : 500, (i + 1) * 1600, 0);
        s.lineTo(W * 20, 1800);
        s.lineTo(0, 1800);
        s.lineTo(0, 0);
        // Version 2 is enough here because every colour is opaque.
        movie.add(defineShape(3, 2, {0, W * 20, -500, 1800}, s));
    }
    // 10 + 4: a bitmap in a rounded frame.
    movie.add(defineBitsLossless(10, 64, 64, bitmapPixels(64, 64)));
    {
        ShapeWriter s;
        // A scale of 20 makes each bitmap pixel 20 twips, one stage pixel. The 64-pixel bitmap
        // therefore spans 1280 twips, exactly the rectangle drawn below.
        uint32_t f = s.addFill(bitmapFill(10, swf::FillKind::ClippedBitmap, swf::Matrix::scale(20, 20)));
        uint32_t l = s.addLine(solidLine(60, {255, 255, 255, 255}));
        s.setStyles(0, f, l);
        s.rect(0, 0, 1280, 1280);
        // The bounds extend 30 twips on each side, half of the 60-twip outline.
        movie.add(defineShape(4, 3, {-30, 1310, -30, 1310}, s));
    }
    // 20 + 5: the title in block letters from an embedded font.
    {
        Font font;
        font.id = 20;
        font.name = "Quorvi Blocks";
        font.ascent = 900;
        font.descent = 100;
        for (auto& [ch, rows] : kLetters) {
            Glyph g;
            g.outline = letterGlyph(rows);
            // Text runs refer to glyphs by their index in kLetters order. code maps a character to
            // that glyph.
            g.code = uint16_t(ch);
            g.advance = 720;
            g.bounds = {0, 700, -840, 0};
            font.glyphs.push_back(std::move(g));
        }
        movie.add(defineFont2(font));
        const std::string title = "QUORVI";
        std::vector<std::pair<uint32_t, int32_t>> glyphs;
        for (char c : title)
            for (uint32_t i = 0; i < kLetters.size(); ++i)
                if (kLetters[i].first == c) glyphs.push_back({i, 720 * 1000 / 1024});
        TextRun rec;
        rec.fontId = 20;
        rec.height = 1000;
        rec.color = Rgba{255, 255, 255, 255};
        rec.x = 0;
        rec.y = 0;
        rec.glyphs = glyphs;
        // Six glyphs at 703 twips each come to 4218, inside the 4300-twip width.
        movie.add(defineText2(5, {0, 4300, -900, 100}, {rec}));
    }
    // 6: a caption drawn with a system font.
    {
        swf::EditTextDefinition e;
        e.id = 6;
        e.bounds = {0, 8000, 0, 500};
        e.hasText = true;
        e.initialText = "Quorvi: shapes, gradients, bitmaps, text and sprites";
        e.hasTextColor = true;
        e.textColor = {220, 230, 255, 255};
        e.hasFont = false;
        e.fontHeight = 300;
        e.hasLayout = true;
        e.align = swf::TextAlign::Center;
        e.readOnly = true;
        e.noSelect = true;
        movie.add(defineEditText(e));
    }
    // 30: a sprite that spins the star on its own timeline.
    {
        std::vector<Tag> tags;
        // 24 steps of 15° make one full turn per loop of the sprite's own timeline.
        for (int i = 0; i < 24; ++i) {
            double a = i * 2 * kPi / 24;
            Placement p;
            p.depth = 1;
            // Only the first frame names character 2. Later frames move the object already at
            // depth 1 and send only a new matrix.
            p.move = i > 0;
            if (i == 0) p.characterId = 2;
            p.matrix = swf::Matrix{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
            tags.push_back(placeObject2(p));
            tags.push_back(showFrame());
        }
        movie.add(defineSprite(30, tags));
    }

    // Main timeline: the sun pulses, two spinning stars travel, the bitmap bobs.
    for (int f = 0; f < kFrames; ++f) {
        // t runs from 0 up to 119/120 and never reaches 1.
        const double t = double(f) / kFrames;
        auto place = [&](uint16_t depth, uint16_t id, swf::Matrix m,
                         std::optional<swf::ColorTransform> cx = {}) {
            Placement p;
            p.depth = depth;
            // Frame 0 creates each object at its depth. Every later frame is a move that carries
            // only the matrix and colour transform.
            p.move = f > 0;
            if (f == 0) p.characterId = id;
            p.matrix = m;
            p.colorTransform = cx;
            movie.add(placeObject2(p));
        };
        // sin(t·4π) completes two pulses per loop, scaling the sun between 0.88 and 1.12.
        double pulse = 1.0 + 0.12 * std::sin(t * 4 * kPi);
        // The sun's centre sits at 9600, 2600 twips, which is pixel (480, 130).
        place(1, 1, swf::Matrix{pulse, 0, 0, pulse, 9600, 2600});
        // The ground's top edge is placed at 8000 - 1800 = 6200, so its 1800-twip depth ends at
        // the bottom of the stage.
        place(2, 3, swf::Matrix::translate(0, H * 20 - 1800));
        // x1 runs from 1500 toward 11300 over the loop, and x2 runs the opposite way. The two
        // stars pass each other mid-loop.
        double x1 = 1500 + t * (W * 20 - 3000);
        place(3, 30, swf::Matrix{0.8, 0, 0, 0.8, x1, 4200 + 900 * std::sin(t * 2 * kPi)});
        double x2 = W * 20 - 1500 - t * (W * 20 - 3000);
        swf::ColorTransform tint;
        // The second star's tint keeps 40% of its red and adds 60 to green.
        tint.rMul = 0.4f;
        tint.gAdd = 60;
        place(4, 30, swf::Matrix{0.5, 0, 0, 0.5, x2, 5600 - 700 * std::sin(t * 2 * kPi)}, tint);
        place(5, 4, swf::Matrix::translate(1400, 1200 + 400 * std::sin(t * 2 * kPi)));
        // The title and caption are placed only once. Nothing moves or removes them later, so they
        // stay on every frame.
        if (f == 0) {
            place(6, 5, swf::Matrix::translate(3600, 1700));
            place(7, 6, swf::Matrix::translate(2400, 6900));
        }
        movie.add(showFrame());
    }

    return movie.build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvi-make-demo OUT.swf\n");
        return 1;
    }
    Bytes file;
    try {
        file = demoMovie();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvi-make-demo: %s\n", e.what());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // A stream that failed to open also sets its failure state, so this one check covers both open
    // and write errors.
    if (!out) {
        std::fprintf(stderr, "quorvi-make-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
