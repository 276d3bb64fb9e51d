// The filter list of PlaceObject3, from bytes written by hand: ids, colours as
// RGBA, 16.16 blur/angle/distance (little-endian), 8.8 strength, flag bytes
// with the pass count in the low bits, IEEE floats for convolution and colour
// matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "swf/format/FilterList.h"
#include "tests/swf/format/LoadHelpers.h"

using swf::format::ByteReader;
using swf::format::readFilterList;
using swftest::Bytes;

namespace {

// Runs readFilterList over a fresh reader, for tests that do not need to see where the reader
// stops.
swf::format::FilterListResult read(const Bytes& bytes) {
    ByteReader r(bytes);
    return readFilterList(r);
}

// Little-endian IEEE single.
Bytes f32(float v) {
    // memcpy copies the float's bit pattern into an integer without breaking aliasing rules. The
    // shifts then write it low byte first, whatever the host's byte order.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

// Joins byte runs in order. The tests use it to put a count byte in front and to chain several
// filters.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each expected-filter builder is paired with the byte constant after it. A field changed in one
// must be changed in the other, or the equality check in EveryFilterFromHandWrittenBytes fails.
swf::Filter dropShadow() {
    swf::DropShadowFilter f;
    f.color = {0x11, 0x22, 0x33, 0x80};
    f.blurX = 5.5;
    f.blurY = 2;
    f.angle = 0.5;
    f.distance = -3;
    f.strength = 1.5f;
    f.flags = {true, false, true, false};
    f.passes = 3;
    return f;
}
const Bytes kDropShadow{0x00, 0x11, 0x22, 0x33, 0x80, 0x00, 0x80, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00,
                        0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0x80, 0x01, 0xA3};

swf::Filter blur() {
    swf::BlurFilter f;
    f.blurX = 0.25;
    f.blurY = 16;
    f.passes = 2;
    return f;
}
const Bytes kBlur{0x01, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 2 << 3};

swf::Filter glow() {
    swf::GlowFilter f;
    f.color = {0xFF, 0x00, 0x80, 0xFF};
    f.blurX = 10;
    f.blurY = 12;
    f.strength = 2.25f;
    f.flags = {false, true, false, false};
    f.passes = 15;
    return f;
}
const Bytes kGlow{0x02, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x40, 0x02, 0x4F};

swf::Filter bevel() {
    swf::BevelFilter f;
    f.shadowColor = {1, 2, 3, 4};
    f.highlightColor = {5, 6, 7, 8};
    f.blurX = 3;
    f.blurY = 4;
    f.angle = -1;
    f.distance = 2.5;
    f.strength = 0.5f;
    f.flags = {false, false, true, true};
    f.passes = 1;
    return f;
}
const Bytes kBevel{0x03, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00,
                   0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x02, 0x00, 0x80, 0x00, 0x31};

// A template, so gradient glow and gradient bevel share one expected value. They differ only in
// the variant type here and in the id byte passed to gradientBytes.
template <class G>
swf::Filter gradient() {
    G f;
    f.stops = {{0, {255, 255, 255, 255}}, {128, {255, 0, 0, 0}}, {255, {0, 0, 0, 255}}};
    f.blurX = 6;
    f.blurY = 6;
    f.angle = 0;
    f.distance = 0;
    f.strength = 1;
    f.flags = {true, true, true, false};
    f.passes = 2;
    return f;
}
// Colours first, then ratios; same layout for glow (4) and bevel (7).
Bytes gradientBytes(uint8_t id) {
    return {id,   3,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 128, 255,
            0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0xE2};
}

swf::Filter convolution() {
    swf::ConvolutionFilter f;
    f.columns = 3;
    f.rows = 2;
    f.divisor = 4;
    f.bias = -0.5f;
    f.matrix = {0, 1, 0, 1, -2.5f, 1};
    f.defaultColor = {9, 8, 7, 6};
    f.clamp = false;
    f.preserveAlpha = true;
    return f;
}
const Bytes kConvolution = joined({{0x05, 3, 2}, f32(4), f32(-0.5f), f32(0), f32(1), f32(0), f32(1), f32(-2.5f),
                                f32(1), {9, 8, 7, 6, 0x01}});

swf::Filter colorMatrix() {
    swf::ColorMatrixFilter f;
    // Entries run from −3 in steps of 0.5: i = 0 gives −3 and i = 19 gives 6.5. colorMatrixBytes
    // writes the same formula, so the two stay in step.
    for (size_t i = 0; i < 20; ++i) f.matrix[i] = float(i) * 0.5f - 3;
    return f;
}
Bytes colorMatrixBytes() {
    Bytes b{0x06};
    for (int i = 0; i < 20; ++i) b = joined({b, f32(float(i) * 0.5f - 3)});
    return b;
}

}  // namespace

// Each case is preceded by a count byte of 1. Comparing the variant index first gives a clearer
// failure when the decoder picks the wrong filter kind, before the full equality check.
TEST(FilterList, EveryFilterFromHandWrittenBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
        swf::Filter expected;
    };
    const Case cases[] = {
        {"drop shadow", kDropShadow, dropShadow()},
        {"blur", kBlur, blur()},
        {"glow", kGlow, glow()},
        {"bevel", kBevel, bevel()},
        {"gradient glow", gradientBytes(4), gradient<swf::GradientGlowFilter>()},
        {"convolution", kConvolution, convolution()},
        {"colour matrix", colorMatrixBytes(), colorMatrix()},
        {"gradient bevel", gradientBytes(7), gradient<swf::GradientBevelFilter>()},
    };
    for (const Case& c : cases) {
        const auto result = read(joined({{1}, c.bytes}));
        EXPECT_TRUE(result.readable) << c.name;
        EXPECT_TRUE(result.warnings.empty()) << c.name;
        ASSERT_EQ(result.filters.size(), 1u) << c.name;
        EXPECT_EQ(result.filters[0].index(), c.expected.index()) << c.name;
        EXPECT_TRUE(result.filters[0] == c.expected) << c.name;
    }
}

