// PlaceObject 1/2/3, RemoveObject, labels, actions, sounds and sprites.
#include <gtest/gtest.h>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using swf::PlaceCommand;

namespace {

// The main timeline must hold exactly one frame. at(0) throws when there is none, so a decode that
// made no frame fails the test instead of reading out of range.
const swf::Frame& onlyFrame(const std::shared_ptr<const swf::Movie>& m) {
    EXPECT_EQ(m->timeline.frames.size(), 1u);
    return m->timeline.frames.at(0);
}

// The frame must hold one command, and it must be a PlaceCommand. std::get throws
// bad_variant_access if the decoder produced another kind.
PlaceCommand onlyPlace(const std::shared_ptr<const swf::Movie>& m) {
    const auto& f = onlyFrame(m);
    EXPECT_EQ(f.commands.size(), 1u);
    return std::get<PlaceCommand>(f.commands.at(0));
}

// A placement with every version 2 field set. expectFullFields checks exactly these values, so the
// two must change together.
Place fullPlace() {
    Place p;
    p.depth = 300;
    p.move = true;
    p.characterId = 12;
    p.matrix = swf::Matrix{1.5, 0.25, -0.5, 2, -400, 800};
    p.colorTransform = swf::ColorTransform{0.5f, 1, 2, 0.25f, -10, 20, 255, -255};
    p.ratio = 40000;
    p.name = "instance\xC3\xA9";
    p.clipDepth = 310;
    return p;
}

// The braced initialisers are wrapped in parentheses so their commas are not taken as extra macro
// arguments.
void expectFullFields(const PlaceCommand& c) {
    EXPECT_EQ(c.depth, 300);
    EXPECT_TRUE(c.move);
    EXPECT_EQ(c.characterId, 12);
    EXPECT_EQ(c.matrix, (swf::Matrix{1.5, 0.25, -0.5, 2, -400, 800}));
    EXPECT_EQ(c.colorTransform, (swf::ColorTransform{0.5f, 1, 2, 0.25f, -10, 20, 255, -255}));
    EXPECT_EQ(c.ratio, 40000);
    EXPECT_EQ(c.name, "instance\xC3\xA9");
    EXPECT_EQ(c.clipDepth, 310);
}

}  // namespace

// The first placement has no trailing colour transform, so colorTransform stays empty and move is
// false. The second passes {} as its matrix and adds the transform cx.
TEST(PlaceObject, Version1WithAndWithoutColorTransform) {
    const swf::ColorTransform cx{2, 1, 1, 1, 0, -30, 0, 0};
    auto m = formattest::loadTags({placeObject(4, 9, swf::Matrix::translate(20, -20)), placeObject(5, 10, {}, cx)});
    const auto& f = onlyFrame(m);
    ASSERT_EQ(f.commands.size(), 2u);
    const auto& a = std::get<PlaceCommand>(f.commands[0]);
    EXPECT_EQ(a.characterId, 4);
    EXPECT_EQ(a.depth, 9);
    EXPECT_FALSE(a.move);
    EXPECT_EQ(a.matrix, swf::Matrix::translate(20, -20));
    EXPECT_FALSE(a.colorTransform);
    EXPECT_EQ(std::get<PlaceCommand>(f.commands[1]).colorTransform, cx);
}

TEST(PlaceObject, Version2AllFields) {
    expectFullFields(onlyPlace(formattest::loadTags({placeObject2(fullPlace())})));
}

// Only the move flag and a matrix are set. Character id, colour transform and name must decode as
// absent, not as zero values.
TEST(PlaceObject, Version2OnlyMove) {
    Place p;
    p.depth = 3;
    p.move = true;
    p.matrix = swf::Matrix::scale(2, 2);
    const auto c = onlyPlace(formattest::loadTags({placeObject2(p)}));
    EXPECT_TRUE(c.move);
    EXPECT_FALSE(c.characterId);
    EXPECT_FALSE(c.colorTransform);
    EXPECT_FALSE(c.name);
    EXPECT_EQ(c.matrix, swf::Matrix::scale(2, 2));
}

// The same name bytes are decoded by version. Under SWF 5, 0xE9 is widened to UTF-8 C3 A9. Under
// SWF 6 the byte is kept as is.
TEST(PlaceObject, NamesInOldVersionsAreLatin1) {
    Place p;
    p.characterId = 1;
    p.name = "caf\xE9";
    EXPECT_EQ(onlyPlace(formattest::loadTags({placeObject2(p)}, 5)).name, "caf\xC3\xA9");
    EXPECT_EQ(onlyPlace(formattest::loadTags({placeObject2(p)}, 6)).name, "caf\xE9");  // taken as UTF-8
}

