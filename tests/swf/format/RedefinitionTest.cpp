// A character id defined again later in the file (after FreeCharacter, as
// frame-by-frame video is written) takes effect from its frame on.
#include <gtest/gtest.h>

#include "swf/format/MovieLoader.h"
#include "swf/media/BitmapCache.h"
#include "swf/timeline/MovieInstance.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;

namespace {

// Fails the test but still returns the movie if loading fails.
std::shared_ptr<const swf::Movie> load(const MovieBuilder& m) {
    auto r = swf::loadMovie(m.build());
    EXPECT_TRUE(r.ok());
    return r.movie;
}

// Builds a 100 by 100 square whose only fill has the given red value, so each definition can be
// identified by its colour.
Tag shapeWithColour(uint16_t id, uint8_t red) {
    ShapeBuilder s;
    s.setStyles(0, s.addFill(solidFill({red, 0, 0, 255})), 0).rect(0, 0, 100, 100);
    return defineShape(id, 1, {0, 100, 0, 100}, s);
}

// Rebuilds the draw list for the instance's current frame. It returns the red value of the first
// item's first fill, or 0 when nothing is drawn.
uint8_t placedRed(const swf::MovieInstance& instance, swf::DrawList& list) {
    const_cast<swf::MovieInstance&>(instance).buildDrawList(list);
    if (list.items.empty()) return 0;
    return list.items[0].shape->styleTables[0].fills[0].color.r;
}

}  // namespace

TEST(Redefinition, PlacementsUseTheDefinitionInForceWhereTheyStand) {
    MovieBuilder m;
    m.add(shapeWithColour(1, 10)).add(placeObject(1, 1)).add(showFrame());
    m.add(rawTag(3, {1, 0}));  // FreeCharacter 1
    m.add(shapeWithColour(1, 20)).add(removeObject2(1)).add(placeObject(1, 1)).add(showFrame());
    auto movie = load(m);
    // The movie's own dictionary still answers with the first definition; only the timeline sees
    // the redefinition.
    EXPECT_EQ(movie->get<swf::ShapeDefinition>(1)->styleTables[0].fills[0].color.r, 10);

    swf::MovieInstance instance(movie);
    swf::DrawList list;
    EXPECT_EQ(placedRed(instance, list), 10);
    // Frame 1 draws the second definition. Going back to frame 0 must bring back the first.
    instance.gotoFrame(1);
    EXPECT_EQ(placedRed(instance, list), 20);
    instance.gotoFrame(0);
    EXPECT_EQ(placedRed(instance, list), 10);
}

TEST(Redefinition, BitmapFillsFollowTheBitmapRedefinedEachFrame) {
    // One shape shows "bitmap 5"; every frame replaces bitmap 5 with a new picture.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    MovieBuilder m;
    ShapeBuilder s;
    s.setStyles(0, s.addFill(bitmapFill(5)), 0).rect(0, 0, 40, 40);
    for (int f = 0; f < 3; ++f) {
        // From frame 1 on, bitmap 5 is freed and then defined again with the next colour.
        if (f > 0) m.add(rawTag(3, {5, 0}));
        m.add(defineBitsLossless(5, 1, 2, 2, std::vector<uint32_t>(4, colours[f])));
        // The shape and its placement exist only in frame 0. Later frames change only the bitmap
        // behind the fill.
        if (f == 0) m.add(defineShape(1, 1, {0, 40, 0, 40}, s)).add(placeObject(1, 1));
        m.add(showFrame());
    }
    auto movie = load(m);
    swf::MovieInstance instance(movie);
    swf::BitmapCache cache(movie);
    // The cache resolves id 5 through the instance's character bindings, so it must see the
    // definition for the current frame.
    cache.setBindings(&instance.characterBindings());
    // The serial must change after the jumps below, so users of the bindings can tell they
    // changed.
    const uint64_t before = instance.bindingsSerial();
    // The order 0, 1, 2, 1, 0 checks both forward and backward jumps.
    for (int f : {0, 1, 2, 1, 0}) {
        SCOPED_TRACE(f);
        instance.gotoFrame(size_t(f));
        const QImage* image = cache.get(5);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixel(0, 0), colours[f]);
    }
    EXPECT_NE(instance.bindingsSerial(), before);
    // Playback loops back to the first picture.
    instance.gotoFrame(2);
    // Ticking from the last frame wraps to frame 0, and the cache must again return the first
    // colour.
    instance.tick(true);
    EXPECT_EQ(instance.currentFrame(), 0u);
    EXPECT_EQ(cache.get(5)->pixel(0, 0), colours[0]);
}
