// Clips seen by scripts: display properties through the host, children as
// members, timeline control, dynamic clips, drawing, text fields, events.

#include <gtest/gtest.h>

#include "swf/avm1/ClipEvents.h"
#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using namespace swf::avm1;

TEST(ScriptClips, PropertiesByIndexAndByName) {
    ScriptRun r(6);
    ClipHandle ball = r.host.addClip(r.host.rootHandle(), "ball");
    ActionAssembler a(6);
    // SetProperty pops value, property index and target: _x of ball becomes 42.
    a.push("ball", 0, 42).op(ActionOp::SetProperty);       // _x by index
    a.push("ball").getVariable().push("_y", 7).setMember();  // _y by name
    a.push("ball", 0).op(ActionOp::GetProperty).trace();
    a.push("ball").getVariable().push("_Y").getMember().trace();  // case-insensitive below 7
    a.push("ball").getVariable().push("_name").getMember().trace();
    a.push("ball").getVariable().push("_target").getMember().trace();
    // TargetPath gives the dot form of the parent's path, _level0, while _target above uses the
    // slash form.
    a.push("ball").getVariable().push("_parent").getMember().op(ActionOp::TargetPath).trace();
    a.push("ball").getVariable().op(ActionOp::TypeOf).trace();
    EXPECT_EQ(r.run(a), (Lines{"42", "7", "ball", "/ball", "_level0", "movieclip"}));
    // The value reached the fake host's property table as a double, not only the script's view of
    // the clip.
    EXPECT_EQ(std::get<double>(r.host.clip(ball).props[int(ClipProperty::X)]), 42);
}

TEST(ScriptClips, TellTargetAndTimelineControl) {
    ScriptRun r(5);
    ClipHandle anim = r.host.addClip(r.host.rootHandle(), "anim");
    r.host.clip(anim).labels["end"] = 7;
    ActionAssembler a(5);
    // Stop and the label jump go to anim; the empty target sends later actions back to the root.
    a.setTarget("anim").op(ActionOp::Stop).goToLabel("end").setTarget("");
    a.op(ActionOp::NextFrame);  // the root again
    EXPECT_TRUE(r.run(a).empty());
    // anim was stopped and moved to the frame of its "end" label.
    EXPECT_FALSE(r.host.clip(anim).playing);
    EXPECT_EQ(r.host.clip(anim).frame, 7u);
    EXPECT_EQ(r.host.clip(r.host.rootHandle()).frame, 1u);

    ActionAssembler b(6);
    // The "clip:frame" string picks frame 3 of anim, and true asks it to play.
    b.push("anim:3").gotoFrame2(true);  // frame 3 of anim, playing
    // gotoAndStop(2) then moves it again and stops it, which the last two checks see.
    b.push(2, 1, "anim").getVariable().push("gotoAndStop").callMethod().op(ActionOp::Pop);
    b.push("anim").getVariable().push("_currentframe").getMember().trace();
    // A separate run for version 6, matching the assembler b was built for.
    ScriptRun r2(6);
    ClipHandle anim2 = r2.host.addClip(r2.host.rootHandle(), "anim");
    EXPECT_EQ(r2.run(b), Lines{"2"});
    EXPECT_FALSE(r2.host.clip(anim2).playing);
}

TEST(ScriptClips, DynamicClipsDrawingAndDeadHandles) {
    ScriptRun r(8);
    ActionAssembler a(8);
    // createEmptyMovieClip("box", 3) on _root; the new clip is stored in b.
    a.push(3, "box", 2, "_root").getVariable().push("createEmptyMovieClip").callMethod().push("b")
        .op(ActionOp::StackSwap).setVariable();
    a.push(50, 0xFF0000, 2, "b").getVariable().push("beginFill").callMethod().op(ActionOp::Pop);
    // Arguments come off first to last, so this is lineTo(20, 10).
    a.push(10, 20, 2, "b").getVariable().push("lineTo").callMethod().op(ActionOp::Pop);
    a.push(0, "b").getVariable().push("endFill").callMethod().op(ActionOp::Pop);
    a.push(0, "b").getVariable().push("getDepth").callMethod().trace();
    a.push("box").getVariable().push("_name").getMember().trace();
    a.push(0, "b").getVariable().push("removeMovieClip").callMethod().op(ActionOp::Pop);
    // b still holds the removed clip, but its properties read as undefined.
    a.push("b").getVariable().push("_x").getMember().trace();  // a dead clip: nothing
    // The name box no longer resolves after removal.
    a.push("box").getVariable().trace();
    EXPECT_EQ(r.run(a), (Lines{"3", "box", "undefined", "undefined"}));
}

