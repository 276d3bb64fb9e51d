// The mixer: volume, pan, transforms, envelopes, loops with in and out
// points, clipping, and completions.
#include <gtest/gtest.h>

#include "swf/sound/Mixer.h"

namespace {

// Frames are stored interleaved, left then right, so constant(100, 10000, 4000) holds 200 values
// alternating 10000 and 4000.
std::shared_ptr<const swf::PcmBuffer> constant(size_t frames, int16_t left, int16_t right) {
    auto b = std::make_shared<swf::PcmBuffer>();
    for (size_t i = 0; i < frames; ++i) {
        b->push_back(left);
        b->push_back(right);
    }
    return b;
}

std::vector<int16_t> mixFrames(swf::Mixer& m, size_t frames) {
    // One mix call fills the whole buffer, so out[2k] is frame k's left and out[2k+1] its right.
    std::vector<int16_t> out(frames * 2);
    m.mix(out.data(), frames);
    return out;
}

}  // namespace

TEST(Mixer, VolumePanAndTransform) {
    struct Case {
        swf::SoundTransform transform;
        int16_t left, right;
    };
    swf::SoundTransform swapped;
    swapped.ll = 0;
    swapped.lr = 100;
    swapped.rl = 100;
    swapped.rr = 0;
    // The default transform passes the source through as is, while the swapped row expects the
    // sides exchanged: 4000 left, 10000 right.
    const Case cases[] = {
        {{}, 10000, 4000},
        {swf::SoundTransform::fromPan(0, 50), 5000, 2000},
        {swf::SoundTransform::fromPan(-100), 10000, 0},     // left only
        {swf::SoundTransform::fromPan(100), 0, 4000},       // right only
        {swf::SoundTransform::fromPan(50), 5000, 4000},     // left turned down by half
        {swapped, 4000, 10000},
    };
    for (const Case& c : cases) {
        swf::Mixer m;
        swf::Mixer::EventParams p;
        p.transform = c.transform;
        m.play(constant(100, 10000, 4000), p);
        const auto out = mixFrames(m, 10);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
    }
}

TEST(Mixer, LoudSumsClipInsteadOfWrapping) {
    swf::Mixer m;
    m.play(constant(10, 30000, -30000), {});
    // Two voices of 30000 sum to 60000, past the int16 range; wrapping would turn that into -5536,
    // so the expected values are the range's two ends.
    m.play(constant(10, 30000, -30000), {});
    const auto out = mixFrames(m, 4);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST(Mixer, LoopsBetweenInAndOutPointsThenFinishes) {
    auto ramp = std::make_shared<swf::PcmBuffer>();
    // Frame i holds i*100 left and -i*100 right, so each output value shows which source frame was
    // read.
    for (int16_t i = 0; i < 100; ++i) {
        ramp->push_back(int16_t(i * 100));
        ramp->push_back(int16_t(-i * 100));
    }
    swf::Mixer m;
    swf::Mixer::EventParams p;
    p.inFrame = 10;
    p.outFrame = 20;
    p.loops = 3;
    const auto id = m.play(ramp, p);
    const auto out = mixFrames(m, 40);
    // Frames 10 to 19, three times over, fill output frames 0 to 29; output frame 13, say, is loop
    // 1, i 3, and reads source frame 13, 1300. From value 60, frame 30, all is silence.
    for (int loop = 0; loop < 3; ++loop)
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(out[size_t(2 * (loop * 10 + i))], (10 + i) * 100);
            EXPECT_EQ(out[size_t(2 * (loop * 10 + i) + 1)], -(10 + i) * 100);
        }
    for (size_t i = 60; i < out.size(); ++i) EXPECT_EQ(out[i], 0);
    EXPECT_EQ(m.takeFinished(), std::vector<swf::Mixer::VoiceId>{id});
    EXPECT_FALSE(m.active());
}

TEST(Mixer, EnvelopeFadesBetweenItsPoints) {
    swf::Mixer m;
    swf::Mixer::EventParams p;
    p.envelope = {{0, 32768, 0}, {1000, 0, 32768}};  // crossfade from left to right over 1000 frames
    // A level of 32768 passes the 16384 source unchanged; halfway, at frame 500, both sides are
    // near 8192, and past the last point, at frame 1200, its levels hold.
    m.play(constant(2000, 16384, 16384), p);
    const auto out = mixFrames(m, 1500);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], 0);
    EXPECT_NEAR(out[2 * 500], 8192, 20);
    EXPECT_NEAR(out[2 * 500 + 1], 8192, 20);
    EXPECT_EQ(out[2 * 1200], 0);
    EXPECT_EQ(out[2 * 1200 + 1], 16384);
}

TEST(Mixer, StreamVoiceCountsWhatWasHeard) {
    swf::Mixer m;
    const auto id = m.openStream();
    const swf::PcmBuffer block(2 * 1000, 100);
    m.pushStream(id, block.data(), 1000);
    EXPECT_TRUE(m.active());
    m.setOutputLatency(200);
    mixFrames(m, 600);
    // Queued is the 1000 frames pushed less the 600 mixed.
    EXPECT_EQ(m.streamQueued(id), 400u);
    EXPECT_EQ(m.streamHeard(id), 400u);  // 600 mixed, 200 still in the output
    m.setPaused(id, true);
    EXPECT_FALSE(m.active());
    // While paused the voice counts as inactive and this mix takes nothing from its queue.
    mixFrames(m, 600);
    EXPECT_EQ(m.streamQueued(id), 400u);  // paused streams keep their place
}

TEST(Mixer, VoiceLimitDropsTheOldest) {
    swf::Mixer m;
    const auto first = m.play(constant(10, 1, 1), {});
    // These kMaxVoices plays on top of the first make one too many, so the oldest, first, is
    // dropped.
    for (size_t i = 0; i < swf::Mixer::kMaxVoices; ++i) m.play(constant(10, 1, 1), {});
    EXPECT_EQ(m.voiceCount(), swf::Mixer::kMaxVoices);
    EXPECT_FALSE(m.isPlaying(first));
}
