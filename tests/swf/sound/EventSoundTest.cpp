// Event sounds started by the timeline: start, no-multiple, stop, envelope,
// loops; the playback commands that silence them; scripts' Sound objects.
#include <functional>
#include <gtest/gtest.h>

#include "swf/sound/MovieSound.h"
#include "swf/sound/ScriptSound.h"
#include "tests/support/ActionAssembler.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/sound/AudioAnalysis.h"
#include "tests/swf/sound/PlayerSoundHelpers.h"

using namespace swftest;
using namespace soundtest;

namespace {

constexpr double kFps = 10;                        // 4410 mix frames per tick
constexpr size_t kTick = size_t(swf::kMixRate / kFps);

// A tenth of a second of a 1 kHz tone at 44.1 kHz, 16-bit mono, level 0.5, as sound 1.
Tag toneSound(uint16_t id = 1, size_t frames = 4410) {
    return defineSound(id, soundFormatByte(swf::SoundCoding::PcmLittleEndian, 3, true, false), uint32_t(frames),
                       pcm16Bytes(sineSamples(1000, 44100, frames, 1, 0.5)));
}

std::shared_ptr<swf::MoviePlayer> load(const std::vector<Tag>& tags) {
    MovieBuilder mb;
    mb.frameRate(kFps).add(tags);
    auto p = std::make_shared<swf::MoviePlayer>();
    EXPECT_TRUE(p->loadBytes(mb.build()).ok());
    return p;
}

// RMS of the left channel over tick `t` (skipping its edges).
double tickLevel(const std::vector<int16_t>& out, size_t t) {
    return rms(channel(out, 0), t * kTick + 300, (t + 1) * kTick - 300);
}

}  // namespace

TEST(EventSound, StartNoMultipleAndStopFollowTheTimeline) {
    swf::SoundInfo noMultiple, stop, twice;
    noMultiple.noMultiple = true;
    stop.stop = true;
    twice.loops = 5;
    // Frame 1 starts the tone five times over (loops); frame 2 asks again with
    // no-multiple (ignored: it still plays); frame 3 stops it.
    auto player = load({toneSound(), startSound(1, twice), showFrame(), startSound(1, noMultiple), showFrame(),
                        startSound(1, stop), showFrame(), showFrame()});
    PulledPlayer run(*player);
    std::vector<int16_t> out;
    run.run(4 * kTick, out);
    EXPECT_NEAR(tickLevel(out, 0), 0.35, 0.02);
    EXPECT_NEAR(tickLevel(out, 1), 0.35, 0.02);  // the second loop, alone (no second voice)
    EXPECT_LT(tickLevel(out, 2), 0.01);          // stopped
    EXPECT_LT(tickLevel(out, 3), 0.01);
}

TEST(EventSound, EnvelopeShapesTheSound) {
    swf::SoundInfo fade;
    fade.envelope = {{0, 0, 32768}, {4410, 32768, 0}};  // left fades in while right fades out
    auto player = load({toneSound(), startSound(1, fade), showFrame(), showFrame()});
    PulledPlayer run(*player);
    std::vector<int16_t> out;
    run.run(kTick, out);
    const auto left = channel(out, 0), right = channel(out, 1);
    EXPECT_LT(rms(left, 0, 400), 0.05);
    EXPECT_NEAR(rms(right, 0, 400), 0.35, 0.03);
    EXPECT_NEAR(rms(left, 4000, 4400), 0.35, 0.03);
    EXPECT_LT(rms(right, 4000, 4400), 0.05);
}

TEST(EventSound, StopPlaySilencesAndSteppingPlaysNothing) {
    auto player = load({toneSound(1, 44100), startSound(1), showFrame(), showFrame(), showFrame()});
    PulledPlayer run(*player);
    std::vector<int16_t> out;
    run.run(kTick, out);
    EXPECT_GT(rms(channel(out, 0)), 0.3);
    player->stop();
    player->forward();
    out.clear();
    std::vector<int16_t> silent(2 * kTick);
    player->mixer()->mix(silent.data(), kTick);
    EXPECT_EQ(rms(channel(silent, 0)), 0);
    EXPECT_FALSE(player->mixer()->active());  // nothing left for an audio thread to do
}