// A host that runs no class constructor while it makes the clip: the init
// object's properties are copied once the clip is there.
TEST(ScriptClips, InitObjectsOfAttachAndDuplicateReachTheNewClip) {
    ScriptRun r(8);
    r.host.addClip(r.host.rootHandle(), "orig");
    ActionAssembler a(8);
    // _root.attachMovie("sym", "att", 4, {tag: "a"}); trace(att.tag);
    a.push("tag", "a", 1).op(ActionOp::InitObject).push(4, "att", "sym", 4, "_root").getVariable();
    a.push("attachMovie").callMethod().op(ActionOp::Pop);
    a.push("att").getVariable().push("tag").getMember().trace();
    // orig.duplicateMovieClip("dup", 5, {tag: "d"}); trace(dup.tag); trace(orig.tag);
    a.push("tag", "d", 1).op(ActionOp::InitObject).push(5, "dup", 3, "orig").getVariable();
    a.push("duplicateMovieClip").callMethod().op(ActionOp::Pop);
    a.push("dup").getVariable().push("tag").getMember().trace();
    a.push("orig").getVariable().push("tag").getMember().trace();
    // The init object goes to the duplicate only: orig.tag stays undefined.
    EXPECT_EQ(r.run(a), (Lines{"a", "d", "undefined"}));
}

TEST(ScriptClips, DrawingCallsReachTheHost) {
    ScriptRun r(8);
    ClipHandle c = r.host.addClip(r.host.rootHandle(), "c");
    ActionAssembler a(8);
    // lineStyle(2, 0x00FF00, 100); the host log prints the colour in decimal, 65280.
    a.push(100, 0x00FF00, 2, 3, "c").getVariable().push("lineStyle").callMethod().op(ActionOp::Pop);
    a.push(5, 5, 2, "c").getVariable().push("moveTo").callMethod().op(ActionOp::Pop);
    a.push(0, 10, 10, 0, 4, "c").getVariable().push("curveTo").callMethod().op(ActionOp::Pop);
    r.run(a);
    EXPECT_EQ(r.host.clip(c).drawing, (Lines{"lineStyle 2 65280 100", "moveTo 5 5", "curveTo 0 10 10 0"}));
}

TEST(ScriptClips, TextFieldsReadAndWriteThroughTheHost) {
    ScriptRun r(8);
    ActionAssembler a(8);
    // createTextField("label", 1, 5, 5, 100, 20): name, depth, x, y, width, height.
    a.push(20, 100, 5, 5, 1, "label", 6, "_root").getVariable().push("createTextField").callMethod()
        .op(ActionOp::Pop);
    a.push("label").getVariable().push("text", "hi").setMember();
    a.push("label").getVariable().push("text").getMember().trace();
    a.push("label").getVariable().push("wordWrap", true).setMember();
    a.push("label").getVariable().push("wordWrap").getMember().trace();
    a.push("label").getVariable().push("custom", 1).setMember();  // not a field property: a variable
    a.push("label").getVariable().push("custom").getMember().trace();
    // A text field reports "object" where a clip reports "movieclip".
    a.push("label").getVariable().op(ActionOp::TypeOf).trace();
    EXPECT_EQ(r.run(a), (Lines{"hi", "true", "1", "object"}));
}

TEST(ScriptClips, EventHandlerPropertiesAndEnterFrame) {
    ScriptRun r(6);
    ClipHandle c = r.host.addClip(r.host.rootHandle(), "c");
    ActionAssembler a(6);
    a.push("c").getVariable().push("onEnterFrame");
    a.defineFunction("", {}, [](ActionAssembler& b) {
        // Add2 joins the clip's name and " tick" as strings.
        b.push("this").getVariable().push("_name").getMember().push(" tick").op(ActionOp::Add2).trace();
    });
    a.setMember();
    r.run(a);
    // Setting an onEnterFrame handler is enough to make the engine want ticks.
    EXPECT_TRUE(r.engine->needsTicks());
    r.host.traces.clear();
    // callHandler answers true for the handler that was set and false for onMouseDown, which was
    // not.
    EXPECT_TRUE(r.engine->callHandler(c, "onEnterFrame"));
    EXPECT_FALSE(r.engine->callHandler(c, "onMouseDown"));
    EXPECT_EQ(r.host.traces, Lines{"c tick"});
}