// A trailing 0xAB after the three filters shows that the list ends exactly after the last one: the
// next u8 from the same reader must be that byte.
TEST(FilterList, SeveralInOrderAndTheReaderEndsAfterThem) {
    const Bytes bytes = joined({{3}, kBlur, kBevel, kGlow, {0xAB}});
    ByteReader r(bytes);
    const auto result = readFilterList(r);
    ASSERT_EQ(result.filters.size(), 3u);
    EXPECT_TRUE(result.filters[0] == blur());
    EXPECT_TRUE(result.filters[1] == bevel());
    EXPECT_TRUE(result.filters[2] == glow());
    EXPECT_EQ(r.u8(), 0xAB);
}

TEST(FilterList, OutOfRangeValuesClamped) {
    // Blur 300 and 16.16 -1; strength -2; pass count 31.
    const Bytes shadow{0x00, 0, 0, 0, 255, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xFF, 0xFF,
                       0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xFE, 0x3F};
    const auto result = read(joined({{1}, shadow}));
    ASSERT_EQ(result.filters.size(), 1u);
    const auto& f = std::get<swf::DropShadowFilter>(result.filters[0]);
    // The results: the blur above 255 becomes 255, the negative blur and strength become 0, and 31
    // passes are cut to kMaxFilterPasses.
    EXPECT_EQ(f.blurX, 255);
    EXPECT_EQ(f.blurY, 0);
    EXPECT_EQ(f.strength, 0);
    EXPECT_EQ(f.passes, swf::kMaxFilterPasses);
}

// NaN and infinity in colour matrix entries 0 and 6 become 0, while the finite entries keep 1. In
// the 1x1 convolution a NaN divisor becomes 1, an infinite bias becomes 0 and the NaN entry
// becomes 0. Flag byte 0x02 gives clamp true and preserveAlpha false, the mirror of kConvolution's
// 0x01.
TEST(FilterList, NonFiniteFloatsMadeNeutral) {
    const float nan = std::nanf(""), inf = INFINITY;
    Bytes matrix{0x06};
    for (int i = 0; i < 20; ++i) matrix = joined({matrix, f32(i == 0 ? nan : i == 6 ? inf : 1.0f)});
    const Bytes conv = joined({{0x05, 1, 1}, f32(nan), f32(inf), f32(nan), {0, 0, 0, 0, 0x02}});
    const auto result = read(joined({{2}, matrix, conv}));
    ASSERT_EQ(result.filters.size(), 2u);
    const auto& m = std::get<swf::ColorMatrixFilter>(result.filters[0]);
    EXPECT_EQ(m.matrix[0], 0);
    EXPECT_EQ(m.matrix[6], 0);
    EXPECT_EQ(m.matrix[1], 1);
    const auto& c = std::get<swf::ConvolutionFilter>(result.filters[1]);
    EXPECT_EQ(c.divisor, 1);
    EXPECT_EQ(c.bias, 0);
    EXPECT_EQ(c.matrix, std::vector<float>{0});
    EXPECT_TRUE(c.clamp);
    EXPECT_FALSE(c.preserveAlpha);
}

// The 16x2 matrix is still read in full: divisor, bias and then 32 values. The blur after it
// therefore decodes, and readable stays true. Only the convolution itself is dropped, with one
// warning naming its "16x2" size.
TEST(FilterList, OversizedConvolutionDroppedButSteppedOver) {
    Bytes conv{0x05, 16, 2};
    conv = joined({conv, f32(1), f32(0)});
    for (int i = 0; i < 32; ++i) conv = joined({conv, f32(1)});
    conv = joined({conv, {0, 0, 0, 0, 0}});
    const auto result = read(joined({{2}, conv, kBlur}));
    EXPECT_TRUE(result.readable);
    ASSERT_EQ(result.filters.size(), 1u);
    EXPECT_TRUE(result.filters[0] == blur());
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("16x2"), std::string::npos);
}

