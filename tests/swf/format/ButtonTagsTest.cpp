// DefineButton, DefineButton2, DefineButtonCxform and DefineButtonSound from
// bytes written out by hand, bit field by bit field, and the same bytes cut or
// corrupted.
#include <gtest/gtest.h>

#include "swf/format/TagCodes.h"
#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
namespace bc = swf::button_condition;

namespace {

// MATRIX: no scale, no rotation, 8-bit translation x = 100, y = -40:
// 0 0 01000 01100100 11011000 (+1 pad bit).
const Bytes kMatrixMove = {0x10, 0xC9, 0xB0};
// MATRIX: identity (no scale, no rotation, 0 translation bits).
const Bytes kMatrixIdentity = {0x00};
// CXFORMWITHALPHA: add terms only, 6 bits: r +10, g -20, b 0, a 0.
// 1 0 0110 001010 101100 000000 000000 (+2 pad bits).
const Bytes kCxformAdd = {0x98, 0xAB, 0x00, 0x00};
// CXFORMWITHALPHA without terms.
const Bytes kCxformNone = {0x00};
// FILTERLIST: one blur filter (id 1), blur x = blur y = 4.0 (16.16), one pass (bits 7..3 of the last byte).
const Bytes kBlurFilter = {0x01, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x08};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// DefineButton2 id 5, track as menu, two records and two condition actions.
Bytes button2Body() {
    const Bytes record1 = cat({{0x03, 0x01, 0x00, 0x01, 0x00}, kMatrixMove, kCxformAdd});   // up+over, char 1, depth 1
    const Bytes record2 = cat({{0x3C, 0x02, 0x00, 0x02, 0x00}, kMatrixIdentity, kCxformNone, kBlurFilter,
                               {0x03}});  // down+hit, filters, blend: char 2, depth 2, multiply
    const Bytes records = cat({record1, record2, {0x00}});
    // The offset counts from its own field (byte 3) to the first condition.
    const auto offset = static_cast<uint8_t>(2 + records.size());
    const Bytes cond1 = {0x06, 0x00, 0x08, 0x00, 0x07, 0x00};  // size 6, release: Stop, End
    const Bytes cond2 = {0x00, 0x00, 0x01, 0x82, 0x06, 0x00};  // last; roll over or key 'A': Play, End
    return cat({{0x05, 0x00, 0x01, offset, 0x00}, records, cond1, cond2});
}

const swf::ButtonDefinition& button(const std::shared_ptr<const swf::Movie>& m, uint16_t id) {
    static const swf::ButtonDefinition none;
    const auto b = m->get<swf::ButtonDefinition>(id);
    EXPECT_TRUE(b) << "no button " << id;
    return b ? *b : none;
}

}  // namespace

TEST(ButtonTags, DefineButton2RecordsConditionsAndMenuFlag) {
    auto m = formattest::loadTags({rawTag(tagcode::DefineButton2, button2Body())});
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->diagnostics.empty()) << m->diagnostics.front().message;
    EXPECT_TRUE(m->hasActionScript12);
    const auto& b = button(m, 5);
    EXPECT_EQ(b.tagVersion, 2);
    EXPECT_TRUE(b.trackAsMenu);
    ASSERT_EQ(b.records.size(), 2u);

    const auto& r1 = b.records[0];
    EXPECT_TRUE(r1.shownIn(swf::ButtonState::Up));
    EXPECT_TRUE(r1.shownIn(swf::ButtonState::Over));
    EXPECT_FALSE(r1.shownIn(swf::ButtonState::Down));
    EXPECT_FALSE(r1.inHitArea());
    EXPECT_EQ(r1.characterId, 1);
    EXPECT_EQ(r1.depth, 1);
    EXPECT_EQ(r1.matrix, swf::Matrix::translate(100, -40));
    EXPECT_EQ(r1.colorTransform, (swf::ColorTransform{1, 1, 1, 1, 10, -20, 0, 0}));
    EXPECT_TRUE(r1.filters.empty());
    EXPECT_EQ(r1.blendMode, swf::BlendMode::Normal);

    const auto& r2 = b.records[1];
    EXPECT_EQ(r2.states, swf::button_flag::Down | swf::button_flag::HitTest);
    EXPECT_TRUE(r2.inHitArea());
    EXPECT_EQ(r2.characterId, 2);
    EXPECT_EQ(r2.matrix, swf::Matrix{});
    EXPECT_EQ(r2.filters, (std::vector<swf::Filter>{swf::BlurFilter{4, 4, 1}}));
    EXPECT_EQ(r2.blendMode, swf::BlendMode::Multiply);

    ASSERT_EQ(b.actions.size(), 2u);
    EXPECT_EQ(b.actions[0].conditions, bc::OverDownToOverUp);
    EXPECT_EQ(b.actions[0].bytes, (Bytes{0x07, 0x00}));
    EXPECT_EQ(b.actions[0].keyCode(), 0);
    EXPECT_EQ(b.actions[1].conditions & ~bc::KeyPressMask, bc::IdleToOverUp);
    EXPECT_EQ(b.actions[1].keyCode(), 'A');
    EXPECT_EQ(b.actions[1].bytes, (Bytes{0x06, 0x00}));
}

