#include "swf/sound/StreamFeeder.h"

#include <algorithm>
#include <cmath>

#include "swf/format/ByteReader.h"

namespace swf {

namespace {
// One block never decodes to more than this (a few seconds at any frame rate).
constexpr size_t kMaxBlockFrames = size_t(kMixRate) * 8;
}  // namespace

StreamFeeder::StreamFeeder(const Timeline& timeline, double frameRate, Mixer& mixer)
    : timeline_(timeline), frameRate_(frameRate > 0 ? frameRate : 12), mixer_(mixer) {
    if (!timeline.soundStream) return;
    format_ = SoundFormat::fromByte(timeline.soundStream->streamFormat);
    if (!format_.known()) return;
    mp3_ = format_.coding == SoundCoding::Mp3;
    for (size_t f = 0; f < timeline.frames.size(); ++f) {
        if (timeline.frames[f].soundStreamBlock.empty()) continue;
        if (firstBlock_ < 0) firstBlock_ = long(f);
        lastBlock_ = long(f);
    }
}

StreamFeeder::~StreamFeeder() { stop(); }

bool StreamFeeder::covers(size_t frame) const {
    return hasStream() && long(frame) >= firstBlock_ && long(frame) <= lastBlock_;
}

void StreamFeeder::start(size_t frame) {
    stop();
    if (!covers(frame)) return;
    if (!decoder_) decoder_ = std::make_unique<SoundDecoder>(format_);
    else decoder_->reset();
    if (!decoder_->ok()) return;
    voice_ = mixer_.openStream(kStreamGroup);
    startFrame_ = cursor_ = frame;
    pushed_ = 0;
    taken_ = 0;
    dry_ = false;
    lastShown_ = frame;
    // MP3 streams say how many decoded samples come before the frame's own:
    // the head's latency at the very start, the block's seek count elsewhere.
    int64_t seek = 0;
    if (mp3_) {
        if (long(frame) == firstBlock_) {
            seek = timeline_.soundStream->latencySeek;
        } else {
            format::ByteReader r(timeline_.frames[frame].soundStreamBlock);
            r.u16();
            seek = r.i16();
        }
    }
    skip_ = seek > 0 ? size_t(seek * kMixRate / std::max<uint32_t>(format_.codedRate(), 1)) : 0;
}

void StreamFeeder::stop() {
    if (voice_) mixer_.stop(voice_);
    voice_ = 0;
}

void StreamFeeder::setPaused(bool paused) {
    if (voice_) mixer_.setPaused(voice_, paused);
}

void StreamFeeder::fill(size_t aheadFrames) {
    if (!voice_) return;
    const size_t silence = size_t(std::lround(kMixRate / frameRate_));
    while (long(cursor_) <= lastBlock_ && mixer_.streamQueued(voice_) < aheadFrames) {
        const auto& block = timeline_.frames[cursor_].soundStreamBlock;
        scratch_.clear();
        if (block.empty()) {
            scratch_.assign(silence * kMixChannels, 0);
        } else {
            std::span<const uint8_t> data(block);
            if (mp3_) data = data.subspan(std::min<size_t>(4, data.size()));  // sample count, seek samples
            decoder_->decode(data, scratch_, kMaxBlockFrames);
        }
        if (long(cursor_) == lastBlock_) decoder_->flush(scratch_, kMaxBlockFrames);
        ++cursor_;
        size_t drop = std::min(skip_, frameCountOf(scratch_));
        skip_ -= drop;
        const size_t frames = frameCountOf(scratch_) - drop;
        mixer_.pushStream(voice_, scratch_.data() + drop * kMixChannels, frames);
        pushed_ += frames;
    }
}

uint64_t StreamFeeder::markFor(size_t k) const {
    // Frames are due at their nominal times; the encoder kept the blocks in step with them.
    return uint64_t(std::llround(double(k) * kMixRate / frameRate_));
}

size_t StreamFeeder::takeDueFrames() {
    if (!voice_) return 0;
    const uint64_t heard = mixer_.streamHeard(voice_);
    size_t due = 0;
    while (!dry_ && taken_ < marks() && heard >= markFor(taken_ + 1)) {
        ++taken_;
        ++due;
    }
    // Sound that ends before its frames must not hold the picture back, nor
    // hurry it through them: the movie's own clock takes over.
    if (long(cursor_) > lastBlock_ && heard >= pushed_) dry_ = true;
    return due;
}

bool StreamFeeder::follows(size_t frame) {
    if (!voice_) return false;
    bool inStep = (driving() || dry_) && frame == expectedFrame();
    if (dry_) inStep = inStep || frame == lastShown_ || frame == lastShown_ + 1;
    if (inStep) lastShown_ = frame;
    return inStep;
}

double StreamFeeder::secondsToNextFrame() const {
    if (!voice_) return 1 / frameRate_;
    const uint64_t heard = mixer_.streamHeard(voice_);
    const uint64_t mark = markFor(taken_ + 1);
    return mark > heard ? double(mark - heard) / kMixRate : 0;
}

}  // namespace swf