TEST(EventSound, LoadingAnotherMovieStopsTheOldOnesSound) {
    auto player = load({toneSound(1, 44100), startSound(1), showFrame(), showFrame()});
    PulledPlayer run(*player);
    std::vector<int16_t> out;
    run.run(kTick, out);
    ASSERT_TRUE(player->mixer()->active());
    MovieBuilder other;
    ASSERT_TRUE(player->loadBytes(other.add(showFrame()).build()).ok());
    EXPECT_FALSE(player->mixer()->active());
}

TEST(EventSound, ScriptSoundAttachesByNameAndReportsCompletion) {
    auto player = load({toneSound(3, 4410), exportAssets({{3, "beep"}}), showFrame(), showFrame()});
    PulledPlayer run(*player);
    swf::ScriptSound sound(*player->sound());
    EXPECT_FALSE(sound.attachSound("nothing"));
    ASSERT_TRUE(sound.attachSound("beep"));
    EXPECT_NEAR(sound.durationMs(), 100, 0.5);
    int completions = 0;
    sound.onComplete([&] { ++completions; });
    sound.setVolume(50);
    sound.setPan(-100);
    sound.start(0.05, 1);  // the second half of the tone
    std::vector<int16_t> out;
    run.run(kTick / 4, out);
    EXPECT_NEAR(sound.positionMs(), 75, 7);
    EXPECT_NEAR(rms(channel(out, 0), 100, 1000), 0.35 / 2, 0.02);
    EXPECT_LT(rms(channel(out, 1)), 0.001);
    run.run(kTick * 2, out);
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(sound.positionMs(), 100, 0.5);
}

// A movie's own script: `s = new Sound(); s.attachSound("beep"); s.setVolume(50);
// s.onSoundComplete = function () { trace("done " + s.position); }; s.start(); stop();`
// then, on a later frame it never reaches, nothing.
TEST(EventSound, ScriptsSoundObjectsPlayThroughTheMixer) {
    ActionAssembler a;
    a.push("s", 0, "Sound").op(ActionOp::NewObject).setVariable();
    a.push("beep", 1, "s").getVariable().push("attachSound").callMethod().op(ActionOp::Pop);
    a.push(50, 1, "s").getVariable().push("setVolume").callMethod().op(ActionOp::Pop);
    a.push("s").getVariable().push("onSoundComplete");
    a.defineFunction("", {}, [](ActionAssembler& f) {
        f.push("done ", "s").getVariable().push("position").getMember().op(ActionOp::Add2).trace();
    });
    a.setMember();
    a.push(0, "s").getVariable().push("start").callMethod().op(ActionOp::Pop);
    a.op(ActionOp::Stop);
    auto player = load({toneSound(3, 4410), exportAssets({{3, "beep"}}), doAction(a.bytes()), showFrame(), showFrame()});
    std::vector<std::string> trace;
    player->setTraceSink([&](std::string_view line) { trace.emplace_back(line); });
    PulledPlayer run(*player);
    std::vector<int16_t> out;
    run.run(kTick * 3, out);
    // Half the tone's level while it plays, silence after; the movie stopped, yet the completion came.
    EXPECT_NEAR(rms(channel(out, 0), 300, kTick - 300), 0.354 / 2, 0.02);
    EXPECT_LT(rms(channel(out, 0), kTick + 300, 3 * kTick), 0.001);
    EXPECT_EQ(trace, std::vector<std::string>{"done 100"});
    EXPECT_FALSE(player->isPlaying());
}

