// A placed button: the records it shows per state, its hit area with a real
// shape under a matrix, and the actions and sounds each event brings.
#include <gtest/gtest.h>

#include "swf/input/ButtonInstance.h"
#include "swf/input/HitTest.h"

namespace {

namespace bc = swf::button_condition;
namespace flag = swf::button_flag;

std::shared_ptr<swf::ButtonDefinition> pushButton() {
    auto b = std::make_shared<swf::ButtonDefinition>();
    b->id = 10;
    // Listed out of depth order on purpose.
    b->records.push_back({flag::Over | flag::Down, 3, 5});
    b->records.push_back({flag::Up | flag::Over, 2, 1});
    b->records.push_back({flag::HitTest, 1, 1, swf::Matrix::translate(100, 0)});
    b->actions.push_back({bc::OverUpToOverDown, {0x07, 0x00}});
    b->actions.push_back({static_cast<uint16_t>(bc::OverDownToOverUp | bc::OutDownToIdle), {0x06, 0x00}});
    b->actions.push_back({static_cast<uint16_t>(swf::key::Enter << bc::KeyPressShift), {0x81, 0x00}});
    b->sounds[static_cast<size_t>(swf::ButtonSoundSlot::OverUpToOverDown)].soundId = 40;
    return b;
}

std::vector<uint16_t> shownIds(const swf::ButtonInstance& b) {
    std::vector<uint16_t> ids;
    for (const auto* r : b.shownRecords()) ids.push_back(r->characterId);
    return ids;
}

}  // namespace

TEST(ButtonInstance, ShowsTheRecordsOfItsStateByDepth) {
    swf::ButtonInstance button(pushButton());
    EXPECT_EQ(shownIds(button), (std::vector<uint16_t>{2}));
    EXPECT_TRUE(button.pointerMoved(true).stateChanged);
    EXPECT_EQ(shownIds(button), (std::vector<uint16_t>{2, 3}));
    button.pointerPressed(true);
    EXPECT_EQ(shownIds(button), (std::vector<uint16_t>{3}));
    EXPECT_FALSE(button.pointerMoved(true).stateChanged);
}

TEST(ButtonInstance, HitAreaIsItsHitRecordsGeometry) {
    // Character 1 is a 200 x 200 twip square; the hit record moves it 100 right,
    // the button sits at 1000, 1000 at twice the size.
    swf::ShapeDefinition square;
    square.styleTables.resize(1);
    square.styleTables[0].fills.resize(1);
    swf::StyledPath path;
    path.fill1 = 1;
    path.edges = {{{0, 0}, {}, {200, 0}}, {{200, 0}, {}, {200, 200}}, {{200, 200}, {}, {0, 200}}, {{0, 200}, {}, {0, 0}}};
    square.paths = {path};
    const swf::CharacterHitTest hit = [&](uint16_t id, const swf::Matrix& m, swf::Point p) {
        return id == 1 && swf::shapeContains(square, m, p);
    };
    swf::ButtonInstance button(pushButton());
    const swf::Matrix placed = swf::Matrix::translate(1000, 1000) * swf::Matrix::scale(2, 2);
    EXPECT_TRUE(button.hitTest(placed, {1250, 1050}, hit));   // (125, 25) on the button
    EXPECT_FALSE(button.hitTest(placed, {1150, 1050}, hit));  // left of the moved square
    EXPECT_FALSE(button.hitTest(placed, {1650, 1050}, hit));
    EXPECT_FALSE(swf::ButtonInstance(std::make_shared<swf::ButtonDefinition>()).hitTest(placed, {1250, 1050}, hit));
}

TEST(ButtonInstance, EventsBringTheirActionsAndSounds) {
    swf::ButtonInstance button(pushButton());
    const auto press = button.pointerPressed(true);  // roll over, then press
    ASSERT_EQ(press.transitions.size(), 2u);
    ASSERT_EQ(press.actions.size(), 1u);
    EXPECT_EQ(press.actions[0]->bytes, (std::vector<uint8_t>{0x07, 0x00}));
    ASSERT_EQ(press.sounds.size(), 1u);
    EXPECT_EQ(press.sounds[0]->soundId, 40);

    button.pointerMoved(false);  // dragged out: captured
    const auto outside = button.pointerReleased(false);
    ASSERT_EQ(outside.actions.size(), 1u);  // release outside shares the release action
    EXPECT_EQ(outside.actions[0]->bytes, (std::vector<uint8_t>{0x06, 0x00}));
    EXPECT_TRUE(outside.sounds.empty());

    const auto enter = button.keyPressed(swf::key::buttonKeyCode(swf::key::Enter, u'\r'));
    ASSERT_EQ(enter.actions.size(), 1u);
    EXPECT_EQ(enter.actions[0]->bytes, (std::vector<uint8_t>{0x81, 0x00}));
    EXPECT_TRUE(button.keyPressed(swf::key::buttonKeyCode(swf::key::Left, 0)).actions.empty());
}
