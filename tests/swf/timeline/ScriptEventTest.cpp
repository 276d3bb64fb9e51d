// The order in which the timeline asks the script engine to run code: init
// actions, frame actions, clip events of new clips, enterFrame, unload.

#include <gtest/gtest.h>

#include <map>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using Words = std::vector<std::string>;

// Frames whose action blocks are one byte each, naming the block.
Frame withActions(std::vector<FrameCommand> commands, std::vector<uint8_t> blocks,
                  std::optional<uint16_t> initSprite = {}) {
    Frame f = frame(std::move(commands));
    if (initSprite) f.actions.push_back(ActionBlock{{'i'}, *initSprite});
    for (uint8_t b : blocks) f.actions.push_back(ActionBlock{{b}, std::nullopt});
    return f;
}

PlaceCommand namedPlace(uint16_t depth, uint16_t id, std::string name) {
    PlaceCommand c = place(depth, id);
    c.name = std::move(name);
    return c;
}

// "kind:clip[:block]" per event; clips by path, the main timeline as "_root".
// Paths of clips gone by now come from `known`.
Words describeEvents(MovieInstance& instance, const std::vector<ScriptEvent>& events,
               const std::map<uint32_t, std::string>& known = {}) {
    Words words;
    for (const ScriptEvent& e : events) {
        std::string who = e.targetPath.empty() ? instance.targetPath(e.target) : e.targetPath;
        if (who.empty() && known.contains(e.target.slot)) who = known.at(e.target.slot);
        if (who == "/") who = "_root";
        std::string word;
        switch (e.kind) {
        case ScriptEventKind::InitActions: word = "init"; break;
        case ScriptEventKind::FrameActions: word = "frame"; break;
        case ScriptEventKind::Construct: word = "construct"; break;
        case ScriptEventKind::Initialize: word = "initialize"; break;
        case ScriptEventKind::Load: word = "load"; break;
        case ScriptEventKind::EnterFrame: word = "enterFrame"; break;
        case ScriptEventKind::Unload: word = "unload"; break;
        }
        word += ":" + who;
        if (e.actions) word += ":" + std::string(1, char(e.actions->bytes.at(0)));
        words.push_back(word);
    }
    return words;
}

// _root places clip a (sprite 10), which places clip b (sprite 11); each
// timeline has two frames with actions; _root's third frame removes a.
std::shared_ptr<const Movie> tree() {
    return MovieBuilder()
        .sprite(11, {withActions({}, {'T'}), withActions({}, {'U'})})
        .sprite(10, {withActions({namedPlace(1, 11, "b")}, {'S'}), withActions({}, {'R'})})
        .frames({withActions({namedPlace(1, 10, "a")}, {'A', 'B'}, 10), withActions({}, {'C'}),
                 withActions({removeAt(1)}, {'D'})})
        .build();
}

TEST(ScriptEvents, FirstFrameRunsParentActionsThenEachNewClip) {
    MovieInstance instance(tree());
    EXPECT_EQ(describeEvents(instance, instance.takeScriptEvents()),
              (Words{"init:_root:i", "frame:_root:A", "frame:_root:B",
                     "construct:/a", "initialize:/a", "load:/a", "frame:/a:S",
                     "construct:/a/b", "initialize:/a/b", "load:/a/b", "frame:/a/b:T"}));
}

TEST(ScriptEvents, TickSendsEnterFrameNewestFirstThenFrameActionsParentsFirst) {
    MovieInstance instance(tree());
    instance.takeScriptEvents();
    instance.tick(true);
    EXPECT_EQ(describeEvents(instance, instance.takeScriptEvents()),
              (Words{"enterFrame:/a/b", "enterFrame:/a", "enterFrame:_root",
                     "frame:_root:C", "frame:/a:R", "frame:/a/b:U"}));
    std::map<uint32_t, std::string> known;
    for (ObjectHandle h : {instance.childByName(instance.root(), "a"),
                           instance.children(instance.childByName(instance.root(), "a")).at(0)})
        known[h.slot] = instance.targetPath(h);
    instance.tick(true);  // removes a: its unload and b's come after _root's actions
    EXPECT_EQ(describeEvents(instance, instance.takeScriptEvents(), known),
              (Words{"enterFrame:/a/b", "enterFrame:/a", "enterFrame:_root",
                     "frame:_root:D", "unload:/a", "unload:/a/b"}));
}

TEST(ScriptEvents, GotosRunTheTargetFramesActionsAndInitActionsRunOnce) {
    MovieInstance instance(tree());
    const ObjectHandle a = instance.childByName(instance.root(), "a");
    instance.tick(true);
    instance.takeScriptEvents();
    instance.gotoFrame(a, 0, false);  // backward: rebuilt, b kept
    EXPECT_EQ(describeEvents(instance, instance.takeScriptEvents()), Words{"frame:/a:S"});
    instance.gotoFrame(0);  // main timeline back to frame 0: no second init
    EXPECT_EQ(describeEvents(instance, instance.takeScriptEvents()), (Words{"frame:_root:A", "frame:_root:B"}));
    instance.gotoFrame(a, 0, false);  // already there: nothing runs
    EXPECT_TRUE(instance.takeScriptEvents().empty());
}

TEST(ScriptEvents, ScriptMadeClipsQueueTheirEventsAtOnce) {
    auto movie = MovieBuilder().sprite(10, {withActions({}, {'S'})}).frames({frame()}).build();
    auto editable = std::const_pointer_cast<Movie>(movie);
    editable->exports["thing"] = 10;
    MovieInstance instance(movie);
    instance.takeScriptEvents();
    const ObjectHandle made = instance.attachMovie(instance.root(), "thing", "t", 1);
    EXPECT_EQ(describeEvents(instance, instance.takeScriptEvents()),
              (Words{"construct:/t", "initialize:/t", "load:/t", "frame:/t:S"}));
    instance.removeMovieClip(made);
    const auto unload = instance.takeScriptEvents();
    EXPECT_EQ(describeEvents(instance, unload), Words{"unload:/t"});  // the path outlives the handle
    EXPECT_EQ(instance.object(unload.at(0).target), nullptr);
}

TEST(ScriptEvents, QueueIsBoundedWhenNobodyDrainsIt) {
    auto movie = MovieBuilder().sprite(10, {withActions({}, {'x'}), withActions({}, {'y'})})
                     .frames({frame({place(1, 10), place(2, 10), place(3, 10)})}).build();
    MovieInstance instance(movie);
    for (int i = 0; i < 40000; ++i) instance.tick(true);
    EXPECT_LE(instance.takeScriptEvents().size(), MovieInstance::kMaxQueuedEvents);
}

}  // namespace
}  // namespace timelinetest
