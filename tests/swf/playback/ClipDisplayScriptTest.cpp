// The SWF 8 display properties through ActionScript: filters (copies out,
// filter objects in), blendMode by name or number, cacheAsBitmap,
// opaqueBackground and scrollRect, and what they do to the picture.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <iterator>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;
using Lines = std::vector<std::string>;

namespace {

constexpr uint8_t kInitArray = 0x42;

// A red 20 px square at (20, 20) in a clip named "mc" at the origin.
std::vector<Tag> clipWithSquare() {
    ShapeBuilder s;
    swf::FillStyle red;
    red.color = {255, 0, 0, 255};
    s.fill(red).setFill1(1).rect(400, 400, 400, 400);
    Place p;
    p.depth = 1;
    p.characterId = 2;
    p.name = "mc";
    return {defineShape(1, 3, {400, 800, 400, 800}, s), defineSprite(2, {placeObject2([] {
                                                                             Place q;
                                                                             q.depth = 1;
                                                                             q.characterId = 1;
                                                                             return q;
                                                                         }()),
                                                                         showFrame()}),
            placeObject2(p)};
}

// Pushes `new GlowFilter(color, 1, 5, 5, 2, 1)`.
Actions& newGlow(Actions& a, int32_t color) {
    a.push(1).push(2).push(5).push(5).push(1).push(color).push(6);
    return a.push("GlowFilter").op(Actions::NewObject);
}

// Pushes mc.<name>.
Actions& clipMember(Actions& a, const std::string& name) { return a.getVar("mc").push(name).op(Actions::GetMember); }

struct Played {
    swf::MoviePlayer player;
    Lines lines;
    QImage image{60, 60, QImage::Format_ARGB32_Premultiplied};
    explicit Played(const Actions& script) {
        MovieBuilder m;
        m.version(8).stageSizePixels(60, 60).background({255, 255, 255, 255}).add(clipWithSquare());
        m.add(doAction(script.bytes())).add(showFrame());
        player.setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        EXPECT_TRUE(player.loadBytes(m.build()).ok());
        player.render(image);
    }
};

TEST(ClipDisplayScript, FiltersAreSetFromFilterObjectsAndReadAsCopies) {
    Actions a;
    a.getVar("mc").push("filters");
    newGlow(a, 0x00FF00).push(1).op(kInitArray).op(Actions::SetMember);
    clipMember(a, "filters").push("length").op(Actions::GetMember).op(Actions::Trace);
    clipMember(a, "filters").push(0).op(Actions::GetMember).push("color").op(Actions::GetMember).op(Actions::Trace);
    // Changing what was read changes nothing on the clip.
    clipMember(a, "filters").push(0).op(Actions::GetMember).push("color").push(255).op(Actions::SetMember);
    clipMember(a, "filters").push(0).op(Actions::GetMember).push("strength").op(Actions::GetMember).op(
        Actions::Trace);
    clipMember(a, "filters").push(0).op(Actions::GetMember).push("color").op(Actions::GetMember).op(Actions::Trace);
    Played p(a);
    EXPECT_EQ(p.lines, (Lines{"1", "65280", "2", "65280"}));
    // The glow reaches the picture: green just outside the square, red inside.
    const QRgb edge = p.image.pixel(19, 30), inside = p.image.pixel(30, 30);
    EXPECT_GT(qGreen(edge), 200);
    EXPECT_LT(qRed(edge), 100);
    EXPECT_EQ(inside, qRgb(255, 0, 0));
}

// Pushes a script array of the given numbers (InitArray takes them last first).
Actions& pushNumberArray(Actions& a, std::initializer_list<int32_t> items) {
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) a.push(*it);
    return a.push(int32_t(items.size())).op(kInitArray);
}