TEST(ButtonTags, ConditionBitsSitWhereTheFileKeepsThem) {
    // Each flag alone in the two condition bytes (first byte LSB first, then
    // OverDownToIdle in the low bit of the second byte, the key above it).
    struct Case {
        uint8_t lo, hi;
        uint16_t expected;
    };
    const Case cases[] = {
        {0x01, 0x00, bc::IdleToOverUp},      {0x02, 0x00, bc::OverUpToIdle},
        {0x04, 0x00, bc::OverUpToOverDown},  {0x08, 0x00, bc::OverDownToOverUp},
        {0x10, 0x00, bc::OverDownToOutDown}, {0x20, 0x00, bc::OutDownToOverDown},
        {0x40, 0x00, bc::OutDownToIdle},     {0x80, 0x00, bc::IdleToOverDown},
        {0x00, 0x01, bc::OverDownToIdle},    {0x00, 0x1A, uint16_t(13 << bc::KeyPressShift)},  // Enter
    };
    for (const Case& c : cases) {
        const Bytes body = {0x07, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, c.lo, c.hi, 0x00};
        auto m = formattest::loadTags({rawTag(tagcode::DefineButton2, body)});
        ASSERT_TRUE(m);
        const auto& b = button(m, 7);
        ASSERT_EQ(b.actions.size(), 1u);
        EXPECT_EQ(b.actions[0].conditions, c.expected) << int(c.lo) << " " << int(c.hi);
        EXPECT_FALSE(b.trackAsMenu);
    }
}

TEST(ButtonTags, DefineButtonWithCxformAndSounds) {
    // id 3; one record in every state (char 1, depth 1, identity); actions Stop, End.
    const Bytes button1 = {0x03, 0x00, 0x0F, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00};
    // CXFORM without alpha, multiply terms only, 10 bits: r 128 (0.5), g 256, b 256.
    // 0 1 1010 0010000000 0100000000 0100000000 (+4 pad bits).
    const Bytes cxform = {0x03, 0x00, 0x68, 0x80, 0x40, 0x10, 0x00};
    const Bytes sound = {
        0x03, 0x00,                                // button 3
        0x00, 0x00,                                // over-up to idle: none
        0x09, 0x00, 0x04, 0x02, 0x00,              // idle to over-up: sound 9, loops twice
        0x0A, 0x00, 0x09, 0x10, 0x00, 0x00, 0x00,  // over-up to over-down: sound 10, in point 16,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80,  //   one envelope point
        0x00, 0x00,                                // over-down to over-up: none
    };
    auto m = formattest::loadTags({rawTag(tagcode::DefineButton, button1), rawTag(swf::format::tag::DefineButtonCxform, cxform),
                                   rawTag(tagcode::DefineButtonSound, sound)});
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->diagnostics.empty()) << m->diagnostics.front().message;
    const auto& b = button(m, 3);
    EXPECT_EQ(b.tagVersion, 1);
    ASSERT_EQ(b.records.size(), 1u);
    EXPECT_EQ(b.records[0].states, 0x0F);
    EXPECT_EQ(b.records[0].colorTransform, (swf::ColorTransform{0.5f, 1, 1, 1, 0, 0, 0, 0}));
    ASSERT_EQ(b.actions.size(), 1u);
    EXPECT_EQ(b.actions[0].conditions, bc::OverDownToOverUp);  // DefineButton acts on release
    EXPECT_EQ(b.actions[0].bytes, (Bytes{0x07, 0x00}));

    using Slot = swf::ButtonSoundSlot;
    EXPECT_EQ(b.sound(Slot::OverUpToIdle).soundId, 0);
    EXPECT_EQ(b.sound(Slot::IdleToOverUp).soundId, 9);
    EXPECT_EQ(b.sound(Slot::IdleToOverUp).soundInfo, (Bytes{0x04, 0x02, 0x00}));
    EXPECT_EQ(b.sound(Slot::OverUpToOverDown).soundId, 10);
    EXPECT_EQ(b.sound(Slot::OverUpToOverDown).soundInfo.size(), 1u + 4 + 1 + 8);
    EXPECT_EQ(b.sound(Slot::OverDownToOverUp).soundId, 0);
}

