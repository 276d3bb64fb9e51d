// Scripts of loaded movies: each runs with the SWF version of the movie it
// came from, finds fonts in its own dictionary, sees its own _root under
// _lockroot; and MovieClipLoader, whose listeners follow a load to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"
#include "tests/support/SwfBuilderSound.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace loaded_scripts_test {

using Lines = std::vector<std::string>;

Tag script(const Actions& a) { return doAction(a.bytes()); }

Tag place(uint16_t id, uint16_t depth, const std::string& name = {}) {
    Place p;
    p.depth = depth;
    p.characterId = id;
    if (!name.empty()) p.name = name;
    return placeObject2(p);
}

MovieBuilder stage(uint8_t version) {
    MovieBuilder m;
    m.version(version).stageSizePixels(100, 80).frameRate(12).background({255, 255, 255, 255});
    return m;
}

// trace(prefix + value of `expression` pushed by `push`).
Actions& traceWith(Actions& a, const std::string& prefix, const std::function<void(Actions&)>& push) {
    a.push(prefix);
    push(a);
    return a.op(Actions::Add2).op(Actions::Trace);
}

// Code whose outcome depends on the SWF version of the movie it came from:
// names in another case, undefined in a sum and in a string.
Actions versionProbe(const std::string& who) {
    Actions a;
    a.push("Probe").push(5).op(Actions::SetVariable);
    traceWith(a, who + " name ", [](Actions& b) { b.getVar("probe"); });
    traceWith(a, who + " sum ", [](Actions& b) { b.push(1).pushUndefined().op(Actions::Add2); });
    traceWith(a, who + " text ", [](Actions& b) { b.push("[").pushUndefined().op(Actions::Add2).push("]").op(Actions::Add2); });
    // A global spelled one way, read another.
    traceWith(a, who + " global ", [](Actions& b) { b.getVar("_global").push("sharedname").op(Actions::GetMember); });
    return a;
}

