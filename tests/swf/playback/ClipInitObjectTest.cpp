// attachMovie and duplicateMovieClip with an init object on a symbol whose
// class was registered: the init object's properties are on the clip before the
// class constructor runs, then onLoad runs as for any new clip.
#include <gtest/gtest.h>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;

namespace {

using InitLines = std::vector<std::string>;

Tag exportSymbolForInitTest(uint16_t id, const std::string& name) {
    ByteWriter w;
    w.u16(1).u16(id).str(name);
    return rawTag(tagcode::ExportAssets, w.take());
}

// trace(<prefix> + this.<member>)
Actions traceOwnMember(const std::string& prefix, const std::string& member) {
    return Actions().push(prefix).getVar("this").push(member).op(Actions::GetMember).op(Actions::Add2).op(Actions::Trace);
}

// The class of symbol "Sym", as an AS2 compiler would set it up:
//   _global.Labelled = function () { trace("ctor sees " + this.label); };
//   Labelled extends MovieClip;
//   Labelled.prototype.onLoad = function () { trace("onLoad " + this.label); };
//   Labelled.prototype.addProperty("size", function () {}, function (v) { trace("set size " + v); });
//   Object.registerClass("Sym", Labelled);
Actions labelledClass() {
    Actions a;
    a.getVar("_global").push("Labelled").function("", {}, traceOwnMember("ctor sees ", "label")).op(Actions::SetMember);
    a.getVar("Labelled").getVar("MovieClip").op(Actions::Extends);
    a.getVar("Labelled").push("prototype").op(Actions::GetMember).push("onLoad");
    a.function("", {}, traceOwnMember("onLoad ", "label")).op(Actions::SetMember);
    Actions setter;
    setter.push("set size ").getVar("v").op(Actions::Add2).op(Actions::Trace);
    a.function("", {"v"}, setter).function("", {}, Actions()).push("size");
    a.push(3).getVar("Labelled").push("prototype").op(Actions::GetMember).push("addProperty").op(Actions::CallMethod);
    a.op(Actions::Pop);
    a.getVar("Labelled").push("Sym").method("Object", "registerClass", 2).op(Actions::Pop);
    return a;
}

class ClipInitObject : public ::testing::Test {
protected:
    // A movie with sprite 2 exported as "Sym" and its class registered, then `frames`.
    void play(const std::vector<std::vector<Tag>>& frames) {
        MovieBuilder m;
        m.version(8).stageSizePixels(100, 80).frameRate(12);
        m.add(defineSprite(2, {showFrame()})).add(exportSymbolForInitTest(2, "Sym"));
        m.add(doInitAction(2, labelledClass().bytes()));
        for (const std::vector<Tag>& frame : frames) {
            for (const Tag& t : frame) m.add(t);
            m.add(showFrame());
        }
        player.setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        ASSERT_TRUE(player.loadBytes(m.build()).ok());
    }
    swf::MoviePlayer player;
    InitLines lines;
};

}  // namespace

TEST_F(ClipInitObject, AttachMovieCopiesTheInitObjectBeforeTheConstructor) {
    // _root.attachMovie("Sym", "c1", 1, {label: "from init", size: 3}); with every
    // byte written out from the action formats.
    const Bytes attach = {
        // Push (0x96), 34 bytes: "label", "from init", "size", 3, 2 (pairs) for InitObject (0x43).
        0x96, 34, 0x00,
        0x00, 'l', 'a', 'b', 'e', 'l', 0x00,
        0x00, 'f', 'r', 'o', 'm', ' ', 'i', 'n', 'i', 't', 0x00,
        0x00, 's', 'i', 'z', 'e', 0x00,
        0x07, 0x03, 0x00, 0x00, 0x00,
        0x07, 0x02, 0x00, 0x00, 0x00,
        0x43,
        // Push, 26 bytes: depth 1, "c1", "Sym", 4 arguments, "_root"; GetVariable (0x1C).
        0x96, 26, 0x00,
        0x07, 0x01, 0x00, 0x00, 0x00,
        0x00, 'c', '1', 0x00,
        0x00, 'S', 'y', 'm', 0x00,
        0x07, 0x04, 0x00, 0x00, 0x00,
        0x00, '_', 'r', 'o', 'o', 't', 0x00,
        0x1C,
        // Push "attachMovie"; CallMethod (0x52); Pop (0x17); End.
        0x96, 13, 0x00, 0x00, 'a', 't', 't', 'a', 'c', 'h', 'M', 'o', 'v', 'i', 'e', 0x00,
        0x52, 0x17, 0x00};
    Actions after;
    after.push("after attach ").getVar("c1").push("label").op(Actions::GetMember).op(Actions::Add2).op(Actions::Trace);
    after.op(Actions::Stop);
    play({{doAction(attach), doAction(after.bytes())}});
    // The setter of the class takes the init value, the constructor sees it, onLoad comes after the frame.
    EXPECT_EQ(lines, (InitLines{"set size 3", "ctor sees from init", "after attach from init", "onLoad from init"}));
}

TEST_F(ClipInitObject, DuplicateMovieClipCopiesTheInitObjectBeforeTheConstructor) {
    Place orig;
    orig.depth = 1;
    orig.characterId = 2;
    orig.name = "orig";
    // orig.duplicateMovieClip("copy", 2, {label: "copied"}); trace("after " + copy.label); stop();
    Actions duplicate;
    duplicate.push("label").push("copied").push(1).op(Actions::InitObject);
    duplicate.push(2).push("copy").method("orig", "duplicateMovieClip", 3).op(Actions::Pop);
    duplicate.push("after ").getVar("copy").push("label").op(Actions::GetMember).op(Actions::Add2).op(Actions::Trace);
    duplicate.op(Actions::Stop);
    play({{placeObject2(orig)}, {doAction(duplicate.bytes())}});
    EXPECT_EQ(lines, (InitLines{"ctor sees undefined", "onLoad undefined"}));  // orig, placed by the timeline
    lines.clear();
    player.playFrames(1);
    EXPECT_EQ(lines, (InitLines{"ctor sees copied", "after copied", "onLoad copied"}));
}
