// Decoding of the sound tags, against bytes laid out by hand.
#include <gtest/gtest.h>

#include "swf/format/SoundTags.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using formattest::hasDiagnosticFor;
using formattest::loadTags;

TEST(SoundTags, DefineSoundFieldsFromHandWrittenBytes) {
    // id 7, ADPCM 22 kHz 16-bit stereo (0x1B), 1000 samples, three data bytes.
    const Bytes body = {7, 0, 0x1B, 0xE8, 0x03, 0, 0, 0xAA, 0xBB, 0xCC};
    // The format byte's high nibble 1 picks ADPCM; in its low nibble 0xB, bits 3-2 give rate index
    // 2, 22050, bit 1 sixteen-bit and bit 0 stereo. The count is four little-endian bytes, E8 03
    // 00 00, 1000; the rest is data.
    auto movie = loadTags({rawTag(soundtag::DefineSound, body)});
    auto s = movie->get<swf::SoundDefinition>(7);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->format.coding, swf::SoundCoding::Adpcm);
    EXPECT_EQ(s->format.sampleRate, 22050u);
    EXPECT_TRUE(s->format.sixteenBit);
    EXPECT_TRUE(s->format.stereo);
    EXPECT_EQ(s->sampleCount, 1000u);
    EXPECT_EQ(s->data, (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST(SoundTags, Mp3SoundKeepsItsSeekSamplesApart) {
    const Bytes body = {1, 0, 0x2E, 0x10, 0, 0, 0, 0x40, 0x02, 0xFF, 0xFB};  // MP3 44k 16-bit mono, seek 576
    // 0x2E is MP3 at rate index 3, 16-bit, mono; after the count 0x10, the two bytes 40 02 read
    // little-endian as 0x0240, 576, go to mp3SeekSamples and are kept out of data.
    auto s = loadTags({rawTag(soundtag::DefineSound, body)})->get<swf::SoundDefinition>(1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->mp3SeekSamples, 576);
    EXPECT_EQ(s->data, (Bytes{0xFF, 0xFB}));
}

TEST(SoundTags, SoundInfoFromHandWrittenBytes) {
    // no-multiple, in point 10, out point 5000, 3 loops, two envelope points.
    const Bytes bytes = {0x1F, 10, 0, 0, 0, 0x88, 0x13, 0, 0, 3, 0, 2,
                         0, 0, 0, 0, 0, 0x80, 0, 0,  // at 0: full left, silent right
                         0x44, 0xAC, 0, 0, 0, 0, 0, 0x80};  // at 44100: the other way round
    // Flags 0x1F set 0x01 in point, 0x02 out point, 0x04 loops, 0x08 envelope and 0x10
    // no-multiple, with the stop bit clear. The out point 88 13 is 0x1388, 5000; each envelope
    // point is a four-byte position and two two-byte levels, 0x8000 being 32768 and AC44 being
    // 44100.
    auto info = swf::format::parseSoundInfo(bytes);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->noMultiple);
    EXPECT_FALSE(info->stop);
    EXPECT_EQ(info->inPoint, 10u);
    EXPECT_EQ(info->outPoint, 5000u);
    EXPECT_EQ(info->loops, 3);
    ASSERT_EQ(info->envelope.size(), 2u);
    EXPECT_EQ(info->envelope[1].position44, 44100u);
    EXPECT_EQ(info->envelope[0].left, 32768);
    EXPECT_EQ(info->envelope[0].right, 0);
    EXPECT_EQ(info->envelope[1].right, 32768);
}

TEST(SoundTags, CutShortRecordsAreRefused) {
    const std::vector<Bytes> cases = {
        {},                          // no flags byte
        {0x01, 1, 2},                // in point cut
        {0x04, 1},                   // loop count cut
        {0x08, 2, 0, 0, 0, 0, 0, 0},  // two envelope points announced, less than one there
    };
    // Each record ends before a field its flags announce: the in point needs four bytes, the loop
    // count two, two envelope points sixteen.
    for (const Bytes& c : cases) EXPECT_FALSE(swf::format::parseSoundInfo(c)) << c.size();
}

TEST(SoundTags, ButtonSoundsAndExportedNames) {
    swf::SoundInfo loud;
    loud.loops = 2;
    auto movie = loadTags({defineButtonSound(5, {ButtonSoundEntry{}, ButtonSoundEntry{{9, loud}}, ButtonSoundEntry{},
                                                 ButtonSoundEntry{{10, {}}}}),
                           exportAssets({{9, "click"}, {10, "clack"}})});
    ASSERT_TRUE(movie->buttonSounds.contains(5));
    // Transitions follow entry order: the empty first entry leaves OverToIdle empty, the second
    // lands at IdleToOver and the fourth at DownToOver.
    const auto& t = movie->buttonSounds.at(5).transitions;
    EXPECT_FALSE(t[swf::ButtonSounds::OverToIdle]);
    ASSERT_TRUE(t[swf::ButtonSounds::IdleToOver]);
    EXPECT_EQ(t[swf::ButtonSounds::IdleToOver]->soundId, 9);
    EXPECT_EQ(t[swf::ButtonSounds::IdleToOver]->info.loops, 2);
    EXPECT_EQ(t[swf::ButtonSounds::DownToOver]->soundId, 10);
    EXPECT_EQ(movie->exports.at("clack"), 10);
}

TEST(SoundTags, HostileSoundTagsAreSkippedWithADiagnostic) {
    struct Case {
        uint16_t code;
        Bytes body;
    };
    const std::vector<Case> cases = {
        {soundtag::DefineSound, {1, 0, 0x3E}},          // sample count missing
        {soundtag::DefineButtonSound, {1, 0, 9, 0, 0x04}},  // loop count missing
        {soundtag::StartSound2, {}},                    // no class name
        {soundtag::ExportAssets, {3, 0, 1, 0, 'a'}},    // count says three
    };
    for (const Case& c : cases) {
        // Each tag is loaded alone and still yields a movie; the check is that a diagnostic names
        // that tag's code.
        auto movie = loadTags({rawTag(c.code, c.body)});
        EXPECT_TRUE(hasDiagnosticFor(*movie, c.code)) << c.code;
    }
}

TEST(SoundTags, StartSound2NamesItsSound) {
    auto movie = loadTags({startSound2("Boom")});
    // StartSound2 is kept as a command on frame 0 that carries the class name.
    const auto& commands = movie->timeline.frames.at(0).commands;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::get<swf::StartSoundCommand>(commands[0]).className, "Boom");
}