// The clip action bytes are not parsed into fields. The command must carry them byte for byte, and
// the movie must be flagged as having ActionScript 1/2.
TEST(PlaceObject, ClipActionsKeptRaw) {
    Place p = fullPlace();
    p.clipActions = Bytes{0, 0, 1, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0x07, 0, 0, 0, 0, 0};
    auto m = formattest::loadTags({placeObject2(p)});
    const auto c = onlyPlace(m);
    expectFullFields(c);
    EXPECT_EQ(c.clipActions, *p.clipActions);
    EXPECT_TRUE(m->hasActionScript12);
}

// Writes one filter for each id from 0 to 7, in order, to match filterCount 8 below. Every layout
// must be complete. Otherwise the list stops early and the version 3 fields after it go missing.
static Bytes filterBytes() {
    ByteWriter w;
    w.u8(0).rgba({}).fixed16(4).fixed16(4).fixed16(0.7).fixed16(3).fixed8(1).u8(0x80);  // drop shadow
    w.u8(1).fixed16(5).fixed16(5).u8(1 << 3);                                             // blur
    w.u8(2).rgba({}).fixed16(1).fixed16(1).fixed8(1).u8(0);                               // glow
    w.u8(3).rgba({}).rgba({}).fixed16(1).fixed16(1).fixed16(1).fixed16(1).fixed8(1).u8(0);  // bevel
    w.u8(4).u8(3);                                                                        // gradient glow
    // Three gradient stops: the three colours come first, then one ratio byte each (0, 100, 200).
    for (int i = 0; i < 3; ++i) w.rgba({});
    for (int i = 0; i < 3; ++i) w.u8(static_cast<uint8_t>(i * 100));
    w.fixed16(1).fixed16(1).fixed16(1).fixed16(1).fixed8(1).u8(0);
    // Three columns by two rows, so six matrix values follow the divisor and bias.
    w.u8(5).u8(3).u8(2).u32(0).u32(0);                                                    // convolution 3x2
    for (int i = 0; i < 6; ++i) w.u32(0);
    w.rgba({}).u8(0);
    w.u8(6);                                                                              // colour matrix
    for (int i = 0; i < 20; ++i) w.u32(0);
    w.u8(7).u8(1).rgba({}).u8(0).fixed16(1).fixed16(1).fixed16(1).fixed16(1).fixed8(1).u8(0);  // gradient bevel
    return w.take();
}

// On top of the version 2 fields, version 3 adds a class name, filters, blend mode, bitmap cache,
// visibility and opaque background. The empty diagnostics list shows that none of them was
// reported as short or malformed.
TEST(PlaceObject, Version3FiltersBlendVisibleAndClass) {
    Place p = fullPlace();
    p.className = "my.Clip";
    p.filters = filterBytes();
    p.filterCount = 8;
    p.blendMode = 3;  // multiply
    p.bitmapCache = 1;
    p.visible = 0;
    p.opaqueBackground = swf::Rgba{1, 2, 3, 4};
    p.clipActions = Bytes{0, 0, 0, 0, 0, 0};
    auto m = formattest::loadTags({placeObject3(p)});
    const auto c = onlyPlace(m);
    expectFullFields(c);
    EXPECT_EQ(c.className, "my.Clip");
    EXPECT_EQ(c.blendMode, swf::BlendMode::Multiply);
    EXPECT_EQ(c.visible, false);
    ASSERT_TRUE(c.filters);
    EXPECT_EQ(c.filters->size(), 8u);
    EXPECT_EQ(c.cacheAsBitmap, true);
    EXPECT_EQ(c.opaqueBackground, (swf::Rgba{1, 2, 3, 4}));
    EXPECT_EQ(c.clipActions, *p.clipActions);
    EXPECT_TRUE(m->diagnostics.empty());
}