TEST(ButtonTags, ButtonsWithoutActions) {
    const Bytes button1 = {0x03, 0x00, 0x00, 0x00};           // no records, lone end of actions
    const Bytes button2 = {0x04, 0x00, 0x00, 0x00, 0x00, 0x00};  // offset 0: no conditions
    auto m = formattest::loadTags({rawTag(tagcode::DefineButton, button1), rawTag(tagcode::DefineButton2, button2)});
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->hasActionScript12);
    EXPECT_TRUE(button(m, 3).actions.empty());
    EXPECT_TRUE(button(m, 4).actions.empty());
    EXPECT_TRUE(m->diagnostics.empty());
}

TEST(ButtonTags, EveryCutOfAButtonLoadsWithADiagnostic) {
    const Bytes full = button2Body();
    for (size_t size = 0; size < full.size(); ++size) {
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(size));
        auto m = formattest::loadTags({rawTag(tagcode::DefineButton2, cut)});
        ASSERT_TRUE(m) << size;
        // The last condition runs to the end of the tag, so cuts inside its
        // action bytes are not detectable; every other cut is.
        if (size < full.size() - 2) {
            EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineButton2)) << size;
        }
        if (const auto b = m->get<swf::ButtonDefinition>(5)) {
            EXPECT_LE(b->records.size(), 2u);
        }
    }
}

TEST(ButtonTags, CorruptFieldsAreReported) {
    struct Case {
        const char* name;
        uint16_t code;
        Bytes body;
    };
    const Case cases[] = {
        {"action offset past the end", tagcode::DefineButton2, {0x05, 0x00, 0x00, 0x40, 0x00, 0x00}},
        {"condition size below its header", tagcode::DefineButton2,
         {0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x02, 0x00, 0x08, 0x00, 0x00}},
        {"condition size past the end", tagcode::DefineButton2,
         {0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x40, 0x00, 0x08, 0x00, 0x00}},
        {"unknown filter", tagcode::DefineButton2, cat({{0x05, 0x00, 0x00, 0x00, 0x00, 0x11, 0x01, 0x00, 0x01, 0x00},
                                                        kMatrixIdentity, kCxformNone, {0x01, 0x63, 0x00}})},
        {"records without an end", tagcode::DefineButton, {0x05, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00}},
        {"colours for no button", swf::format::tag::DefineButtonCxform, {0x2A, 0x00, 0x00}},
        {"sounds for no button", tagcode::DefineButtonSound, {0x2A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"sound info cut short", tagcode::DefineButtonSound, {0x2A, 0x00, 0x01, 0x00, 0x08, 0xFF}},
    };
    for (const Case& c : cases) {
        auto m = formattest::loadTags({rawTag(c.code, c.body)});
        ASSERT_TRUE(m) << c.name;
        EXPECT_TRUE(formattest::hasDiagnosticFor(*m, c.code)) << c.name;
    }
}

TEST(ButtonTags, RecordCountIsBoundedByTheTag) {
    // 10000 one-state records (6 bytes each): all kept, nothing more.
    Bytes body = {0x05, 0x00};
    for (int i = 0; i < 10000; ++i) body.insert(body.end(), {0x01, 0x01, 0x00, 0x01, 0x00, 0x00});
    body.insert(body.end(), {0x00, 0x00});
    auto m = formattest::loadTags({rawTag(tagcode::DefineButton, body)});
    ASSERT_TRUE(m);
    EXPECT_EQ(button(m, 5).records.size(), 10000u);
}
