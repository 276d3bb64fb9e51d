/*
 * Builds a small two-frame test movie around one DefineButton2 button. Three 40-pixel squares
 * serve as the button's up and hit-test, over and down states, and a fourth square is defined
 * alongside but is not used by any button record. The button traces on press and, on release,
 * traces again and runs gotoFrame(1). buttonMovie places the button in frame one, then the
 * caller's extra tags, then a Stop action before each ShowFrame.
 */
#include "tests/support/ButtonMovie.h"

#include "tests/support/ActionBytes.h"

namespace swftest {

using namespace buttonmovie;

namespace {

// Arguments are in pixels and become twips (×20). For example, square(4, kYellow, 120, 20, 60)
// gives bounds x 2400..3600 and y 400..1600. The first fill added gets index 1 and goes into
// fill1, with fill0 and line set to 0.
Tag square(uint16_t id, swf::Rgba colour, int x, int y, int size) {
    ShapeBuilder s;
    s.setStyles(0, s.addFill(solidFill(colour)), 0).rect(x * 20, y * 20, size * 20, size * 20);
    return defineShape(id, 3, swf::Rect{x * 20, (x + size) * 20, y * 20, (y + size) * 20}, s);
}

}  // namespace

std::vector<Tag> buttonMovieDefinitions(bool trackAsMenu) {
    namespace bc = swf::button_condition;
    std::vector<Tag> tags{square(1, kRed, 0, 0, 40), square(2, kGreen, 0, 0, 40), square(3, kBlue, 0, 0, 40),
                          square(4, kYellow, 120, 20, 60)};
    // All three records sit at depth 1 with default matrices and transforms, and the button flags
    // are ORed so that shape 1 is both the up state and the hit area.
    const std::vector<ButtonRecordDesc> records{
        {swf::button_flag::Up | swf::button_flag::HitTest, 1, 1, {}, {}},
        {swf::button_flag::Over, 2, 1, {}, {}},
        {swf::button_flag::Down, 3, 1, {}, {}},
    };
    const std::vector<ButtonActionDesc> actions{
        {bc::OverUpToOverDown, Actions().trace("press").bytes()},
        {bc::OverDownToOverUp, Actions().trace("release").gotoFrame(1).bytes()},
    };
    tags.push_back(defineButton2(kButtonId, trackAsMenu, records, actions));
    return tags;
}

// Tags follow call order. Definitions come first, the placement at depth 1 translated by (400,
// 600) twips is next, and the caller's extras follow so that they run in frame one after the
// button exists. The frame count comes from the two ShowFrame tags.
Bytes buttonMovie(const std::vector<Tag>& frameOneExtras, bool trackAsMenu) {
    MovieBuilder m;
    m.version(8).stageSizePixels(kStageWidth, kStageHeight).frameRate(12).background(kWhite);
    m.add(buttonMovieDefinitions(trackAsMenu));
    Place p;
    p.depth = 1;
    p.characterId = kButtonId;
    p.matrix = swf::Matrix::translate(20 * 20, 30 * 20);
    p.name = "btn";
    m.add(placeObject2(p));
    m.add(frameOneExtras);
    m.add(doAction(Actions().op(Actions::Stop).bytes())).add(showFrame());
    m.add(placeObject(4, 2)).add(doAction(Actions().op(Actions::Stop).bytes())).add(showFrame());
    return m.build();
}

}  // namespace swftest