// Bytes 0 and 1 both map to Normal. Bytes past the last known mode (15 and 255 here) also fall
// back to Normal instead of failing the tag.
TEST(PlaceObject, Version3BlendModeTable) {
    const std::pair<uint8_t, swf::BlendMode> cases[] = {
        {0, swf::BlendMode::Normal},    {1, swf::BlendMode::Normal},     {2, swf::BlendMode::Layer},
        {5, swf::BlendMode::Lighten},   {8, swf::BlendMode::Add},        {12, swf::BlendMode::Erase},
        {14, swf::BlendMode::HardLight}, {15, swf::BlendMode::Normal},   {255, swf::BlendMode::Normal}};
    for (auto [byte, mode] : cases) {
        Place p;
        p.characterId = 1;
        p.blendMode = byte;
        EXPECT_EQ(onlyPlace(formattest::loadTags({placeObject3(p)})).blendMode, mode) << int(byte);
    }
}

// The first four bytes of the built tag are kept. The rest is replaced by the zero-terminated name
// "Bmp" and then the little-endian character id 2.
TEST(PlaceObject, Version3ImageFlagReadsClassName) {
    Place p;
    p.characterId = 2;
    p.hasImage = true;
    Tag t = placeObject3(p);
    // hasImage with a character carries a class name even without its own flag.
    Bytes body{t.body[0], t.body[1], t.body[2], t.body[3], 'B', 'm', 'p', 0, 2, 0};
    const auto c = onlyPlace(formattest::loadTags({rawTag(tagcode::PlaceObject3, body)}));
    EXPECT_EQ(c.className, "Bmp");
    EXPECT_EQ(c.characterId, 2);
}

// Filter id 9 is unknown, so its length cannot be known and reading stops there. The character id
// read before the list survives. The blend mode after the list is absent, and a diagnostic names
// PlaceObject3.
TEST(PlaceObject, UnknownFilterDropsTheFieldsAfterIt) {
    Place p;
    p.characterId = 1;
    p.filters = Bytes{9, 1, 2, 3};
    p.filterCount = 1;
    p.blendMode = 3;
    auto m = formattest::loadTags({placeObject3(p)});
    const auto c = onlyPlace(m);
    EXPECT_EQ(c.characterId, 1);
    EXPECT_FALSE(c.blendMode);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::PlaceObject3));
}

// Cut to six bytes, the tag cannot supply the fields its flags promise. The whole placement is
// dropped instead of half applied, and the problem is reported.
TEST(PlaceObject, CutShortIsSkipped) {
    Bytes body = placeObject2(fullPlace()).body;
    body.resize(6);
    auto m = formattest::loadTags({rawTag(tagcode::PlaceObject2, body)});
    EXPECT_TRUE(onlyFrame(m).commands.empty());
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::PlaceObject2));
}

// RemoveObject carries a character id and a depth. RemoveObject2 carries only the depth, so its
// characterId stays empty.
TEST(RemoveObject, BothVersions) {
    auto m = formattest::loadTags({removeObject(7, 8), removeObject2(9)});
    const auto& f = onlyFrame(m);
    ASSERT_EQ(f.commands.size(), 2u);
    const auto& a = std::get<swf::RemoveCommand>(f.commands[0]);
    EXPECT_EQ(a.characterId, 7);
    EXPECT_EQ(a.depth, 8);
    const auto& b = std::get<swf::RemoveCommand>(f.commands[1]);
    EXPECT_FALSE(b.characterId);
    EXPECT_EQ(b.depth, 9);
}