TEST(ScriptClips, ClipEventRecordsByVersion) {
    ActionAssembler body(6);
    body.push("loaded").trace();
    std::vector<uint8_t> code = body.bytes();
    auto record = [&](int version) {
        // The layout: two zero bytes, the flags of all events, then records of flags, a 4-byte
        // little-endian size and the action bytes, closed by zero flags.
        std::vector<uint8_t> out{0, 0};
        auto flags = [&](uint32_t f) {
            // Event flags are 4 bytes from version 6 and 2 bytes below it, low byte first.
            for (int i = 0; i < (version >= 6 ? 4 : 2); ++i) out.push_back(static_cast<uint8_t>(f >> (8 * i)));
        };
        // The all-events field names EnterFrame although no record handles it.
        flags(EventLoad | EventEnterFrame);
        flags(EventLoad);
        uint32_t size = static_cast<uint32_t>(code.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
        out.insert(out.end(), code.begin(), code.end());
        flags(EventKeyPress);
        // The key press record's size counts the key code byte that comes before its actions.
        size = static_cast<uint32_t>(code.size() + 1);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
        out.push_back(13);  // key code: Enter
        out.insert(out.end(), code.begin(), code.end());
        flags(0);
        return out;
    };
    for (int version : {5, 6}) {
        std::vector<uint8_t> bytes = record(version);
        ClipEventList list = parseClipActions(bytes, version);
        ASSERT_EQ(list.handlers.size(), version >= 6 ? 2u : 1u) << version;  // KeyPress needs 32-bit flags
        // allEvents is the header field as written, not the union of the records' flags.
        EXPECT_EQ(list.allEvents, EventLoad | EventEnterFrame);
        ScriptRun r(version);
        ClipHandle clip = r.host.addClip(r.host.rootHandle(), "c");
        r.engine->runClipEvent(clip, list, EventLoad);
        // EnterFrame has no record, so only the Load run traces.
        r.engine->runClipEvent(clip, list, EventEnterFrame);
        EXPECT_EQ(r.host.traces, Lines{"loaded"});
        if (version >= 6) {
            EXPECT_EQ(list.handlers[1].keyCode, 13);
            // The second record fires for key code 13.
            r.engine->runClipEvent(clip, list, EventKeyPress, 13);
            EXPECT_EQ(r.host.traces, (Lines{"loaded", "loaded"}));
        }
    }
    // Truncated: keeps what was complete.
    std::vector<uint8_t> cut = record(6);
    // In version 6 this removes the 4 end-flag bytes and the last 2 bytes of the key press
    // actions; both records are still returned.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(parseClipActions(cut, 6).handlers.size(), 2u);
    EXPECT_TRUE(parseClipActions({}, 6).handlers.empty());
}

TEST(ScriptClips, UrlsAndFsCommandsAreReportedAndVariablesLoadFromLocalFiles) {
    ScriptRun r(6);
    // The file is URL-encoded: + becomes a space and %33 the digit 3.
    r.host.files["vars.txt"] = "name=Ann+Lee&score=%33";
    ActionAssembler a(6);
    // The FSCommand: URL is passed on to the host as a request and recorded as is.
    a.getUrl("FSCommand:quit", "");
    // With a window target the host records the request as "url -> _blank".
    a.push("http://example.invalid/", "_blank").getUrl2(1);
    // 0x80 makes GetURL2 load variables into the target clip, here from the host's file map.
    a.push("vars.txt", "_root").getUrl2(0x80 | 0);
    // A missing file loads nothing and traces nothing.
    a.push("missing.txt", "_root").getUrl2(0x80);
    a.traceVariable("name").traceVariable("score");
    EXPECT_EQ(r.run(a), (Lines{"Ann Lee", "3"}));
    // Variable loads do not appear among the recorded URL requests.
    EXPECT_EQ(r.host.urls, (Lines{"FSCommand:quit", "http://example.invalid/ -> _blank"}));
}
