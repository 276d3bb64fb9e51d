// Clip events of a placed clip by the movie's version: the PlaceObject2
// bytes, CLIPACTIONS included, are written out here by hand, with event flags
// 16 bits wide in SWF 5 and 32 bits wide from SWF 6 (where a key press handler
// carries its key code).
#include <gtest/gtest.h>

#include <functional>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;
using Lines = std::vector<std::string>;

namespace {

// Event bits as the file stores them (low byte first).
constexpr uint32_t kLoad = 0x01, kEnterFrame = 0x02, kMouseDown = 0x10, kKeyDown = 0x40, kKeyPress = 0x20000;

struct Handler {
    uint32_t events;
    const char* line;     // what the handler traces
    uint8_t keyCode = 0;  // for a key press
};

// PlaceObject2 of sprite 2 at depth 1, named "c", with the handlers.
Bytes placeWithEvents(int version, const std::vector<Handler>& handlers) {
    const int width = version >= 6 ? 4 : 2;
    Bytes b{0xA2, 1, 0, 2, 0, 'c', 0};  // has clip actions | has name | has character; depth; id; name
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(0, 2);  // reserved
    uint32_t all = 0;
    for (const Handler& h : handlers) all |= h.events;
    put(all, width);
    for (const Handler& h : handlers) {
        Bytes code = Actions().trace(h.line).bytes();
        if (h.events & kKeyPress) code.insert(code.begin(), h.keyCode);
        put(h.events, width);
        put(static_cast<uint32_t>(code.size()), 4);
        b.insert(b.end(), code.begin(), code.end());
    }
    put(0, width);  // end of the handlers
    return b;
}

Bytes movie(int version, const std::vector<Handler>& handlers) {
    MovieBuilder m;
    m.version(static_cast<uint8_t>(version)).stageSizePixels(100, 80).frameRate(12);
    m.add(defineSprite(2, {showFrame()}));
    m.add(rawTag(tagcode::PlaceObject2, placeWithEvents(version, handlers)));
    m.add(showFrame()).add(showFrame());
    return m.build();
}

}  // namespace

TEST(ClipEventFlags, EachVersionReadsItsFlagWidth) {
    const std::vector<Handler> handlers = {
        {kLoad, "load"}, {kEnterFrame, "enterFrame"}, {kMouseDown, "mouseDown"}, {kKeyDown, "keyDown"}};
    const std::vector<Handler> withKeyPress = {
        {kLoad, "load"}, {kKeyDown, "keyDown"}, {kKeyPress, "keyPress a", 'a'}, {kKeyPress, "keyPress b", 'b'}};
    struct Step {
        const char* what;
        std::function<void(swf::MoviePlayer&)> act;
    };
    const Step load{"load", [](swf::MoviePlayer&) {}};
    const Step frame{"frame", [](swf::MoviePlayer& p) { p.playFrames(1); }};
    const Step mouse{"mouse down", [](swf::MoviePlayer& p) { p.mouseDown(); }};
    const Step key{"key a", [](swf::MoviePlayer& p) { p.keyDown(65, u'a'); }};
    struct Case {
        int version;
        const std::vector<Handler>* handlers;
        std::vector<std::pair<Step, Lines>> steps;
    };
    const Case cases[] = {
        {5, &handlers,
         {{load, {"load"}}, {frame, {"enterFrame"}}, {mouse, {"mouseDown"}}, {key, {"keyDown"}}}},
        {6, &handlers,
         {{load, {"load"}}, {frame, {"enterFrame"}}, {mouse, {"mouseDown"}}, {key, {"keyDown"}}}},
        // Key presses with their key code only exist with 32-bit flags.
        {6, &withKeyPress, {{load, {"load"}}, {frame, {}}, {key, {"keyDown", "keyPress a"}}}},
    };
    for (const Case& c : cases) {
        swf::MoviePlayer player;
        Lines lines;
        player.setTraceSink([&](std::string_view line) { lines.emplace_back(line); });
        ASSERT_TRUE(player.loadBytes(movie(c.version, *c.handlers)).ok()) << c.version;
        for (const auto& [step, expected] : c.steps) {
            if (step.what != load.what) lines.clear();
            step.act(player);
            EXPECT_EQ(lines, expected) << "SWF " << c.version << ", " << step.what;
        }
    }
}

// A SWF 5 record read 16 bits at a time: 32-bit flags written into a SWF 5
// file are misread, never past the tag, and playback goes on.
TEST(ClipEventFlags, WideFlagsInAnOldMovieAreReadAsNarrowOnes) {
    Bytes place = placeWithEvents(6, {{kLoad, "load"}});
    MovieBuilder m;
    m.version(5).stageSizePixels(100, 80).frameRate(12);
    m.add(defineSprite(2, {showFrame()}));
    m.add(rawTag(tagcode::PlaceObject2, place));
    m.add(doAction(Actions().trace("frame").bytes())).add(showFrame());
    swf::MoviePlayer player;
    Lines lines;
    player.setTraceSink([&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(player.loadBytes(m.build()).ok());
    // All-events 0x0001 then a zero word: the list ends before any handler.
    EXPECT_EQ(lines, Lines{"frame"});
}