// Per-frame data goes to different places: the label, the DoAction and DoInitAction bytes (the
// latter with its sprite id) and the stream block sit on the frame, and StartSound becomes a
// command. The stream head is stored once on the timeline rather than in the frame.
TEST(FrameTags, LabelsActionsAndSounds) {
    const Bytes soundInfo{0x20, 0x01, 0x00};
    ByteWriter head;
    head.u8(0x0E).u8(0x2E).u16(576).i16(-100);  // MP3 stream: latency seek present
    auto m = formattest::loadTags({frameLabel("intro", true), doAction({0x07, 0x00}), doInitAction(4, {0x06, 0}),
                                   rawTag(tagcode::StartSound, ByteWriter().u16(3).raw(soundInfo).take()),
                                   rawTag(tagcode::SoundStreamHead2, head.take()),
                                   rawTag(tagcode::SoundStreamBlock, {1, 2, 3, 4})});
    const auto& f = onlyFrame(m);
    EXPECT_EQ(f.label, "intro");
    ASSERT_EQ(f.actions.size(), 2u);
    EXPECT_EQ(f.actions[0].bytes, (Bytes{0x07, 0x00}));
    EXPECT_FALSE(f.actions[0].initSpriteId);
    EXPECT_EQ(f.actions[1].initSpriteId, 4);
    EXPECT_EQ(f.actions[1].bytes, (Bytes{0x06, 0}));
    ASSERT_EQ(f.commands.size(), 1u);
    const auto& s = std::get<swf::StartSoundCommand>(f.commands[0]);
    EXPECT_EQ(s.soundId, 3);
    EXPECT_EQ(s.soundInfo, soundInfo);
    EXPECT_EQ(f.soundStreamBlock, (Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(m->timeline.soundStream);
    EXPECT_EQ(m->timeline.soundStream->streamFormat, 0x2E);
    EXPECT_EQ(m->timeline.soundStream->sampleCount, 576);
    EXPECT_EQ(m->timeline.soundStream->latencySeek, -100);
}

// Three ShowFrames make three frames. The label and the placement land in frame 0, the removal in
// frame 1, and frame 2 is empty. The main timeline gets none of these commands.
TEST(Sprites, OwnTimelineWithFrames) {
    Place p;
    p.characterId = 1;
    p.depth = 2;
    auto m = formattest::loadTags({defineSprite(5, {placeObject2(p), frameLabel("a"), showFrame(), removeObject2(2),
                                                    showFrame(), showFrame()})});
    auto s = m->get<swf::SpriteDefinition>(5);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->headerFrameCount, 3);
    ASSERT_EQ(s->timeline.frames.size(), 3u);
    EXPECT_EQ(s->timeline.frames[0].label, "a");
    EXPECT_EQ(s->timeline.frames[0].commands.size(), 1u);
    EXPECT_EQ(s->timeline.frames[1].commands.size(), 1u);
    EXPECT_TRUE(s->timeline.frames[2].commands.empty());
    EXPECT_EQ(onlyFrame(m).commands.size(), 0u);  // the sprite's tags stay in the sprite
}

// Sprite 5 has no ShowFrame but still gets one frame, and its declared count of 40 is stored as
// given. Sprite 6 declares 0 frames, yet its two ShowFrames give two. The frame list follows the
// ShowFrame tags, not the header count.
TEST(Sprites, EmptySpriteHasOneFrameAndWrongCountsAreIgnored) {
    auto m = formattest::loadTags({defineSprite(5, {}, 40), defineSprite(6, {showFrame(), showFrame()}, 0)});
    EXPECT_EQ(m->get<swf::SpriteDefinition>(5)->timeline.frames.size(), 1u);
    EXPECT_EQ(m->get<swf::SpriteDefinition>(5)->headerFrameCount, 40);
    EXPECT_EQ(m->get<swf::SpriteDefinition>(6)->timeline.frames.size(), 2u);
}

// The nested sprite, the shape and the background colour are not applied to the movie. Ids 6 and 7
// are not in the dictionary, and each ignored definition is reported under its own tag code.
TEST(Sprites, DefinitionsInsideASpriteAreIgnored) {
    ShapeBuilder sb;
    sb.setStyles(0, sb.addFill(solidFill({})), 0).rect(0, 0, 10, 10);
    auto m = formattest::loadTags({defineSprite(5, {defineSprite(6, {showFrame()}), defineShape(7, 1, {}, sb),
                                                    setBackgroundColor({1, 1, 1, 255}), showFrame()})});
    EXPECT_TRUE(m->get<swf::SpriteDefinition>(5));
    EXPECT_EQ(m->find(6), nullptr);
    EXPECT_EQ(m->find(7), nullptr);
    EXPECT_FALSE(m->hasBackgroundColor);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineSprite));
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineShape));
}

TEST(Sprites, SpriteCutShortKeepsItsFrames) {
    Bytes body = defineSprite(5, {removeObject2(1), showFrame(), removeObject2(2), showFrame()}).body;
    body.resize(body.size() - 5);  // lose End and the last ShowFrame, cut the second RemoveObject2
    auto m = formattest::loadTags({rawTag(tagcode::DefineSprite, body)});
    auto s = m->get<swf::SpriteDefinition>(5);
    ASSERT_TRUE(s);
    // Only the frame completed by a ShowFrame before the cut survives. The partial second frame is
    // discarded.
    EXPECT_EQ(s->timeline.frames.size(), 1u);
    EXPECT_FALSE(m->diagnostics.empty());
}