// A version-6 movie written byte by byte: its one frame sets Foo to 5 and
// traces foo, one variable below SWF 7.
Bytes handWrittenVersion6Movie() {
    // RECT: 5 bits of field width (13), then 0, 2000, 0, 2000 in 13 bits each.
    const std::string rectBits = "01101" "0000000000000" "0011111010000" "0000000000000" "0011111010000";
    Bytes body;
    for (size_t i = 0; i < rectBits.size(); i += 8) {
        uint8_t b = 0;
        for (size_t k = 0; k < 8; ++k) b = uint8_t(b << 1 | (i + k < rectBits.size() && rectBits[i + k] == '1'));
        body.push_back(b);
    }
    body.insert(body.end(), {0x00, 0x0C, 0x01, 0x00});  // 12 fps, one frame
    const Bytes action = {
        0x96, 0x0A, 0x00, 0x00, 'F', 'o', 'o', 0x00, 0x07, 0x05, 0x00, 0x00, 0x00,  // Push "Foo", 5
        0x1D,                                                                   // SetVariable
        0x96, 0x05, 0x00, 0x00, 'f', 'o', 'o', 0x00,                            // Push "foo"
        0x1C, 0x26,                                                             // GetVariable, Trace
        0x00};                                                                  // End
    const uint16_t header = uint16_t(12 << 6 | action.size());  // DoAction, short header
    body.push_back(uint8_t(header));
    body.push_back(uint8_t(header >> 8));
    body.insert(body.end(), action.begin(), action.end());
    body.insert(body.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    const uint32_t length = uint32_t(8 + body.size());
    Bytes file{'F', 'W', 'S', 6, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The child loaded in most cases: three frames; frame 1 traces where its
// _root is and leaves v there, frame 2 traces _root again and stops.
Bytes childMovie(uint8_t version = 8, const Actions& firstExtra = Actions()) {
    Actions first = firstExtra;
    traceWith(first, "child root ", [](Actions& b) { b.getVar("_root"); });
    first.push("_root.v").push("from child").op(Actions::SetVariable);
    Actions second;
    traceWith(second, "child root later ", [](Actions& b) { b.getVar("_root"); });
    second.op(Actions::Stop);
    MovieBuilder m = stage(version);
    m.add(script(first)).add(showFrame()).add(script(second)).add(showFrame()).add(showFrame());
    return m.build();
}

// A font: 1024 units an em; 'A' advances `advance` units.
Tag fontWithAdvance(const std::string& name, int16_t advance, uint16_t id = 3) {
    ShapeBuilder g;
    g.setStyles(0, 1, 0).rect(0, -768, 768, 768);
    FontDesc f;
    f.id = id;
    f.name = name;
    f.glyphs.push_back(GlyphDesc{g, 'A', advance, {0, 768, -768, 0}});
    f.hasLayout = true;
    f.ascent = 768;
    f.descent = 256;
    return defineFont2(f);
}

// "AAAA" in 20 px of font 3, embedded, in a 200 x 50 px field.
Tag fieldOfFont3() {
    swf::EditTextDefinition e;
    e.id = 5;
    e.bounds = {0, 4000, 0, 1000};
    e.hasText = e.hasFont = e.hasTextColor = e.hasLayout = true;
    e.multiline = e.useOutlines = e.readOnly = true;
    e.fontId = 3;
    e.fontHeight = 400;
    e.textColor = {0, 0, 0, 255};
    e.initialText = "AAAA";
    return defineEditText(e);
}

// Five listener functions tracing their name and arguments, on object `var`.
Actions& listenerTracing(Actions& a, const std::string& var) {
    a.push(var).push(0).push("Object").op(Actions::NewObject).op(Actions::SetVariable);
    const struct {
        const char* name;
        std::vector<std::string> params;
    } events[] = {{"onLoadStart", {"t"}},
                  {"onLoadProgress", {"t", "a", "b"}},
                  {"onLoadComplete", {"t", "s"}},
                  {"onLoadInit", {"t"}},
                  {"onLoadError", {"t", "e"}}};
    for (const auto& event : events) {
        Actions body;
        body.push(event.name);
        for (const std::string& p : event.params) body.push(" ").op(Actions::Add2).getVar(p).op(Actions::Add2);
        body.op(Actions::Trace);
        a.getVar(var).push(event.name);
        if (event.params.size() == 1) a.function("", {"t"}, body);
        else if (event.params.size() == 2) a.function("", {"t", event.params[1]}, body);
        else a.function("", {"t", "a", "b"}, body);
        a.op(Actions::SetMember);
    }
    return a;
}

class LoadedMovieScripts : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("quorvi-loaded-scripts-" + std::to_string(rd()));
        fs::create_directories(root);
        write("child.swf", childMovie());
        write("notes.txt", Bytes{'n', 'o', 't', 'e', 's'});
        player.setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        player.setDiagnosticSink([this](std::string_view line) { diagnostics.emplace_back(line); });
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A version-8 parent with an empty clip "holder"; frames 1 to 3 run
    // `first`, `second` and `third`, and it stops on frame 3. A load asked for
    // in frame 1 arrives with frame 2, after frame 2's own actions.
    void loadParent(const Actions& first, const Actions& second = Actions(), const Actions& third = Actions(),
                    std::vector<Tag> more = {}) {
        MovieBuilder m = stage(8);
        m.add(std::move(more)).add(defineSprite(2, {showFrame()})).add(place(2, 2, "holder"));
        m.add(script(first)).add(showFrame()).add(script(second)).add(showFrame());
        Actions stop = third;
        stop.op(Actions::Stop);
        m.add(script(stop)).add(showFrame());
        write("parent.swf", m.build());
        ASSERT_TRUE(player.loadFile((root / "parent.swf").string()).ok());
    }
    size_t fileSize(const std::string& name) const { return size_t(fs::file_size(root / name)); }

    fs::path root;
    swf::MoviePlayer player;
    Lines lines, diagnostics;
};


TEST_F(LoadedMovieScripts, EachMovieRunsItsCodeWithItsOwnVersion) {
    // The same code in a version-6 child and in the version-8 parent; the
    // child also leaves a function the parent calls, which keeps its rules.
    Actions childFirst = versionProbe("child");
    Actions childFunction;
    childFunction.push("Lower").push(1).op(Actions::SetVariable);
    childFunction.getVar("lower").op(Actions::Return);
    childFirst.getVar("_global").push("childFunction").function("", {}, childFunction).op(Actions::SetMember);
    MovieBuilder child = stage(6);
    child.add(script(childFirst)).add(showFrame());
    write("six.swf", child.build());

    Actions first;
    first.getVar("_global").push("SharedName").push("shared").op(Actions::SetMember);
    first.push("six.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    Actions third = versionProbe("parent");
    traceWith(third, "parent calls child ", [](Actions& b) { b.push(0).push("childFunction").op(Actions::CallFunction); });
    loadParent(first, Actions(), third);
    player.playFrames(2);
    EXPECT_EQ(lines, (Lines{"child name 5", "child sum 1", "child text []", "child global shared",
                            "parent name undefined", "parent sum NaN", "parent text [undefined]",
                            "parent global undefined", "parent calls child 1"}));
}

TEST_F(LoadedMovieScripts, AHandWrittenVersion6MovieKeepsNamesWithoutCase) {
    write("hand6.swf", handWrittenVersion6Movie());
    Actions first;
    first.push("hand6.swf").push("_level1").op(0x9A).op(1).op(0).op(0);  // loadMovieNum
    Actions second;
    second.push("Foo").push(7).op(Actions::SetVariable);
    traceWith(second, "parent foo ", [](Actions& b) { b.getVar("foo"); });
    loadParent(first, second);
    player.playFrames(2);
    EXPECT_EQ(lines, (Lines{"parent foo undefined", "5"}));
    EXPECT_TRUE(diagnostics.empty());
}

TEST_F(LoadedMovieScripts, FieldsAndTextExtentsMeasureWithTheirOwnMoviesFonts) {
    // Both movies define font 3, "Blocks" with 'A' one em wide in the child
    // and "Wide" with 'A' two ems wide in the parent; each has a field of it.
    Actions childFirst;
    traceWith(childFirst, "child field ", [](Actions& b) { b.getVar("f").push("textWidth").op(Actions::GetMember); });
    childFirst.push("tf").push(20).push("Blocks").push(2).push("TextFormat").op(Actions::NewObject);
    childFirst.op(Actions::SetVariable);
    traceWith(childFirst, "child extent ", [](Actions& b) {
        b.push("AA").push(1).getVar("tf").push("getTextExtent").op(Actions::CallMethod).push("width").op(Actions::GetMember);
    });
    MovieBuilder child = stage(8);
    child.add(fontWithAdvance("Blocks", 1024)).add(fieldOfFont3()).add(place(5, 1, "f"));
    child.add(script(childFirst)).add(showFrame());
    write("fonts.swf", child.build());

    Actions first;
    first.push("fonts.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    traceWith(first, "parent field ", [](Actions& b) { b.getVar("f").push("textWidth").op(Actions::GetMember); });
    loadParent(first, Actions(), Actions(), {fontWithAdvance("Wide", 2048), fieldOfFont3(), place(5, 1, "f")});
    player.playFrames(1);
    EXPECT_EQ(lines, (Lines{"parent field 160", "child field 80", "child extent 40"}));
}

TEST_F(LoadedMovieScripts, TextFormatFontAndAttachMovieNameThingsOfTheirOwnMovie) {
    // The child's field takes its second font "Narrow" (half an em) by name;
    // it attaches "box", a five-frame clip it exports. The parent has no
    // "Narrow", and exports a one-frame "box".
    Actions childFirst;
    childFirst.push("tf").push("Narrow").push(1).push("TextFormat").op(Actions::NewObject).op(Actions::SetVariable);
    childFirst.getVar("tf").push(1).getVar("f").push("setTextFormat").op(Actions::CallMethod).op(Actions::Pop);
    traceWith(childFirst, "narrow field ", [](Actions& b) { b.getVar("f").push("textWidth").op(Actions::GetMember); });
    childFirst.push(1).push("b").push("box").push(3).getVar("this").push("attachMovie").op(Actions::CallMethod);
    childFirst.op(Actions::Pop);
    traceWith(childFirst, "attached frames ", [](Actions& b) { b.getVar("b").push("_totalframes").op(Actions::GetMember); });
    MovieBuilder child = stage(8);
    child.add(fontWithAdvance("Blocks", 1024)).add(fontWithAdvance("Narrow", 512, 4)).add(fieldOfFont3());
    child.add(defineSprite(7, {showFrame(), showFrame(), showFrame(), showFrame(), showFrame()}));
    child.add(exportAssets({{7, "box"}})).add(place(5, 1, "f")).add(script(childFirst)).add(showFrame());
    write("named.swf", child.build());
    Actions first;
    first.push("named.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    loadParent(first, Actions(), Actions(), {defineSprite(7, {showFrame()}), exportAssets({{7, "box"}})});
    player.playFrames(1);
    EXPECT_EQ(lines, (Lines{"narrow field 40", "attached frames 5"}));
}

TEST_F(LoadedMovieScripts, LockrootMakesTheHoldingClipTheRootOfTheLoadedMovie) {
    Actions lock;
    lock.getVar("this").push("_lockroot").push(true).op(Actions::SetMember);
    write("locked.swf", childMovie(8, lock));
    const struct {
        const char* file;
        Lines expected;
        const char* parentV;  // what `v` the child's _root.v set in the parent's root
    } cases[] = {
        {"child.swf", {"child root _level0", "child root later _level0"}, "from child"},
        {"locked.swf", {"child root _level0.holder", "child root later _level0.holder"}, "undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        lines.clear();
        Actions first;
        first.push(c.file).method("holder", "loadMovie", 1).op(Actions::Pop);
        Actions third;
        traceWith(third, "parent v ", [](Actions& b) { b.getVar("v"); });
        loadParent(first, Actions(), third);
        player.playFrames(3);
        Lines expected = c.expected;
        expected.insert(expected.begin() + 1, std::string("parent v ") + c.parentV);
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(LoadedMovieScripts, LockrootSetOnTheHolderAfterTheLoadReachesLaterFramesAndChildren) {
    // onLoadInit locks the holder: the child's first frame ran before, its second sees the holder.
    Actions first;
    first.push("mcl").push(0).push("MovieClipLoader").op(Actions::NewObject).op(Actions::SetVariable);
    Actions onInit;
    onInit.getVar("t").push("_lockroot").push(true).op(Actions::SetMember);
    onInit.push(1).push("inner").method("t", "createEmptyMovieClip", 2).op(Actions::Pop);
    traceWith(onInit, "inner root ", [](Actions& b) { b.getVar("t").push("inner").op(Actions::GetMember).push("_root").op(Actions::GetMember); });
    first.getVar("mcl").push("onLoadInit").function("", {"t"}, onInit).op(Actions::SetMember);
    first.getVar("holder").push("child.swf").push(2).getVar("mcl").push("loadClip").op(Actions::CallMethod).op(Actions::Pop);
    loadParent(first);
    player.playFrames(2);
    EXPECT_EQ(lines, (Lines{"child root _level0", "inner root _level0.holder", "child root later _level0.holder"}));
}

TEST_F(LoadedMovieScripts, MovieClipLoaderTellsItsListenersHowEachLoadWent) {
    const std::string childLength = std::to_string(fileSize("child.swf"));
    const struct {
        const char* name;
        std::function<void(Actions&)> target;  // pushes the loadClip target
        const char* url;
        Lines expected;  // after "loadClip true"
    } cases[] = {
        {"clip", [](Actions& a) { a.getVar("holder"); }, "child.swf",
         {"onLoadStart _level0.holder", "onLoadProgress _level0.holder " + childLength + " " + childLength,
          "onLoadComplete _level0.holder 0", "child root _level0", "onLoadInit _level0.holder"}},
        {"level number", [](Actions& a) { a.push(2); }, "child.swf",
         {"onLoadStart _level2", "onLoadProgress _level2 " + childLength + " " + childLength,
          "onLoadComplete _level2 0", "child root _level2", "onLoadInit _level2"}},
        {"level name", [](Actions& a) { a.push("_level3"); }, "child.swf",
         {"onLoadStart _level3", "onLoadProgress _level3 " + childLength + " " + childLength,
          "onLoadComplete _level3 0", "child root _level3", "onLoadInit _level3"}},
        {"missing file", [](Actions& a) { a.getVar("holder"); }, "missing.swf",
         {"onLoadError _level0.holder URLNotFound"}},
        {"not a movie", [](Actions& a) { a.getVar("holder"); }, "notes.txt",
         {"onLoadStart _level0.holder", "onLoadError _level0.holder LoadNeverCompleted"}},
        {"outside the folder", [](Actions& a) { a.getVar("holder"); }, "../child.swf",
         {"onLoadError _level0.holder URLNotFound"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        Actions first;
        first.push("mcl").push(0).push("MovieClipLoader").op(Actions::NewObject).op(Actions::SetVariable);
        listenerTracing(first, "l");
        first.getVar("l").push(1).getVar("mcl").push("addListener").op(Actions::CallMethod).op(Actions::Pop);
        c.target(first);
        first.push(c.url).push(2).getVar("mcl").push("loadClip").op(Actions::CallMethod);
        first.push("loadClip ").op(0x4D).op(Actions::Add2).op(Actions::Trace);
        loadParent(first);
        player.playFrames(1);
        Lines expected{"loadClip true"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(LoadedMovieScripts, MovieClipLoaderProgressUnloadAndRefusals) {
    Actions first;
    first.push("mcl").push(0).push("MovieClipLoader").op(Actions::NewObject).op(Actions::SetVariable);
    // Handlers on the loader itself are heard; a removed listener is not.
    Actions onInit;
    onInit.trace("loader hears init");
    first.getVar("mcl").push("onLoadInit").function("", {"t"}, onInit).op(Actions::SetMember);
    listenerTracing(first, "gone");
    first.getVar("gone").push(1).getVar("mcl").push("addListener").op(Actions::CallMethod).op(Actions::Pop);
    first.getVar("gone").push(1).getVar("mcl").push("removeListener").op(Actions::CallMethod).op(Actions::Pop);
    // No target, no URL: false at once.
    first.push("child.swf").push(1).getVar("mcl").push("loadClip").op(Actions::CallMethod).op(Actions::Trace);
    first.push("nowhere").push("child.swf").push(2).getVar("mcl").push("loadClip").op(Actions::CallMethod).op(Actions::Trace);
    first.getVar("holder").push("child.swf").push(2).getVar("mcl").push("loadClip").op(Actions::CallMethod).op(Actions::Trace);
    Actions second;
    for (const char* field : {"bytesLoaded", "bytesTotal"})
        traceWith(second, std::string(field) + " ", [field](Actions& b) {
            b.getVar("holder").push(1).getVar("mcl").push("getProgress").op(Actions::CallMethod).push(field).op(Actions::GetMember);
        });
    second.getVar("holder").push(1).getVar("mcl").push("unloadClip").op(Actions::CallMethod).op(Actions::Trace);
    Actions probe;
    traceWith(probe, "after unload ", [](Actions& b) { b.getVar("holder").push("_totalframes").op(Actions::GetMember); });
    second.push("onEnterFrame").function("", {}, probe).op(Actions::SetVariable);
    loadParent(first, second);
    player.playFrames(3);
    const std::string length = std::to_string(fileSize("child.swf"));
    ASSERT_GE(lines.size(), 9u);
    // The parent's frame 2 runs before the loaded movie's first frame, init after both.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 9),
              (Lines{"false", "false", "true", "bytesLoaded " + length, "bytesTotal " + length, "true",
                     "child root _level0", "loader hears init", "after unload 1"}));
}

}  // namespace loaded_scripts_test
