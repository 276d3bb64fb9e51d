#pragma once
// Plays a timeline's sound stream (SoundStreamHead + one SoundStreamBlock per
// frame): decodes the blocks a little ahead of the listener into a stream
// voice, and tells, from what has been heard, how many frames the picture
// should have moved on. Frames without a block inside the stream are silence
// of one frame's length, so the clock keeps running through them. Every
// decoded sample is played once: when the blocks carry less sound than their
// frames last and the stream runs dry, the picture goes on at the movie's own
// rate and the run stays silent while the picture moves on in order.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "swf/core/Timeline.h"
#include "swf/sound/Mixer.h"
#include "swf/sound/SoundDecoder.h"

namespace swf {

class StreamFeeder {
public:
    // The mixer group of stream voices, apart from the event sounds.
    static constexpr uint32_t kStreamGroup = UINT32_MAX;

    StreamFeeder(const Timeline& timeline, double frameRate, Mixer& mixer);
    ~StreamFeeder();

    // The timeline has a stream head and at least one block.
    bool hasStream() const { return lastBlock_ >= 0; }
    // Frame `frame` lies within the stream (from its first to its last block).
    bool covers(size_t frame) const;

    // Starts playing at `frame` (the picture shows it now); any earlier run is dropped.
    void start(size_t frame);
    void stop();
    bool running() const { return voice_ != 0; }
    void setPaused(bool paused);

    // Decodes blocks until `aheadFrames` frames of sound wait in the voice or the stream ends.
    void fill(size_t aheadFrames);
    // Frames the picture must advance now, by the sound heard so far (counted as taken).
    size_t takeDueFrames();
    // Seconds of sound until the next frame is due (when running).
    double secondsToNextFrame() const;
    // The frame the picture shows after the frames taken so far.
    size_t expectedFrame() const { return startFrame_ + taken_; }
    // Frames are still due by the stream's clock: the picture follows it.
    bool driving() const { return voice_ != 0 && !dry_ && taken_ < marks(); }
    // The picture showing `frame` continues this run: where the stream's clock
    // put it, or, once the stream ran dry, the next frame after the last one
    // shown (a jump or a loop back starts the stream again instead).
    bool follows(size_t frame);

private:
    uint64_t markFor(size_t k) const;  // sound position at which frame start+k is due
    size_t marks() const { return size_t(lastBlock_) + 1 - startFrame_; }

    const Timeline& timeline_;
    double frameRate_;
    Mixer& mixer_;
    SoundFormat format_;
    bool mp3_ = false;
    long firstBlock_ = -1, lastBlock_ = -1;
    std::unique_ptr<SoundDecoder> decoder_;
    Mixer::VoiceId voice_ = 0;
    size_t startFrame_ = 0;
    size_t cursor_ = 0;         // next frame whose block is decoded
    size_t skip_ = 0;           // frames of decoded sound still to drop (seek samples)
    uint64_t pushed_ = 0;       // frames of sound given to the voice
    size_t taken_ = 0;          // frames the picture has been told to advance
    bool dry_ = false;          // every block was pushed and every sample heard
    size_t lastShown_ = 0;      // the frame the picture showed last in this run
    PcmBuffer scratch_;
};

}  // namespace swf
