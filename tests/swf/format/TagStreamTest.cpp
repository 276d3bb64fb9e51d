// Tag headers, unknown tags, truncation, tag statistics and script detection.
#include <gtest/gtest.h>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using formattest::load;

// Forcing the 6-byte long header must change nothing: the background, the RemoveObject2 at depth 5
// (payload 5, 0, low byte first) and the one frame decode alike, with no diagnostic.
TEST(TagStream, LongAndShortHeadersDecodeTheSame) {
    for (bool longHeader : {false, true}) {
        MovieBuilder mb;
        Tag bg = setBackgroundColor({1, 2, 3, 255});
        bg.forceLongHeader = longHeader;
        Tag frame = showFrame();
        frame.forceLongHeader = longHeader;
        mb.add(bg).add(rawTag(tagcode::RemoveObject2, {5, 0}, longHeader)).add(frame);
        auto r = load(mb.build());
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.movie->backgroundColor, (swf::Rgba{1, 2, 3, 255}));
        ASSERT_EQ(r.movie->timeline.frames.size(), 1u);
        ASSERT_EQ(r.movie->timeline.frames[0].commands.size(), 1u);
        EXPECT_EQ(std::get<swf::RemoveCommand>(r.movie->timeline.frames[0].commands[0]).depth, 5);
        EXPECT_TRUE(r.movie->diagnostics.empty());
    }
}

// Unknown codes are stepped over by their length, yet tagCounts still records them, the empty
// second 1000 included, along with the End the builder appends.
TEST(TagStream, UnknownTagsAreSkippedAndCounted) {
    MovieBuilder mb;
    mb.add(rawTag(1000, {1, 2, 3})).add(rawTag(777, Bytes(100, 9))).add(showFrame()).add(rawTag(1000, {}));
    auto r = load(mb.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.movie->timeline.frames.size(), 1u);
    EXPECT_EQ(r.movie->tagCounts.at(1000), 2u);
    EXPECT_EQ(r.movie->tagCounts.at(777), 1u);
    EXPECT_EQ(r.movie->tagCounts.at(tagcode::ShowFrame), 1u);
    EXPECT_EQ(r.movie->tagCounts.at(tagcode::End), 1u);
}

// appendEnd(false) keeps the builder from adding its own End, so the explicit End is the only one;
// the two ShowFrames after it are never read.
TEST(TagStream, TagsAfterEndAreIgnored) {
    MovieBuilder mb;
    mb.appendEnd(false).add(showFrame()).add(endTag()).add(showFrame()).add(showFrame());
    auto r = load(mb.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.movie->timeline.frames.size(), 1u);
    EXPECT_FALSE(r.movie->truncated);
}

// With no End the reader runs out of data; frames already shown are kept and truncated is set.
TEST(TagStream, MissingEndMarksTruncated) {
    MovieBuilder mb;
    mb.appendEnd(false).add(showFrame()).add(showFrame());
    auto r = load(mb.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.movie->timeline.frames.size(), 2u);
    EXPECT_TRUE(r.movie->truncated);
}

// A movie of three frames, each placing a shape, cut at every byte inside its
// last tags: the frames before the cut always survive.
TEST(TagStream, TruncationMidTagKeepsEarlierFrames) {
    ShapeBuilder sb;
    sb.setStyles(0, sb.addFill(solidFill({255, 0, 0, 255})), 0).rect(0, 0, 200, 200);
    MovieBuilder mb;
    mb.add(defineShape(1, 3, {0, 200, 0, 200}, sb));
    for (uint16_t f = 0; f < 3; ++f) {
        Place p;
        p.depth = static_cast<uint16_t>(f + 1);
        p.characterId = 1;
        p.matrix = swf::Matrix::translate(f * 100, 0);
        mb.add(placeObject2(p)).add(showFrame());
    }
    const Bytes full = mb.build();
    // Stepping back over the final End and ShowFrame, 2 bytes each, lands at the end of the third
    // PlaceObject2.
    const size_t frame2End = full.size() - 2 /*End*/ - 2 /*ShowFrame*/;
    // That tag matches the last loop pass, depth 3 at translate(200, 0), so subtracting its
    // encoded size gives where it starts.
    const size_t lastPlaceStart = frame2End - encodeTag(placeObject2(Place{3, false, 1, swf::Matrix::translate(200, 0)})).size();
    // Every cut from one byte into the last PlaceObject2 to one byte short of the file loses the
    // End; at full.size() - 2 all three frames are whole, hence at least two, not exactly two.
    for (size_t cut = lastPlaceStart + 1; cut < full.size(); ++cut) {
        auto r = load(truncated(full, cut));
        ASSERT_TRUE(r.ok()) << cut;
        EXPECT_TRUE(r.movie->truncated) << cut;
        EXPECT_GE(r.movie->timeline.frames.size(), 2u) << cut;
        EXPECT_NE(r.movie->get<swf::ShapeDefinition>(1), nullptr);
    }
}

