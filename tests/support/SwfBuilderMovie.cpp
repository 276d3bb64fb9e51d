// Whole-file assembly of the test builder: header, tags and compression.
#include <cmath>

#include "tests/support/FuzzSeedSink.h"
#include "tests/support/SwfBuilder.h"

namespace swftest {

MovieBuilder& MovieBuilder::stageSizePixels(int32_t w, int32_t h) {
    // The stage rectangle starts at the origin and is converted from pixels to twips.
    stage_ = swf::Rect{0, w * swf::kTwipsPerPixel, 0, h * swf::kTwipsPerPixel};
    return *this;
}

// Adds a SetBackgroundColor tag at the current position in the tag list, so where it lands depends
// on call order.
MovieBuilder& MovieBuilder::background(swf::Rgba c) { return add(setBackgroundColor(c)); }

MovieBuilder& MovieBuilder::add(const std::vector<Tag>& ts) {
    tags_.insert(tags_.end(), ts.begin(), ts.end());
    return *this;
}

Bytes MovieBuilder::body() const {
    uint16_t frames = 0;
    // The frame count is the number of ShowFrame tags, unless frameCount_ overrides it.
    for (const auto& t : tags_) frames += t.code == tagcode::ShowFrame;
    ByteWriter w;
    w.raw(encodeRect(stage_));
    // The frame rate is 8.8 fixed point: 12 fps is written as 3072.
    w.u16(static_cast<uint16_t>(std::lround(frameRate_ * 256.0)));
    w.u16(frameCount_.value_or(frames));
    w.raw(encodeTags(tags_));
    // An End tag is appended only when appendEnd_ is set and the last tag is not already End.
    if (appendEnd_ && (tags_.empty() || tags_.back().code != tagcode::End)) w.raw(encodeTag(endTag()));
    return w.take();
}

Bytes MovieBuilder::build(swf::Compression c) const {
    const Bytes payload = body();
    // The signature letter follows the compression: F for none, C for zlib, Z for LZMA.
    const char first = c == swf::Compression::None ? 'F' : c == swf::Compression::Zlib ? 'C' : 'Z';
    ByteWriter w;
    w.u8(static_cast<uint8_t>(first)).u8('W').u8('S').u8(version_);
    // The default length is the uncompressed body plus the 8 header bytes, also for compressed
    // output, and declaredLength_ replaces it when set. The header itself is never compressed.
    w.u32(declaredLength_.value_or(static_cast<uint32_t>(payload.size() + 8)));
    switch (c) {
        case swf::Compression::None: w.raw(payload); break;
        case swf::Compression::Zlib: w.raw(zlibCompress(payload)); break;
        case swf::Compression::Lzma: w.raw(lzmaCompressSwf(payload)); break;
    }
    Bytes movie = w.take();
    keepFuzzSeed("movies", movie);  // every test movie passes here: seeds for the fuzzers
    return movie;
}

}  // namespace swftest
