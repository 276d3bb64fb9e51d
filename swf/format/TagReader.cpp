/*
 * Splits a byte span into tags. Each call to next reads the record header at pos_, reports offsets
 * shifted by base_, clamps a body that runs past the data, and moves pos_ past it. Any data that
 * ends inside a header or body sets truncated_.
 */
#include "swf/format/TagReader.h"

namespace swf::format {

bool TagReader::next(RawTag& tag) {
    const size_t left = data_.size() - pos_;
    if (left < 2) {
        // A single leftover byte is a partial header and counts as truncation; zero bytes is a
        // clean end.
        if (left) truncated_ = true;
        pos_ = data_.size();
        return false;
    }
    // Little-endian u16: the upper 10 bits are the code and the low 6 bits the length. For
    // example, bytes 3F 03 give 0x033F, which is code 12 with length 63, so the long form follows.
    const uint16_t codeAndLength = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    tag.offset = base_ + pos_;
    tag.code = codeAndLength >> 6;
    uint64_t length = codeAndLength & 0x3F;
    size_t headerSize = 2;
    if (length == 0x3F) {
        if (left < 6) {
            truncated_ = true;
            pos_ = data_.size();
            return false;
        }
        length = uint32_t{data_[pos_ + 2]} | uint32_t{data_[pos_ + 3]} << 8 | uint32_t{data_[pos_ + 4]} << 16 |
                 uint32_t{data_[pos_ + 5]} << 24;
        headerSize = 6;
    }
    pos_ += headerSize;
    tag.bodyOffset = base_ + pos_;
    const size_t available = data_.size() - pos_;
    // A cut tag is still returned, with only the bytes that exist.
    tag.cut = length > available;
    if (tag.cut) {
        truncated_ = true;
        length = available;
    }
    tag.body = data_.subspan(pos_, static_cast<size_t>(length));
    pos_ += static_cast<size_t>(length);
    return true;
}

}  // namespace swf::format