TEST(TagStream, LengthPastTheEndIsCutAndReported) {
    MovieBuilder mb;
    mb.add(showFrame());
    Bytes file = mb.build();
    file.resize(file.size() - 2);  // drop End
    ByteWriter w;
    // A long header for DoAction claims 1000000 bytes, but only the single byte 0x07 follows
    // before the data ends.
    w.u16(static_cast<uint16_t>((tagcode::DoAction << 6) | 0x3F)).u32(1000000).u8(0x07);
    file.insert(file.end(), w.bytes().begin(), w.bytes().end());
    auto r = load(file);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.movie->truncated);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*r.movie, tagcode::DoAction));
    ASSERT_EQ(r.movie->timeline.frames.size(), 2u);  // the cut DoAction forms a last frame
    ASSERT_EQ(r.movie->timeline.frames[1].actions.size(), 1u);
    EXPECT_EQ(r.movie->timeline.frames[1].actions[0].bytes, (Bytes{0x07}));
}

TEST(TagStream, DiagnosticsCarryOffsetAndCode) {
    MovieBuilder mb;
    mb.add(rawTag(tagcode::PlaceObject2, {0x02}));  // flags, then nothing
    const Bytes file = mb.build();
    auto r = load(file);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.movie->diagnostics.size(), 1u);
    const auto& d = r.movie->diagnostics[0];
    EXPECT_EQ(d.tagCode, tagcode::PlaceObject2);
    // The expected offset is the first tag's position: the bytes before body() plus the stage
    // rectangle and 4 bytes of frame rate and frame count.
    const size_t headerSize = file.size() - mb.body().size() + encodeRect({0, 11000, 0, 8000}).size() + 4;
    EXPECT_EQ(d.offset, headerSize);
    EXPECT_FALSE(d.message.empty());
}

// The name labels failures; the two flags are the expected hasActionScript12 and hasActionScript3.
struct ScriptCase {
    const char* name;
    std::vector<Tag> tags;
    bool as12, as3;
};

TEST(TagStream, ScriptDetection) {
    Place withClip;
    withClip.characterId = 1;
    withClip.clipActions = Bytes{0, 0, 0, 0, 0, 0, 0, 0};
    // DefineButton2 bodies: id 3, a flag byte, then a 16-bit action offset; 0 means no actions,
    // while 8 alone is expected to count though no action record follows.
    Bytes button2 = ByteWriter().u16(3).u8(0).u16(0).take();
    Bytes button2Actions = ByteWriter().u16(3).u8(0).u16(8).take();
    // DefineButton bodies: id 3, a 0 ending the character records, then actions; 0x07 before the
    // closing 0 is an action, a lone 0 is none.
    Bytes button1 = ByteWriter().u16(3).u8(0).u8(0x07).u8(0).take();
    Bytes button1Empty = ByteWriter().u16(3).u8(0).u8(0).take();
    // AS1/2 comes from action bytes anywhere, sprites included; AS3 from DoABC in either form or
    // FileAttributes' AS3 flag, while FileAttributes with only its second argument set implies
    // neither.
    const ScriptCase cases[] = {
        {"nothing", {}, false, false},
        {"DoAction", {doAction({0x07, 0})}, true, false},
        {"DoInitAction", {doInitAction(5, {0})}, true, false},
        {"clip actions", {placeObject2(withClip)}, true, false},
        {"DoAction in sprite", {defineSprite(9, {doAction({0}), showFrame()})}, true, false},
        {"DefineButton2 without actions", {rawTag(tagcode::DefineButton2, button2)}, false, false},
        {"DefineButton2 with actions", {rawTag(tagcode::DefineButton2, button2Actions)}, true, false},
        {"DefineButton with actions", {rawTag(tagcode::DefineButton, button1)}, true, false},
        {"DefineButton without actions", {rawTag(tagcode::DefineButton, button1Empty)}, false, false},
        {"DoABC", {doAbc({1, 2, 3})}, false, true},
        {"DoABC old form", {doAbc({1, 2, 3}, true)}, false, true},
        {"FileAttributes AS3", {fileAttributes(true)}, false, true},
        {"FileAttributes AS1/2", {fileAttributes(false, true)}, false, false},
    };
    for (const auto& c : cases) {
        auto m = formattest::loadTags(c.tags);
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->hasActionScript12, c.as12) << c.name;
        EXPECT_EQ(m->hasActionScript3, c.as3) << c.name;
    }
}

// Tags inside a DefineSprite go into the same map: two RemoveObject2 inside plus one outside make
// 3, and the ShowFrame and End totals include tags beyond the listed ones that close the sprite
// and the movie.
TEST(TagStream, TagCountsIncludeSpriteContents) {
    auto m = formattest::loadTags(
        {defineSprite(2, {removeObject2(1), showFrame(), removeObject2(1), showFrame()}), removeObject2(3)});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tagCounts.at(tagcode::RemoveObject2), 3u);
    EXPECT_EQ(m->tagCounts.at(tagcode::ShowFrame), 3u);
    EXPECT_EQ(m->tagCounts.at(tagcode::End), 2u);
    EXPECT_EQ(m->tagCounts.at(tagcode::DefineSprite), 1u);
}