// The filter holds 20 stops, more than kMaxFilterGradientStops. The last kept stop has ratio 150
// (i = 15 at i × 10) and red 15, so the first 16 stops are kept. All 20 colours and ratios are
// still consumed, so the blur that follows decodes.
TEST(FilterList, GradientColoursBeyondTheCapAreDropped) {
    Bytes glow{0x04, 20};
    for (int i = 0; i < 20; ++i) glow = joined({glow, {uint8_t(i), 0, 0, 255}});
    for (int i = 0; i < 20; ++i) glow.push_back(uint8_t(i * 10));
    // Sixteen zero bytes for the four 16.16 values (blurX, blurY, angle, distance), then the 8.8
    // strength and the flag byte.
    glow = joined({glow, Bytes(16, 0), {0x00, 0x01, 0x01}});
    const auto result = read(joined({{2}, glow, kBlur}));
    EXPECT_TRUE(result.readable);
    ASSERT_EQ(result.filters.size(), 2u);
    const auto& g = std::get<swf::GradientGlowFilter>(result.filters[0]);
    ASSERT_EQ(g.stops.size(), size_t(swf::kMaxFilterGradientStops));
    EXPECT_EQ(g.stops.back().ratio, 150);
    EXPECT_EQ(g.stops.back().color.r, 15);
    EXPECT_TRUE(result.filters[1] == blur());
    EXPECT_EQ(result.warnings.size(), 1u);
}

// Id 8 is not a filter id. Only filters completed before the failure are returned, readable is
// false and a warning is added. Taking three bytes off the bevel has the same effect: the blur
// before it is kept.
TEST(FilterList, UnknownIdOrCutShortKeepsTheWholeFiltersBefore) {
    const auto unknown = read(joined({{3}, kBlur, {8, 1, 2, 3}, kGlow}));
    EXPECT_FALSE(unknown.readable);
    ASSERT_EQ(unknown.filters.size(), 1u);
    EXPECT_TRUE(unknown.filters[0] == blur());
    EXPECT_FALSE(unknown.warnings.empty());

    Bytes cut = joined({{2}, kBlur, kBevel});
    cut.resize(cut.size() - 3);
    const auto shortened = read(cut);
    EXPECT_FALSE(shortened.readable);
    ASSERT_EQ(shortened.filters.size(), 1u);
    EXPECT_TRUE(shortened.filters[0] == blur());
}

TEST(FilterList, PlaceObject3CarriesFiltersCacheAndBackground) {
    swftest::Place p;
    p.characterId = 1;
    p.filters = joined({kDropShadow, kBlur});
    p.filterCount = 2;
    p.bitmapCache = 1;
    p.opaqueBackground = swf::Rgba{10, 20, 30, 40};
    const auto m = formattest::loadTags({swftest::placeObject3(p)});
    const auto& c = std::get<swf::PlaceCommand>(m->timeline.frames.at(0).commands.at(0));
    ASSERT_TRUE(c.filters);
    ASSERT_EQ(c.filters->size(), 2u);
    EXPECT_TRUE((*c.filters)[0] == dropShadow());
    EXPECT_TRUE((*c.filters)[1] == blur());
    EXPECT_EQ(c.cacheAsBitmap, true);
    EXPECT_EQ(c.opaqueBackground, (swf::Rgba{10, 20, 30, 40}));

    // An empty list is kept: it clears the filters of the object being moved.
    swftest::Place cleared;
    cleared.move = true;
    cleared.filters = Bytes{};
    cleared.bitmapCache = 0;
    const auto m2 = formattest::loadTags({swftest::placeObject3(cleared)});
    const auto& c2 = std::get<swf::PlaceCommand>(m2->timeline.frames.at(0).commands.at(0));
    ASSERT_TRUE(c2.filters);
    EXPECT_TRUE(c2.filters->empty());
    // bitmapCache 0 decodes to false. With no background written, opaqueBackground stays empty.
    EXPECT_EQ(c2.cacheAsBitmap, false);
    EXPECT_FALSE(c2.opaqueBackground);
}

TEST(FilterList, PlaceObject3FieldsCutShortAreNotInvented) {
    swftest::Place p;
    p.characterId = 1;
    p.blendMode = 3;
    p.visible = 1;
    swftest::Tag t = swftest::placeObject3(p);
    // With the last byte gone, both the visibility flag and the blend mode written before it come
    // back absent rather than defaulted, and PlaceObject3 is reported.
    t.body.pop_back();  // the visibility byte
    const auto m = formattest::loadTags({t});
    const auto& c = std::get<swf::PlaceCommand>(m->timeline.frames.at(0).commands.at(0));
    EXPECT_FALSE(c.visible);
    EXPECT_FALSE(c.blendMode);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, swftest::tagcode::PlaceObject3));
}