// stopAllSounds() from a script silences timeline sounds and Sound objects alike.
TEST(EventSound, ScriptsStopAllSoundsSilencesEverything) {
    ActionAssembler first;
    first.push("s", 0, "Sound").op(ActionOp::NewObject).setVariable();
    first.push("beep", 1, "s").getVariable().push("attachSound").callMethod().op(ActionOp::Pop);
    first.push(0, "s").getVariable().push("start").callMethod().op(ActionOp::Pop);
    ActionAssembler second;
    second.op(ActionOp::StopSounds).op(ActionOp::Stop);
    swf::SoundInfo loop;
    loop.loops = 10;
    auto player = load({toneSound(3, 4410), exportAssets({{3, "beep"}}), startSound(3, loop), doAction(first.bytes()),
                        showFrame(), doAction(second.bytes()), showFrame()});
    PulledPlayer run(*player);
    std::vector<int16_t> out;
    run.run(kTick * 3, out);
    EXPECT_GT(rms(channel(out, 0), 300, kTick - 300), 0.3);  // the two tones together
    EXPECT_LT(rms(channel(out, 0), kTick + 300, 3 * kTick), 0.001);
}

// A Sound made without a target sets the whole movie's volume, pan and
// channel mix: the timeline's own sounds follow it.
TEST(EventSound, AWholeMovieSoundSetsTheMixOfTimelineSounds) {
    struct Case {
        const char* what;
        std::function<void(ActionAssembler&)> call;  // leaves the argument count and arguments pushed
        const char* method;
        double left, right;  // expected rms of a tone whose rms alone is 0.354
    };
    const std::vector<Case> cases = {
        {"volume 50", [](ActionAssembler& a) { a.push(50, 1); }, "setVolume", 0.354 / 2, 0.354 / 2},
        {"pan right", [](ActionAssembler& a) { a.push(100, 1); }, "setPan", 0, 0.354},
        {"pan half left", [](ActionAssembler& a) { a.push(-50, 1); }, "setPan", 0.354, 0.354 / 2},
        {"both inputs to the left",
         [](ActionAssembler& a) {
             a.push("ll", 50, "lr", 50, "rr", 0, "rl", 0, 4).op(ActionOp::InitObject).push(1);
         },
         "setTransform", 0.354, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionAssembler a;
        a.push("all", 0, "Sound").op(ActionOp::NewObject).setVariable();
        c.call(a);
        a.push("all").getVariable().push(c.method).callMethod().op(ActionOp::Pop);
        swf::SoundInfo loop;
        loop.loops = 10;
        auto player = load({toneSound(3, 4410), startSound(3, loop), doAction(a.bytes()), showFrame(), showFrame()});
        PulledPlayer run(*player);
        std::vector<int16_t> out;
        run.run(kTick, out);
        EXPECT_NEAR(rms(channel(out, 0), 300, kTick - 300), c.left, 0.02);
        EXPECT_NEAR(rms(channel(out, 1), 300, kTick - 300), c.right, 0.02);
    }
}

TEST(EventSound, DecodedSoundsAreCachedWithinTheirBudget) {
    auto tone = std::make_shared<swf::SoundDefinition>();
    tone->format = swf::SoundFormat::fromByte(soundFormatByte(swf::SoundCoding::PcmLittleEndian, 3, true, false));
    tone->data = pcm16Bytes(sineSamples(1000, 44100, 44100, 1, 0.5));  // 1 s: 176400 bytes decoded
    auto other = std::make_shared<swf::SoundDefinition>(*tone);
    swf::SoundCache cache(300000);
    cache.get(tone);
    cache.get(tone);
    EXPECT_EQ(cache.decodes(), 1u);
    cache.get(other);  // does not fit beside the first: the first goes
    EXPECT_EQ(cache.entries(), 1u);
    EXPECT_LE(cache.bytesUsed(), cache.budget());
    cache.get(tone);
    EXPECT_EQ(cache.decodes(), 3u);
}