TEST(ClipDisplayScript, AGradientGlowSetByScriptIsDrawnAroundTheShape) {
    // mc.filters = [new GradientGlowFilter(0, 45, [0x0000FF, 0x0000FF], [0, 1], [0, 255], 6, 6, 2, 1, "outer")]:
    // an outer glow whose gradient runs from clear to opaque blue.
    Actions a;
    a.getVar("mc").push("filters");
    a.push("outer").push(1).push(2).push(6).push(6);
    pushNumberArray(a, {0, 255});
    pushNumberArray(a, {0, 1});
    pushNumberArray(a, {0x0000FF, 0x0000FF});
    a.push(45).push(0).push(10).push("GradientGlowFilter").op(Actions::NewObject);
    a.push(1).op(kInitArray).op(Actions::SetMember);
    clipMember(a, "filters").push(0).op(Actions::GetMember).push("type").op(Actions::GetMember).op(Actions::Trace);
    Played glowing(a);
    EXPECT_EQ(glowing.lines, Lines{"outer"});
    // Just outside the square the glow's blue is over the white stage; inside, the red square is untouched.
    const QRgb edge = glowing.image.pixel(19, 30);
    EXPECT_GT(qBlue(edge), 200);
    EXPECT_LT(qRed(edge), 200);
    EXPECT_EQ(glowing.image.pixel(30, 30), qRgb(255, 0, 0));
    // Without the filter the same spot is the white stage, and far away it stays white with it.
    Played plain{Actions()};
    EXPECT_EQ(plain.image.pixel(19, 30), qRgb(255, 255, 255));
    EXPECT_EQ(glowing.image.pixel(2, 2), qRgb(255, 255, 255));
}

TEST(ClipDisplayScript, BlendModeByNameOrNumberReadsAsAName) {
    struct Case {
        const char* name;
        std::function<void(Actions&)> value;
        const char* reads;
    };
    const Case cases[] = {
        {"name", [](Actions& a) { a.push("multiply"); }, "multiply"},
        {"number", [](Actions& a) { a.push(4); }, "screen"},
        {"unknown name keeps the mode", [](Actions& a) { a.push("sparkle"); }, "normal"},
    };
    for (const Case& c : cases) {
        Actions a;
        a.getVar("mc").push("blendMode");
        c.value(a);
        a.op(Actions::SetMember);
        clipMember(a, "blendMode").op(Actions::Trace);
        Played p(a);
        EXPECT_EQ(p.lines, Lines{c.reads}) << c.name;
    }
}

TEST(ClipDisplayScript, ScrollRectShowsItsPartOfTheClipAtTheOrigin) {
    // Show the clip's (25, 25) .. (45, 45) at its origin: the square's lower
    // right part, 15 px of it, lands on (0, 0) .. (15, 15); the rest is cut.
    Actions a;
    a.getVar("mc").push("scrollRect");
    a.push("x").push(25).push("y").push(25).push("width").push(20).push("height").push(20).push(4).op(
        Actions::InitObject);
    a.op(Actions::SetMember);
    clipMember(a, "scrollRect").push("width").op(Actions::GetMember).op(Actions::Trace);
    a.getVar("mc").push("cacheAsBitmap").push(true).op(Actions::SetMember);
    clipMember(a, "cacheAsBitmap").op(Actions::Trace);
    Played p(a);
    EXPECT_EQ(p.lines, (Lines{"20", "true"}));
    EXPECT_EQ(p.image.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(p.image.pixel(17, 5), qRgb(255, 255, 255));  // inside the rectangle, past the square
    EXPECT_EQ(p.image.pixel(30, 30), qRgb(255, 255, 255));  // where the square was: cut away
}

TEST(ClipDisplayScript, OpaqueBackgroundSetAndCleared) {
    Actions a;
    a.getVar("mc").push("opaqueBackground").push(0x0000FF).op(Actions::SetMember);
    clipMember(a, "opaqueBackground").op(Actions::Trace);
    a.getVar("mc").push("opaqueBackground").pushUndefined().op(Actions::SetMember);
    clipMember(a, "opaqueBackground").op(Actions::Trace);
    Played p(a);
    EXPECT_EQ(p.lines, (Lines{"255", "null"}));
}

}  // namespace
