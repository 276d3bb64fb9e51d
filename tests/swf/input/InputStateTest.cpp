// Keys held, the last key, and the bounded queue of input events.
#include <gtest/gtest.h>

#include "swf/input/InputState.h"

namespace {

using swf::InputEvent;
using swf::InputState;
namespace key = swf::key;

TEST(InputState, KeysHeldAndTheLastKey) {
    InputState in;
    // Shift has no character, so its ascii argument is 0; the A key passes the character it types.
    in.keyDown(key::Shift, 0);
    in.keyDown('A', u'A');
    EXPECT_TRUE(in.isDown(key::Shift));
    EXPECT_TRUE(in.isDown('A'));
    // The last key code and character come from the most recent keyDown, here the A key after
    // Shift.
    EXPECT_EQ(in.lastKeyCode(), 'A');
    EXPECT_EQ(in.lastAscii(), u'A');
    in.keyUp('A');
    EXPECT_FALSE(in.isDown('A'));
    EXPECT_EQ(in.lastKeyCode(), 'A');  // the last key stays the last key after its release
    // releaseKeys clears every held key at once, without a keyUp for each.
    in.releaseKeys();
    EXPECT_FALSE(in.isDown(key::Shift));
    // Codes out of range are remembered but never held.
    in.keyDown(0, u'ж');
    in.keyDown(5000, 0);
    EXPECT_FALSE(in.isDown(0));
    EXPECT_FALSE(in.isDown(5000));
    // -1 was never pressed; it is checked only as a code below the held range.
    EXPECT_FALSE(in.isDown(-1));
}

TEST(InputState, QueueKeepsOrderMergesMovesAndStaysBounded) {
    InputState in;
    // Two moves in a row merge into one event holding the later position, so {1, 1} is never
    // queued.
    in.mouseMove({1, 1});
    in.mouseMove({2, 2});
    in.mouseDown();
    // This move is not merged with the earlier ones because the press lies between them, giving
    // four events: move, down, move, up.
    in.mouseMove({3, 3});
    in.mouseUp();
    auto events = in.takeEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].position, (swf::Point{2, 2}));
    EXPECT_EQ(events[1].kind, InputEvent::Kind::MouseDown);
    // events[3] is the release, and it carries the pointer's last position {3, 3}.
    EXPECT_EQ(events[3].position, (swf::Point{3, 3}));
    EXPECT_EQ(in.queuedEvents(), 0u);

    // 5000 presses far exceed the queue bound; the count stays at kMaxQueuedEvents instead of
    // growing.
    for (int i = 0; i < 5000; ++i) in.keyDown('A' + i % 26, 0);
    EXPECT_EQ(in.queuedEvents(), InputState::kMaxQueuedEvents);
    events = in.takeEvents();
    // 4999 % 26 is 7, so the newest event, which must survive, has code 'A' + 7, that is 'H'.
    EXPECT_EQ(events.back().keyCode, 'A' + 4999 % 26);  // the oldest were dropped
}

TEST(InputState, CursorWishes) {
    InputState in;
    EXPECT_EQ(in.cursor(), swf::CursorShape::Arrow);
    in.setOverHandButton(true);
    EXPECT_EQ(in.cursor(), swf::CursorShape::Hand);
    // Hand and hidden are both set now, and hiding wins.
    in.setMouseHidden(true);
    EXPECT_EQ(in.cursor(), swf::CursorShape::Hidden);
}

TEST(InputState, ButtonKeyCodes) {
    struct Case {
        int code;
        char16_t ascii;
        uint8_t button;
    };
    // Navigation and editing keys map to fixed small numbers (Left 1 to Down 15, PageUp 16,
    // PageDown 17), Backspace and Enter keep their control codes 8 and 13, and Tab and Escape
    // become 18 and 19. A printable key maps to the character typed, so the A key typed as 'a'
    // gives 'a'. A non-ASCII character or a key without one, such as F1, gives 0.
    const Case cases[] = {{key::Left, 0, 1},      {key::Right, 0, 2},     {key::Home, 0, 3},  {key::End, 0, 4},
                          {key::Insert, 0, 5},    {key::Delete, 0, 6},    {key::Backspace, 8, 8},
                          {key::Enter, 13, 13},   {key::Up, 0, 14},       {key::Down, 0, 15}, {key::PageUp, 0, 16},
                          {key::PageDown, 0, 17}, {key::Tab, 9, 18},      {key::Escape, 27, 19},
                          {'A', u'a', 'a'},       {key::Space, u' ', ' '}, {key::Semicolon, u'ж', 0},
                          {key::F1, 0, 0}};
    // Streaming the code names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(key::buttonKeyCode(c.code, c.ascii), c.button) << c.code;
}

}  // namespace
